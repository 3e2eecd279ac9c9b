// The confirmation screen on a real X server, with the demo kit: its rounded
// shape follows a re-survey that makes it taller, and each mode can be looked
// at. With TEISHUTSU_SCREENSHOT_DIR set, the screen as shown in each mode is
// saved there as a PNG.
#include <QProcess>

#include "common/ini_file.h"
#include "screens/tsif0060.h"
#include "screens/tsif0070.h"
#include "screens/tsif0080.h"
#include "tests/screens/tsif0050_fixture.h"

namespace teishutsu::tsif0050_test {
namespace {

// With a window manager, as the examinee's desktop has one.
auto* const kXcb = static_cast<test::XcbEnvironment*>(
    ::testing::AddGlobalTestEnvironment(new test::XcbEnvironment(/*windowManager=*/true)));

class ConfirmationOnX : public ::testing::Test {
  public:
    void SetUp() override {
        if (!kXcb->available()) GTEST_SKIP() << kXcb->why();
        ASSERT_TRUE(stage_.isValid());
        kitRoot_ = stage_.filePath(QStringLiteral("kit"));
        ASSERT_EQ(test::StageDemoKit(kitRoot_), "");
        folder_ = test::StagedKitFolder(kitRoot_);
    }

    // Changes one key of a staged INI file (CP932, as the kit writes it).
    void SetKey(const char* relative, const char* section, const char* key, const char* value) {
        WriteIniValue(folder_, Sjis(relative), Sjis(section), Sjis(key), Sjis(value));
    }

    ConfirmationServices Services() {
        return {ScreenServices{folder_, &messages_, &metrics_, &fonts_, &clock_},
                answers_.services()};
    }

    std::unique_ptr<TfrmTSIF0050> Open() {
        auto screen = std::make_unique<TfrmTSIF0050>(Services());
        screen->CallerWidth = 720;
        screen->CallerHeight = 648;
        screen->show();
        EXPECT_TRUE(test::WaitFor([&screen] { return screen->isShaped(); }));
        test::ProcessEventsFor(200);
        return screen;
    }

    static void Save(QWidget& screen, const char* name) {
        const QString folder = qEnvironmentVariable("TEISHUTSU_SCREENSHOT_DIR");
        if (folder.isEmpty()) return;
        QDir().mkpath(folder);
        test::GrabShaped(screen).save(folder + QLatin1Char('/') + QString::fromLatin1(name));
    }

    static bool ShapeFits(const QWidget& screen) {
        const QRegion shape = screen.mask();
        const int w = screen.width();
        const int h = screen.height();
        // Corners cut, edges kept, at the window's present size.
        return !shape.isEmpty() && shape.boundingRect() == QRect(0, 0, w, h) &&
               !shape.contains(QPoint(0, 0)) && !shape.contains(QPoint(w - 1, h - 1)) &&
               shape.contains(QPoint(w / 2, h - 1)) && shape.contains(QPoint(10, 10));
    }

    QTemporaryDir stage_;
    QString kitRoot_;
    ProgramFolder folder_;
    ScriptedPresenter messages_{{}, ScriptedPresenter::kDefaultButton};
    FakeScreenMetrics metrics_;
    FakeInstalledFonts fonts_;
    FixedClock clock_{LocalTime{2024, 9, 15, 11, 30, 0, 0}};
    FakeAnswerServices answers_;
};

TEST_F(ConfirmationOnX, PlainModeWithFilesAndTheShapeAfterARefresh) {
    auto screen = Open();
    EXPECT_EQ(screen->mode(), ConfirmationMode::kPlain);
    EXPECT_GT(screen->survey().parts[1].fileCount, 0);
    EXPECT_TRUE(ShapeFits(*screen));
    Save(*screen, "tsif0050-plain.png");

    // More files: the screen grows and its shape follows.
    const int before = screen->height();
    for (int i = 1; i <= 6; ++i) {
        QFile file(kitRoot_ + QStringLiteral("/実技用/追加の解答ファイル%1.xlsx").arg(i));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("answer");
    }
    screen->findChild<TplButton*>(QStringLiteral("KakuninBtn"))->Click();
    test::ProcessEventsFor(200);
    EXPECT_GT(screen->height(), before);
    EXPECT_TRUE(ShapeFits(*screen));
    Save(*screen, "tsif0050-plain-refreshed.png");
}

TEST_F(ConfirmationOnX, NoProblemDisplayModeWithAPartNotSaved) {
    SetKey("system\\2\\setup.ini", "基本情報", "問題表示無し", "1");
    // The files were saved before the exam started: none is listed.
    SetKey("system\\shiken.ini", "試験情報", "試験時間", "2999/01/01 00:00:00");
    auto screen = Open();
    EXPECT_EQ(screen->mode(), ConfirmationMode::kNoProblemDisplay);
    EXPECT_EQ(screen->survey().parts[1].notice, NotSavedNotice::kStandard);
    EXPECT_TRUE(screen->findChild<QLabel*>(QStringLiteral("BuNotice2aLbl"))->isVisible());
    Save(*screen, "tsif0050-no-problem-display-not-saved.png");
}

TEST_F(ConfirmationOnX, CheckBoxModeWithFiles) {
    SetKey("system\\2\\setup.ini", "基本情報", "受験タイプ", "3");
    auto screen = Open();
    EXPECT_EQ(screen->mode(), ConfirmationMode::kCheckBox);
    EXPECT_TRUE(screen->findChild<QWidget*>(QStringLiteral("KakuninPnl"))->isVisible());
    EXPECT_TRUE(ShapeFits(*screen));
    Save(*screen, "tsif0050-check-boxes.png");

    // And the not-saved wording of exam type 3.
    SetKey("system\\shiken.ini", "試験情報", "試験時間", "2999/01/01 00:00:00");
    screen->findChild<TplButton*>(QStringLiteral("Kakunin2Btn"))->Click();
    test::ProcessEventsFor(200);
    EXPECT_EQ(screen->survey().parts[1].notice, NotSavedNotice::kListedOnly);
    Save(*screen, "tsif0050-check-boxes-not-saved.png");
}

TEST_F(ConfirmationOnX, TheDialogsAreShapedAndTheHelpStaysOnTop) {
    SetKey("system\\2\\setup.ini", "基本情報", "受験タイプ", "3");
    TfrmTSIF0060 warning(Services().screen);
    warning.PartNumber = "2";
    TfrmTSIF0070 help(Services().screen);
    TfrmTSIF0080 boxes(Services().screen);
    const std::pair<KitScreen*, const char*> dialogs[] = {
        {&warning, "tsif0060-practical.png"}, {&help, "tsif0070.png"}, {&boxes, "tsif0080.png"}};
    for (const auto& [dialog, picture] : dialogs) {
        SCOPED_TRACE(picture);
        dialog->show();
        EXPECT_TRUE(test::WaitFor([dialog = dialog] { return dialog->isShaped(); }));
        test::ProcessEventsFor(150);
        EXPECT_TRUE(ShapeFits(*dialog));
        EXPECT_EQ(dialog->keptOnTop(), dialog != &warning);
        Save(*dialog, picture);
        dialog->hide();
    }
}

}  // namespace
}  // namespace teishutsu::tsif0050_test
