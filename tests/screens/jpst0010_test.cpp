// The result screen, offscreen: its controls at their designed places, the
// folder and file-name lines cut by CP932 bytes, the empty-name case, the
// footer of exam type 3, and the ways it is closed.
#include "screens/jpst0010.h"

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>

#include "controls/tpl_button.h"
#include "platform/cp932.h"
#include "platform/qt/installed_fonts.h"
#include "platform/qt/screen_metrics.h"
#include "screens/app_fonts.h"
#include "screens/design_texts.h"
#include "screens/kit_widgets.h"
#include "screens/qt_text.h"
#include "screens/screen_test_harness.h"

namespace teishutsu {
namespace {

using test::Child;

// A program folder given by its display form ("/tmp/kit"): the screen never
// touches the disk for the folder itself.
ProgramFolder FolderShownAs(std::string displayUtf8) {
    // Separators are swapped while the text is still UTF-8, where the byte 0x5C is never part of a
    // longer character. "/tmp/kit" becomes "\tmp\kit\": the folder is held with a closing
    // separator, which the screen drops again for display.
    std::replace(displayUtf8.begin(), displayUtf8.end(), '/', '\\');
    return ProgramFolder{Sjis(displayUtf8) + "\\"};
}

// The lines of a label in CP932, split at its line breaks.
std::vector<Text> LabelLines(const QLabel& label) {
    std::vector<Text> lines;
    // QString::split keeps empty parts, so "abc\n\n" gives three entries and an empty label gives
    // one empty entry. Tests can therefore count blank lines too.
    for (const QString& line : label.text().split(QLatin1Char('\n'))) {
        lines.push_back(TextFromQString(line).value_or("<no CP932 form>"));
    }
    return lines;
}

// Builds one result screen at a time on fake metrics and fonts. The fakes are declared before
// screen_, so they are destroyed after it and the pointers handed over by Services() stay valid
// while the screen lives.
class ResultScreenTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { test::TestApplication(); }

    ScreenServices Services(const ProgramFolder& folder) {
        return ScreenServices{folder, nullptr, &metrics_, &fonts_, nullptr};
    }

    // The screen as FormShow leaves it.
    TfrmJPST0010& Show(const ProgramFolder& folder, const Text& fileName) {
        // Assigning a new screen destroys the one from the previous call, so a reference from an
        // earlier Show() or Label() must not be used after this. The name is set before show(),
        // because the lines are laid out at show time.
        screen_ = std::make_unique<TfrmJPST0010>(Services(folder));
        screen_->SubmissionFileName = fileName;
        screen_->show();
        return *screen_;
    }

    QLabel& Label(const char* name) const {
        auto* label = Child<QLabel>(screen_.get(), name);
        EXPECT_NE(label, nullptr) << name;
        return *label;
    }

