// The registration screen's layout: the designed places and looks of its
// controls, and what the show step fills in from the kit.
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <cstring>

#include "screens/design_texts.h"
#include "screens/kit_widgets.h"
#include "tsmain_fixture.h"

namespace teishutsu::tsmain_test {
namespace {

// A picture file in system\Image\: the left `redWidth` columns red, the rest
// pure white.
void WritePicture(const fs::path& path, int width, int height, int redWidth, const char* format) {
    // This format has no alpha channel, so any transparency seen later must come from how the
    // screen treats white.
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(Qt::white);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < redWidth; ++x) picture.setPixel(x, y, qRgb(255, 0, 0));
    }
    // A failed ASSERT leaves only this helper, not the calling test, and it requires the function
    // to return void.
    ASSERT_TRUE(picture.save(QString::fromStdString(path.string()), format));
}

class TsMainLayoutTest : public TsMainTest {
  public:
    fs::path ImageFolder() const { return root_ / "system" / "Image"; }
    // Writes system.ini with the given lines of 基本情報 ("key=value\n"...)
    // in place of the fixture's.
    void WriteSystemIni(const std::vector<std::string>& lines) {
        // Each call starts from the fixture's text again, so changes made by an earlier call or
        // loop round do not pile up.
        std::string ini = kSystemIni;
        for (const std::string& line : lines) {
            // The leading line break and the equals sign pin the match to a whole key at the start
            // of a line, so a key that merely ends in the same characters is not taken. Only keys
            // that kSystemIni already has, after its first line, can be given.
            const std::string key = "\n" + line.substr(0, line.find('=') + 1);
            const std::size_t at = ini.find(key) + 1;
            // The old line is replaced together with its line break, so each given line must bring
            // its own. Its length is the distance from the key to just past the next break.
            ini.replace(at, ini.find('\n', at) + 1 - at, line);
        }
        WriteKitFile("system/system.ini", ini);
    }
    QLabel* Label(const char* name) const { return Find<QLabel>(name); }
};

TEST_F(TsMainLayoutTest, EveryControlSitsAtItsDesignedPlace) {
    TfrmTSMain& screen = Open();
    EXPECT_EQ(screen.size(), QSize(720, 648));
    EXPECT_TRUE(screen.windowFlags().testFlag(Qt::FramelessWindowHint));

    struct Box {
        const char* name;
        QRect geometry;
    };
    // Positions are relative to the parent widget. The three main panels stack without gaps: 70 +
    // 295 = 365, and 365 + 283 = 648, the height of the screen. Some pictures reach past the edges
    // on purpose, such as BImg, which starts at -1, -26 and is 870 wide.
    const Box boxes[] = {
        {"Panel1", {0, 0, 720, 70}},
        {"TRImg", {190, 0, 536, 122}},
        {"TLImg", {0, 0, 196, 70}},
        {"EndBtn", {608, 8, 83, 28}},
        {"ShikenInfoPanel", {0, 70, 720, 295}},
        {"TejunImg", {16, 20, 683, 59}},
        {"Image5", {72, 104, 348, 62}},
        {"Image1", {34, 176, 75, 18}},
        {"Image4", {23, 193, 668, 77}},
        {"ShikenImg", {161, 224, 524, 25}},
        {"Panel3", {0, 365, 720, 283}},
        {"JukenshaMidashiImg", {33, 2, 97, 19}},
        {"JukenshaWakuImg", {22, 16, 433, 185}},
        {"KaiCdEdt", {179, 30, 129, 21}},
        {"JuBanEdt", {179, 67, 129, 21}},
        {"SeiEdt", {179, 101, 129, 21}},
        {"MeiEdt", {312, 101, 129, 21}},
        {"YearCmb", {179, 136, 129, 21}},
        {"MonthCmb", {312, 136, 68, 21}},
        {"DayCmb", {384, 136, 68, 21}},
        {"ManRdo", {179, 172, 41, 17}},
        {"WomanRdo", {227, 172, 41, 17}},
        {"Panel4", {0, 230, 720, 76}},
        {"BImg", {-1, -26, 870, 80}},
        {"NextBtn", {608, 18, 83, 28}},
    };
    for (const Box& box : boxes) {
        EXPECT_EQ(Find<QWidget>(box.name)->geometry(), box.geometry) << box.name;
    }

    // Labels size themselves to their text; their top-left corner is designed.
    struct Place {
        const char* name;
        QPoint topLeft;
        const char* text;  // nullptr: filled from the kit
    };
    const Place places[] = {
        {"TitleLbl", {225, 9}, nullptr},        {"Label2", {62, 223}, "試 験 名"},
        {"IinkaiNameLbl", {162, 204}, nullptr}, {"ShikenName2Lbl", {160, 223}, nullptr},
        {"KyuPatVerLbl", {162, 250}, nullptr},  {"Label3", {40, 32}, "会場コード(団体ID)"},
        {"Label4", {63, 69}, "受験番号"},       {"Label5", {63, 103}, "姓　    名"},
        {"Label6", {63, 138}, "生年月日"},      {"Label7", {63, 172}, "性　    別"},
        {"CRLbl", {203, 28}, nullptr},
    };
    for (const Place& place : places) {
        QLabel* label = Label(place.name);
        EXPECT_EQ(label->pos(), place.topLeft) << place.name;
        // Labels without a designed text are checked here for their position only; the tests that
        // prepare the kit check what they say.
        if (place.text != nullptr) {
            EXPECT_EQ(label->text(), Ui(place.text)) << place.name;
        }
    }
    EXPECT_EQ(Radio("ManRdo")->text(), Ui("男"));
    EXPECT_EQ(Radio("WomanRdo")->text(), Ui("女"));
}

TEST_F(TsMainLayoutTest, FontsColoursButtonsAndInputMethods) {
    TfrmTSMain& screen = Open();
    // Sizes are compared in pixels, not points, so the result does not depend on the resolution of
    // the display running the test.
    EXPECT_EQ(screen.font().family(), kMsPGothic);
    EXPECT_EQ(screen.font().pixelSize(), 13);
    EXPECT_EQ(Edit("KaiCdEdt")->font().pixelSize(), 13);

    QLabel* title = Label("TitleLbl");
    EXPECT_EQ(title->font().family(), kMeiryo);
    EXPECT_EQ(title->font().pixelSize(), 17);
    EXPECT_EQ(title->palette().color(QPalette::WindowText), QColor(Qt::white));
    EXPECT_EQ(title->text(), Ui("07 提出用ファイル作成"));

    QLabel* copyright = Label("CRLbl");
    EXPECT_TRUE(copyright->font().bold());
    EXPECT_EQ(copyright->font().pixelSize(), 12);
    EXPECT_EQ(copyright->palette().color(QPalette::WindowText), QColor(0xA0, 0xA0, 0xA4));
    EXPECT_EQ(copyright->text(), CopyrightNotice());
    // Both title labels carry the same look, because the exam title or the level beside its
    // picture may be the one on show.
    for (const char* name : {"ShikenName2Lbl", "ShikenName3Lbl"}) {
        EXPECT_TRUE(Label(name)->font().bold()) << name;
        EXPECT_EQ(Label(name)->font().pixelSize(), 20) << name;
    }

    struct Look {
        const char* name;
        const char* caption;
        QColor begin;
        QColor end;
        int pixelSize;
        bool bold;
        int captionTop;
    };
    const Look looks[] = {
        {"EndBtn", "閉じる", QColor(0x88, 0x88, 0x88), QColor(0x3F, 0x39, 0x39), 13, false, 7},
        {"NextBtn", "次へ >", QColor(0x00, 0x94, 0xD7), QColor(0x00, 0x49, 0x88), 12, true, 9},
    };
    for (const Look& look : looks) {
        TplButton* button = Button(look.name);
        EXPECT_EQ(button->captionA().caption(), Ui(look.caption)) << look.name;
        EXPECT_EQ(button->gradBeginColor(), look.begin) << look.name;
        EXPECT_EQ(button->gradEndColor(), look.end) << look.name;
        EXPECT_EQ(button->font().pixelSize(), look.pixelSize) << look.name;
        EXPECT_EQ(button->font().bold(), look.bold) << look.name;
        // With vertical centring off, captionTop alone decides where the caption sits, so the two
        // are checked together.
        EXPECT_FALSE(button->captionVertCenter()) << look.name;
        EXPECT_EQ(button->captionTop(), look.captionTop) << look.name;
        EXPECT_EQ(button->fontColor(), QColor(Qt::white)) << look.name;
        EXPECT_EQ(button->modalResult(), 0) << look.name;
    }

    EXPECT_EQ(Edit("KaiCdEdt")->maxLength(), 5);
    // A new line edit supplies Qt's own default for comparison: the examinee number has no
    // designed limit, unlike the venue code with its five characters.
    EXPECT_EQ(Edit("JuBanEdt")->maxLength(), QLineEdit().maxLength());
    // Codes and dates ask the input method for Latin characters. The hint is only a preference and
    // does not reject other input.
    for (const char* name : {"KaiCdEdt", "JuBanEdt", "YearCmb", "MonthCmb", "DayCmb"}) {
        EXPECT_TRUE(Find<QWidget>(name)->inputMethodHints().testFlag(Qt::ImhPreferLatin)) << name;
    }
    // Names are typed in Japanese, so they must carry no hint that would steer the input method
    // away from it, and the input method must stay enabled.
    for (const char* name : {"SeiEdt", "MeiEdt"}) {
        EXPECT_EQ(Find<QWidget>(name)->inputMethodHints(), Qt::ImhNone) << name;
        EXPECT_TRUE(Find<QWidget>(name)->testAttribute(Qt::WA_InputMethodEnabled)) << name;
    }
    // A list that cannot be edited keeps the date to the offered items, so the entry is either one
    // of them or nothing.
    for (const char* name : {"YearCmb", "MonthCmb", "DayCmb"}) {
        EXPECT_FALSE(Combo(name)->isEditable()) << name;
    }
}