    FakeScreenMetrics metrics_;
    FakeInstalledFonts fonts_;
    std::unique_ptr<TfrmJPST0010> screen_;
};

TEST_F(ResultScreenTest, EveryControlSitsAtItsDesignedPlace) {
    TfrmJPST0010& screen = Show(FolderShownAs("/tmp/kit"), "a.jkp");
    EXPECT_EQ(screen.size(), QSize(740, 527));
    EXPECT_TRUE(screen.windowFlags().testFlag(Qt::FramelessWindowHint));
    // Screen centre of the 1024 x 768 display.
    EXPECT_EQ(screen.pos(), QPoint(142, 120));

    struct Box {
        const char* name;
        QRect geometry;
    };
    // Geometry is relative to a control's parent, not to the display. The heights of Panel1,
    // Panel2 and Panel4 add up to the window's: 70 + 403 + 54 = 527, so a change to one must be
    // made up in another.
    const Box boxes[] = {
        {"Panel1", {0, 0, 740, 70}},
        {"TRImg", {190, 0, 556, 122}},
        {"TLImg", {0, 0, 196, 70}},
        {"Panel2", {0, 70, 740, 403}},
        {"Image1", {77, 48, 582, 44}},
        {"BackImg", {80, 152, 572, 104}},
        {"TeisyutuImg", {208, 288, 321, 65}},
        {"Panel4", {0, 473, 740, 54}},
        {"BImg", {-1, -25, 870, 85}},
        {"EndBtn", {647, 18, 79, 28}},
        // Moved at show time: one line of folder, one of file name.
        {"FolderNameLbl", {248, 174, 400, 46}},
        {"FileNameLbl", {248, 221, 400, 41}},
    };
    for (const Box& box : boxes) {
        QWidget* control = Child(&screen, box.name);
        ASSERT_NE(control, nullptr) << box.name;
        EXPECT_EQ(control->geometry(), box.geometry) << box.name;
    }
    EXPECT_EQ(Label("BackTLbl").pos(), QPoint(108, 175));
    EXPECT_EQ(Label("BackBLbl").pos(), QPoint(116, 221));
    EXPECT_EQ(Label("CRLbl").pos(), QPoint(203, 28));
    EXPECT_EQ(Label("BackTLbl").text(), Ui("保存先フォルダー"));
    EXPECT_EQ(Label("BackBLbl").text(), Ui("提出用ファイル"));
    EXPECT_EQ(Label("BackTLbl").font().pixelSize(), 15);

    // The pictures of the design at their sizes.
    for (const char* name : {"TLImg", "Image1", "BackImg", "TeisyutuImg"}) {
        EXPECT_EQ(Label(name).pixmap().size(), Child(&screen, name)->size()) << name;
    }

    const auto* end = Child<TplButton>(&screen, "EndBtn");
    EXPECT_EQ(end->captionA().caption(), Ui("終了する"));
    EXPECT_EQ(end->modalResult(), 1);
    EXPECT_EQ(end->captionTop(), 9);
    EXPECT_EQ(end->gradBeginColor(), QColor(0x00, 0x94, 0xD7));
    EXPECT_EQ(end->gradEndColor(), QColor(0x00, 0x49, 0x88));
    EXPECT_TRUE(end->font().bold());
    EXPECT_EQ(end->font().pixelSize(), 12);

    EXPECT_EQ(Child(&screen, "Panel2")->palette().color(QPalette::Window),
              QColor::fromRgb(kBodyColour));
    EXPECT_EQ(Child(&screen, "Panel4")->palette().color(QPalette::Window), QColor(Qt::white));
    const QLabel& copyright = Label("CRLbl");
    EXPECT_EQ(copyright.palette().color(QPalette::WindowText), QColor(0xA0, 0xA0, 0xA4));
    EXPECT_TRUE(copyright.font().bold());

    EXPECT_TRUE(screen.keptOnTop());
    // The shape is waited for, not read at once, so it may arrive from the event loop after show()
    // has returned.
    EXPECT_TRUE(test::WaitFor([&] { return screen.isShaped(); }));
}

TEST_F(ResultScreenTest, NameLabelsUseAFixedPitchFontThatFitsFiftyBytes) {
    Show(FolderShownAs("/tmp/kit"), "a.jkp");
    for (const char* name : {"FolderNameLbl", "FileNameLbl"}) {
        const QLabel& label = Label(name);
        EXPECT_EQ(label.font().pixelSize(), 15) << name;
        const QFontMetrics metrics(label.font());
        // Fixed pitch for single-byte characters (fontconfig calls the IPA
        // font dual-width, so QFontInfo::fixedPitch() does not say it).
        EXPECT_EQ(metrics.horizontalAdvance(QLatin1Char('i')),
                  metrics.horizontalAdvance(QLatin1Char('W')))
            << name << " " << QFontInfo(label.font()).family().toStdString();
        // The label is 400 pixels wide, so fifty single-byte characters fit only at 8 pixels or
        // less each. W can stand for the others because the check above found the narrow i just as
        // wide.
        EXPECT_LE(metrics.horizontalAdvance(QString(50, QLatin1Char('W'))), label.width()) << name;
        // 25 full-width characters take the room of 50 single-byte ones.
        EXPECT_LE(metrics.horizontalAdvance(QString(25, QChar(0x8868))), label.width()) << name;
    }
    // Three lines stand inside the folder label's 46 pixels.
    const QLabel& folder = Label("FolderNameLbl");
    EXPECT_LE(QFontMetrics(folder.font()).lineSpacing() * 2 + QFontMetrics(folder.font()).height(),
              folder.height() + 2);
}

TEST_F(ResultScreenTest, TheFolderIsCutIntoLinesOfFiftyBytes) {
    const std::string a48(48, 'a');
    struct Case {
        const char* what;
        std::string folder;  // display form, UTF-8
        // CP932 bytes expected on each of the three lines; 0 means the line is there but empty.
        std::vector<std::size_t> lineBytes;
        // The label's y, which depends on how many lines are filled: 174 for one, 167 for two, 159
        // for three.
        int top;
    };
    const Case cases[] = {
        {"30 bytes: one line", "/" + std::string(29, 'k'), {30, 0, 0}, 174},
        {"75 bytes: two lines", "/home/" + std::string(69, 'k'), {50, 25, 0}, 167},
        {"120 bytes: three lines", "/home/examinee/" + std::string(105, 'k'), {50, 50, 20}, 159},
        {"170 bytes: the first 150 only", "/" + std::string(169, 'k'), {50, 50, 50}, 159},
        // 表 is 0x95 0x5C: its trail byte is no separator, and it moves whole.
        {"a double-byte character at byte 50",
         "/" + a48 + "表示キット/" + std::string(10, 'k'),
         {49, 21, 0},
         167},
        {"exactly 50 bytes", "/" + std::string(49, 'k'), {50, 0, 0}, 174},
    };
    // In the double-byte case "/" and 48 letters make 49 bytes. 表 would need bytes 50 and 51, so
    // line one stops at 49, and the rest is 10 bytes for 表示キット, 1 for the separator and 10
    // letters: 21.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Show(FolderShownAs(c.folder), "a.jkp");
        const QLabel& label = Label("FolderNameLbl");
        EXPECT_EQ(label.y(), c.top);
        const std::vector<Text> lines = LabelLines(label);
        ASSERT_EQ(lines.size(), 3u);
        const Text shown = Sjis(c.folder);
        std::size_t start = 0;
        for (std::size_t i = 0; i < 3; ++i) {
            // start is the sum of the lengths before this line: 0, 50, 100 for the 120-byte
            // folder. The min keeps substr from throwing should a case's lengths add up to more
            // than the text has; at the very end substr yields an empty string.
            EXPECT_EQ(lines[i], shown.substr(std::min(start, shown.size()), c.lineBytes[i]))
                << "line " << i + 1;
            start += c.lineBytes[i];
        }
    }
    // The character that would straddle bytes 50 and 51 begins line 2.
    Show(FolderShownAs("/" + a48 + "表示キット"), "a.jkp");
    EXPECT_EQ(LabelLines(Label("FolderNameLbl"))[1], Sjis("表示キット"));