TEST_F(TsMainLayoutTest, TabGoesThroughTheEntryThenTheButtons) {
    Open();
    // The order starts after the venue code and ends with it again, which proves that the chain
    // closes into a ring and leaves out no control and adds none.
    const char* const expected[] = {"JuBanEdt", "SeiEdt", "MeiEdt",  "YearCmb",
                                    "MonthCmb", "DayCmb", "ManRdo",  "WomanRdo",
                                    "NextBtn",  "EndBtn", "KaiCdEdt"};
    QWidget* current = Edit("KaiCdEdt");
    for (const char* name : expected) {
        // Qt's focus chain also links widgets that Tab never stops at, such as labels and panels.
        // The inner loop steps over those, so only real tab stops are compared.
        current = current->nextInFocusChain();
        while (!(current->focusPolicy() & Qt::TabFocus)) current = current->nextInFocusChain();
        EXPECT_EQ(current->objectName().toStdString(), name);
    }
}

TEST_F(TsMainLayoutTest, CaptionsNameTheirFieldsToAccessibilityTools) {
    Open();
    // A label can have only one buddy, so the birth date caption names the year list and the sex
    // caption names the first radio button.
    const std::pair<const char*, const char*> captions[] = {
        {"Label3", "KaiCdEdt"}, {"Label4", "JuBanEdt"}, {"Label5", "SeiEdt"},
        {"Label6", "YearCmb"},  {"Label7", "ManRdo"},
    };
    for (const auto& [caption, field] : captions) {
        EXPECT_EQ(Label(caption)->buddy(), Find<QWidget>(field)) << caption;
        EXPECT_TRUE(test::LabelledBy(Find<QWidget>(field), Label(caption))) << caption;
    }
    // Qt keeps the interface in its own cache, so the test must not delete it.
    QAccessibleInterface* const venue = QAccessible::queryAccessibleInterface(Edit("KaiCdEdt"));
    EXPECT_EQ(venue->text(QAccessible::Name), Ui("会場コード(団体ID)"));
    QAccessibleInterface* const next = QAccessible::queryAccessibleInterface(Button("NextBtn"));
    EXPECT_EQ(next->role(), QAccessible::Button);
    EXPECT_EQ(next->text(QAccessible::Name), Ui("次へ >"));
}

TEST_F(TsMainLayoutTest, CentredOnTheFullScreenClientArea) {
    // The position is half the difference between area and screen: (1024 - 720) / 2 = 152, and
    // (1025 - 720) / 2 = 152.5 becomes 153. An area smaller than the screen gives negative places,
    // (600 - 720) / 2 = -60, which are not clamped to zero.
    struct Case {
        QSize area;
        QPoint topLeft;
    };
    // Halves go away from zero.
    const Case cases[] = {
        {{1024, 738}, {152, 45}}, {{1025, 739}, {153, 46}}, {{600, 500}, {-60, -74}}};
    for (const Case& c : cases) {
        // The area is set before opening because the position is worked out when the screen is
        // shown.
        metrics_.SetFullScreenClientArea(c.area);
        EXPECT_EQ(Open().pos(), c.topLeft) << c.area.width() << "x" << c.area.height();
    }
}

TEST_F(TsMainLayoutTest, ExamTitleAsTextUsesTheFontThatIsInstalled) {
    Open();
    QLabel* title = Label("ShikenName2Lbl");
    EXPECT_TRUE(title->isVisible());
    EXPECT_EQ(title->text(), Ui("日本語文書処理検定試験"));
    EXPECT_FALSE(Label("ShikenName3Lbl")->isVisible());
    EXPECT_EQ(Label("IinkaiNameLbl")->text(), Ui("テスト検定委員会"));
    EXPECT_EQ(Label("KyuPatVerLbl")->text(), Ui("Aパターン(2010)"));
    for (const char* name : {"ShikenName2Lbl", "ShikenName3Lbl"}) {
        EXPECT_EQ(Label(name)->font().family(), kMsPGothic) << name;
        EXPECT_EQ(Label(name)->y(), 223) << name;
    }

    // The font choice is made on opening, so the font is added first and the screen opened again.
    // With Meiryo the title labels move up 4 pixels, from 223 to 219.
    fonts_.Add(kMeiryo);
    WriteSystemIni({"パターン名=X-1\n"});
    Open();
    EXPECT_EQ(Label("KyuPatVerLbl")->text(), Ui("X-1(2010)"));
    for (const char* name : {"ShikenName2Lbl", "ShikenName3Lbl"}) {
        EXPECT_EQ(Label(name)->font().family(), kMeiryo) << name;
        EXPECT_EQ(Label(name)->y(), 219) << name;
    }
}