    // The fullest screen, to look at: three folder lines and two name lines.
    const QString shots = qEnvironmentVariable("TEISHUTSU_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        Show(FolderShownAs("/home/examinee/" + std::string(20, 'k') + "/受験者の表示キット/" +
                           std::string(90, 'k')),
             Sjis("12345_HK_02_2019_W10_A_20240915_1234567［K7Q2M9］(1).jkp"));
        // Saving an image does not create directories, so the target is made first.
        QDir().mkpath(shots);
        test::Grab(*screen_).save(shots + QStringLiteral("/result-screen-full.png"));
    }
}

TEST_F(ResultScreenTest, TheFileNameTakesOneLineUpToFiftyBytes) {
    const std::string ascii49(49, 'n');
    struct Case {
        const char* what;
        Text name;
        std::vector<Text> lines;
        int top;
    };
    // A break comes after 50 bytes at the latest and never inside a character. After 49 letters ［
    // would take bytes 50 and 51, so it moves whole to the second line; after 48 it takes bytes 49
    // and 50 and stays.
    const Case cases[] = {
        {"50 bytes", std::string(46, 'n') + ".jkp", {std::string(46, 'n') + ".jkp"}, 221},
        {"51 bytes", std::string(47, 'n') + ".jkp", {std::string(47, 'n') + ".jk", "p"}, 214},
        {"byte 50 begins ［",
         Sjis(ascii49 + "［K7Q2M9］(1).jkp"),
         {ascii49, Sjis("［K7Q2M9］(1).jkp")},
         214},
        {"byte 50 ends ［",
         Sjis(std::string(48, 'n') + "［K7Q2M9］(1).jkp"),
         {Sjis(std::string(48, 'n') + "［"), Sjis("K7Q2M9］(1).jkp")},
         214},
        {"the second line is not limited",
         std::string(130, 'n'),
         {std::string(50, 'n'), std::string(80, 'n')},
         214},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Show(FolderShownAs("/tmp/kit"), c.name);
        const QLabel& label = Label("FileNameLbl");
        EXPECT_EQ(label.y(), c.top);
        // Whole lists are compared, so a one-line name must give exactly one entry; unlike the
        // folder, it is not padded with empty lines.
        EXPECT_EQ(LabelLines(label), c.lines);
    }
}