TEST_F(TsMainLayoutTest, ExamTitlePictureAndTheLevelLabelBesideIt) {
    // The level label's left edge is the picture label's left of 161, plus a margin of 2, the
    // drawn title width and a gap of 10. For a title drawn 439 wide this gives 161 + 2 + 439 + 10
    // = 612. A title larger than 439 x 20 is scaled down to fit, keeping its proportions.
    struct Case {
        const char* name;
        QSize title;
        int drawnTitleWidth;
        const char* levelLine;  // 級個人情報画像拡張子
        QSize level;            // empty: no level picture file
        int levelLabelLeft;
        QString levelText;
    };
    const Case cases[] = {
        // Drawn at its own size, limited by the height: 161 + 2 + 200 + 10.
        {"200 x 20", {200, 20}, 200, "級個人情報画像拡張子=\n", {}, 373, Ui("2級")},
        {"439 x 20", {439, 20}, 439, "級個人情報画像拡張子=\n", {}, 612, Ui("2級")},
        // Scaled to half: 439 wide.
        {"878 x 40", {878, 40}, 439, "級個人情報画像拡張子=\n", {}, 612, Ui("2級")},
        // Scaled to 100.5 wide, which rounds to the even 100.
        {"201 x 40", {201, 40}, 100, "級個人情報画像拡張子=\n", {}, 273, Ui("2級")},
        // A level picture 10 pixels after the title: 161 + 212 + 40 + 10.
        {"with level picture",
         {200, 20},
         200,
         "級個人情報画像拡張子=.png\n",
         {40, 20},
         423,
         QString()},
        // A level picture that is not there: neither picture nor text.
        {"level picture missing",
         {200, 20},
         200,
         "級個人情報画像拡張子=.png\n",
         {},
         373,
         QString()},
    };
    for (const Case& c : cases) {
        // The folder is emptied for each case; otherwise the level picture of one case would still
        // be there for the next, which expects it to be missing.
        fs::remove_all(ImageFolder());
        fs::create_directories(ImageFolder());
        WritePicture(ImageFolder() / "ShikenImage.png", c.title.width(), c.title.height(),
                     c.title.width() / 2, "PNG");
        if (!c.level.isEmpty()) {
            WritePicture(ImageFolder() / "KyuInfoImage.png", c.level.width(), c.level.height(),
                         c.level.width(), "PNG");
        }
        // The title extension switches the screen from text to picture. An empty level extension
        // asks for the level as text, while .png asks for a picture even when no such file exists.
        WriteSystemIni({"試験画像拡張子=.png\n", c.levelLine});
        Open();

        EXPECT_FALSE(Label("ShikenName2Lbl")->isVisible()) << c.name;
        QLabel* level = Label("ShikenName3Lbl");
        // The label counts as visible even when its text is empty, so the text is checked
        // separately.
        EXPECT_TRUE(level->isVisible()) << c.name;
        EXPECT_EQ(level->x(), c.levelLabelLeft) << c.name;
        EXPECT_EQ(level->text(), c.levelText) << c.name;

        const QImage drawn = Label("ShikenImg")->pixmap().toImage();
        ASSERT_EQ(drawn.size(), QSize(524, 25)) << c.name;
        const QRgb panel = QColor::fromRgb(kBodyColour).rgb();
        // Column 1 lies in the 2-pixel margin left of the title and must keep the panel colour;
        // column 3 is already inside the red half.
        EXPECT_EQ(drawn.pixel(1, 5), panel) << c.name;
        EXPECT_EQ(drawn.pixel(3, 5), qRgb(255, 0, 0)) << c.name;
        // The white half of the title picture shows the panel through it.
        EXPECT_EQ(drawn.pixel(2 + c.drawnTitleWidth * 3 / 4, 5), panel) << c.name;
        EXPECT_EQ(drawn.pixel(3, 22), panel) << c.name;  // below the 20-pixel box
        // The level picture starts at 2 + 200 + 10 = 212, so column 213 is inside it. The fixed
        // number holds because the only case with a level picture uses a title 200 wide.
        if (!c.level.isEmpty()) {
            EXPECT_EQ(drawn.pixel(213, 5), qRgb(255, 0, 0)) << c.name;
        }
    }
}

TEST_F(TsMainLayoutTest, AnUnreadableTitlePictureIsReportedAndTheScreenStillPrepared) {
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the screen reads it.
    std::ofstream(ImageFolder() / "ShikenImage.png", std::ios::binary) << "not a picture";
    WriteSystemIni({"試験画像拡張子=.png\n"});
    TfrmTSMain& screen = Open();
    ASSERT_EQ(Shown().size(), 1U);
    EXPECT_NE(Shown()[0].find("不正な PNG ファイルです。"), std::string::npos) << Shown()[0];
    // Centring and shaping must still happen after the picture has failed, so one bad file costs a
    // message and not the rest of the preparation.
    EXPECT_EQ(screen.pos(), QPoint(152, 45));
    EXPECT_TRUE(screen.isShaped());
}

// A JPEG cut short past its valid header once left a hole and no message.
TEST_F(TsMainLayoutTest, AProcedurePictureCutShortIsReportedLikeABadHeader) {
    const fs::path picture = ImageFolder() / "procedure11.jpg";
    WritePicture(picture, 700, 59, 700, "JPEG");
    // Half the file keeps the header with a readable size, so only decoding the whole picture can
    // reveal the damage.
    fs::resize_file(picture, fs::file_size(picture) / 2);
    // Display type 2 is the one that makes the screen look for procedure11.jpg with this title
    // set.
    WriteSystemIni({"表示タイプ=2\n"});
    Open();
    ASSERT_EQ(Shown().size(), 1U);
    EXPECT_NE(Shown()[0].find("procedure11.jpg \r\n不正な JPG ファイルです。"), std::string::npos)
        << Shown()[0];
    // Nothing of the partly decoded picture may be shown; the label stays empty.
    EXPECT_TRUE(Label("TejunImg")->pixmap().isNull());
}

TEST_F(TsMainLayoutTest, ProcedurePictureIsCentredWithHalvesToEven) {
    struct Case {
        const char* displayType;
        const char* file;
        int width;  // 0: no picture file
        int left;
        bool shown;
        const char* title;
    };
    // The left edge is (720 - width) / 2, with a half going to the even neighbour: 683 gives 18.5
    // and so 18, 681 gives 19.5 and so 20. Without a picture the label keeps its designed left of
    // 16.
    const Case cases[] = {
        {"1", "procedure07.jpg", 683, 18, true, "07 提出用ファイル作成"},  // 18.5
        {"3", "procedure07.jpg", 681, 20, true, "06 提出用ファイル作成"},  // 19.5
        {"2", "procedure11.jpg", 700, 10, true, "11 提出用ファイル作成"},
        // A missing picture, or a display type without one: empty and in place.
        {"4", "procedure11.jpg", 0, 16, false, "10 提出用ファイル作成"},
        {"9", "procedure07.jpg", 683, 16, false, ""},
    };
    for (const Case& c : cases) {
        // Type 4 expects no procedure11.jpg, but the case before it writes one, so the folder has
        // to be emptied each time.
        fs::remove_all(ImageFolder());
        fs::create_directories(ImageFolder());
        // Type 9 does get a picture file and still shows none, so the display type decides and not
        // the presence of a file.
        if (c.width > 0) WritePicture(ImageFolder() / c.file, c.width, 59, c.width, "JPEG");
        WriteSystemIni({std::string("表示タイプ=") + c.displayType + "\n"});
        Open();
        QLabel* guide = Label("TejunImg");
        // Only the left edge changes; the label keeps its size of 683 x 59 even for a picture 700
        // wide.
        EXPECT_EQ(guide->geometry(), QRect(c.left, 20, 683, 59)) << c.displayType;
        EXPECT_EQ(!guide->pixmap().isNull(), c.shown) << c.displayType;
        EXPECT_EQ(Label("TitleLbl")->text(), Ui(c.title)) << c.displayType;
    }
}

TEST_F(TsMainLayoutTest, ExamTypeThreeChangesTheFooter) {
    WriteKitFile("system/1/setup.ini", "[基本情報]\n受験タイプ=3\n");
    Open();
    EXPECT_EQ(Label("CRLbl")->text(), ShortCopyrightNotice());
    EXPECT_EQ(Button("NextBtn")->geometry(), QRect(608, 19, 83, 28));

    // The exam type is compared as text: 03 is not 3, so the full notice and the usual button
    // place apply.
    WriteKitFile("system/1/setup.ini", "[基本情報]\n受験タイプ=03\n");
    Open();
    EXPECT_EQ(Label("CRLbl")->text(), CopyrightNotice());
    EXPECT_EQ(Button("NextBtn")->y(), 18);
}

TEST_F(TsMainLayoutTest, BandsArePaintedFromTheKitsTextures) {
    QImage texture(16, 16, QImage::Format_RGB32);
    texture.fill(qRgb(0, 0, 200));
    // JPEG is lossy even at quality 100, so the checks below use limits around the blue of 200 and
    // not exact values.
    ASSERT_TRUE(texture.save(QString::fromStdString((ImageFolder() / "bg_main_top.jpg").string()),
                             "JPEG", 100));
    Open();
    const QImage header = Label("TRImg")->pixmap().toImage();
    ASSERT_EQ(header.size(), QSize(536, 122));
    // The point lies well outside the first 16 x 16 pixels, so the small texture must have been
    // spread over the band and not drawn once in its corner.
    EXPECT_LT(qRed(header.pixel(100, 40)), 20);
    EXPECT_GT(qBlue(header.pixel(100, 40)), 180);
    // Without bg_main_bottom.jpg the footer band is outlined only.
    const QImage footer = Label("BImg")->pixmap().toImage();
    ASSERT_EQ(footer.size(), QSize(870, 80));
    // Column 0 halfway down is on the left edge of the band, where the outline runs.
    EXPECT_EQ(footer.pixel(0, 40), QColor(0, 100, 0).rgb());
}

}  // namespace
}  // namespace teishutsu::tsmain_test