TEST_F(ResultScreenTest, NoFileNameLeavesBothNameLabelsEmpty) {
    // An empty name empties the folder label too, although a folder is given. The labels then
    // stand at 159 and 208, not at the one-line places 174 and 221, and the end button must remain
    // so that the screen can be left.
    Show(FolderShownAs("/tmp/kit"), "");
    EXPECT_EQ(Label("FileNameLbl").text(), QString());
    EXPECT_EQ(Label("FolderNameLbl").text(), QString());
    EXPECT_EQ(Label("FolderNameLbl").y(), 159);
    EXPECT_EQ(Label("FileNameLbl").y(), 208);
    EXPECT_TRUE(Child<TplButton>(screen_.get(), "EndBtn")->isVisible());
}

TEST_F(ResultScreenTest, ExamTypeThreeHasTheShortNoticeAndTheButtonLower) {
    // The empty value is a key that is present without a type: like 1 it gets the full notice and
    // the button at 18. Of the three values only 3 shortens the notice and puts the button two
    // pixels lower.
    for (const char* examType : {"1", "3", ""}) {
        SCOPED_TRACE(examType);
        test::TempKit kit;
        ASSERT_TRUE(kit.isValid());
        kit.WriteBytes(QStringLiteral("system/1/setup.ini"),
                       QByteArray::fromStdString(
                           Sjis(std::string("[基本情報]\r\n受験タイプ=") + examType + "\r\n")));
        Show(kit.folder(), "a.jkp");
        const bool three = std::string(examType) == "3";
        EXPECT_EQ(Label("CRLbl").text(), three ? ShortCopyrightNotice() : CopyrightNotice());
        EXPECT_EQ(Child(screen_.get(), "EndBtn")->geometry(), QRect(647, three ? 20 : 18, 79, 28));
    }
}

TEST_F(ResultScreenTest, TheBandsArePaintedFromTheKitsPictures) {
    test::TempKit kit;
    ASSERT_TRUE(kit.isValid());
    QImage red(64, 64, QImage::Format_RGB32);
    red.fill(QColor(220, 0, 0));
    QImage blue(64, 64, QImage::Format_RGB32);
    blue.fill(QColor(0, 0, 220));
    // The pictures must be on disk before Show(). They are plain colours of 64 x 64, smaller than
    // the bands, so a sample point tells which picture was used, not whether it was repeated or
    // stretched.
    kit.WriteJpeg(QStringLiteral("system/Image/bg_main_top.jpg"), red);
    kit.WriteJpeg(QStringLiteral("system/Image/bg_main_bottom.jpg"), blue);
    Show(kit.folder(), "a.jkp");
    const QImage top = Label("TRImg").pixmap().toImage();
    const QImage bottom = Label("BImg").pixmap().toImage();
    ASSERT_EQ(top.size(), QSize(556, 122));
    ASSERT_EQ(bottom.size(), QSize(870, 85));
    EXPECT_GT(qRed(top.pixel(100, 30)), 180);
    EXPECT_LT(qBlue(top.pixel(100, 30)), 60);
    EXPECT_GT(qBlue(bottom.pixel(100, 40)), 180);
    EXPECT_LT(qRed(bottom.pixel(100, 40)), 60);
}

TEST_F(ResultScreenTest, EndButtonAndTheWindowCloseCommandEndItAlike) {
    struct Closer {
        const char* what;
        std::function<void(TfrmJPST0010&)> close;
    };
    const Closer closers[] = {
        {"終了する clicked",
         [](TfrmJPST0010& screen) {
             QTest::mouseClick(Child<TplButton>(&screen, "EndBtn"), Qt::LeftButton);
         }},
        {"the window system's close request", [](TfrmJPST0010& screen) { screen.close(); }},
        {"Alt+F4 where no window manager takes it",
         [](TfrmJPST0010& screen) {
             // Offscreen there may be no focused widget; the key press then goes to the screen
             // itself.
             QWidget* focus = QApplication::focusWidget();
             QTest::keyClick(focus != nullptr ? focus : &screen, Qt::Key_F4, Qt::AltModifier);
         }},
    };
    for (const Closer& closer : closers) {
        SCOPED_TRACE(closer.what);
        TfrmJPST0010 screen(Services(FolderShownAs("/tmp/kit")));
        screen.SubmissionFileName = "a.jkp";
        // Both timers are set before exec(), which blocks until the screen ends; they fire inside
        // its event loop. With the screen as their context they are dropped when it is destroyed,
        // so the five-second one cannot reach a dead screen in a later pass.
        QTimer::singleShot(100, &screen, [&] { closer.close(screen); });
        // A deadline, so that a screen that does not close fails the test.
        QTimer::singleShot(5000, &screen, [&] { screen.done(-1); });
        // 1 is the end button's modal result, so all three ways must look the same to the caller;
        // the deadline would give -1.
        EXPECT_EQ(screen.exec(), 1);
        EXPECT_FALSE(screen.isVisible());
    }
}

TEST_F(ResultScreenTest, AccessibilityToolsReadTheCaptionsWithTheirValues) {
    TfrmJPST0010 screen(Services(FolderShownAs("/tmp/kit")));
    EXPECT_TRUE(test::LabelledBy(Child<QLabel>(&screen, "FolderNameLbl"),
                                 Child<QLabel>(&screen, "BackTLbl")));
    EXPECT_TRUE(test::LabelledBy(Child<QLabel>(&screen, "FileNameLbl"),
                                 Child<QLabel>(&screen, "BackBLbl")));
    QAccessibleInterface* const end =
        QAccessible::queryAccessibleInterface(Child<TplButton>(&screen, "EndBtn"));
    EXPECT_EQ(end->role(), QAccessible::Button);
    EXPECT_EQ(end->text(QAccessible::Name), Ui("終了する"));
}

TEST(ResultScreenLines, DisplayFolderIsTheNativeFormWithoutTheTrailingSeparator) {
    // The trail byte of 表 is 0x5C and must survive both the swap of separators and the removal of
    // the last one.
    EXPECT_EQ(DisplayFolderText(ProgramFolder{Sjis("\\home\\受験者\\表示キット\\")}),
              Sjis("/home/受験者/表示キット"));
    // The root is the exception: its one separator is kept, otherwise the text would be empty.
    EXPECT_EQ(DisplayFolderText(ProgramFolder{"\\"}), "/");
}

}  // namespace
}  // namespace teishutsu
