// The confirmation screen on the real widgets (offscreen): the three modes,
// the part panels after a survey of a kit built in the test, refreshing, the
// lists, and the buttons that close it.
#include <QAccessible>
#include <QScrollBar>

#include "common/messages.h"
#include "screens/kit_widgets.h"
#include "screens/qt_message_presenter.h"
#include "tests/screens/tsif0050_fixture.h"

namespace teishutsu::tsif0050_test {
namespace {

QString Q(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// A control the screen must show, with its exact text. The position is compared with
// QWidget::pos(), so left and top count from the control's parent, not from the window or the
// desktop.
struct ShownLine {
    const char* name;
    const char* text;  // nullptr: hidden
    int left;
    int top;
};

// One exam and what the screen must look like for it. The lists need not be complete: a control
// named in neither goes unchecked, which lets the last case name just the few controls that change
// when the knowledge part is missing.
struct ModeCase {
    const char* name;
    std::vector<PartSpec> parts;
    ConfirmationMode mode;
    std::vector<ShownLine> lines;
    std::vector<const char*> hidden;
    // True where the exam has no knowledge part: Check1Chk is then hidden, so the examinee could
    // not tick it and it has to be ticked already.
    bool check1Ticked;
};

// The practical part's arguments pick the mode: none gives the plain one, "1", "1" the
// problem-free display, and a first argument of "3" the check boxes, with or without the second.
// Literals split over several source lines are joined by the compiler, so such a text is still one
// label's text.
std::vector<ModeCase> ModeCases() {
    const char* lead = "以下の内容で解答を提出するための圧縮ファイル[提出用ファイル]を作成します。";
    return {
        {"plain",
         {Knowledge(), Practical()},
         ConfirmationMode::kPlain,
         {{"Midashi1Lbl", lead, 64, 90},
          {"Midashi2Lbl",
           "あなたが作成・編集したファイル名が表示されていること、および（更新日時）が表示されてい"
           "るこ"
           "と",
           64, 110},
          {"Midashi3Lbl", "を確認し、[提出用ファイル作成]ボタンをクリックしてください。", 64, 130},
          {"Midashi4Lbl", "実技試験では以下に表示されているファイルを採点します。", 115, 160}},
         {"Midashi5Lbl", "Midashi6Lbl", "Midashi7Lbl", "Midashi8Lbl", "Midashi9Lbl", "Check1Chk",
          "Check2Chk", "Check3Chk", "Check2Lbl", "Check3Lbl", "KakuninPnl"},
         false},
        {"no problem display",
         {Knowledge(), Practical("1", "1")},
         ConfirmationMode::kNoProblemDisplay,
         {{"Midashi1Lbl", lead, 54, 90},
          {"Midashi2Lbl",
           "１．ファイル名の右に（更新日時）が表示されていることを確認してください。", 54, 107},
          {"Midashi3Lbl",
           "２．ファイル名の右に（更新日時）が表示されていない場合は、[提出用ファイル]に", 54, 124},
          {"Midashi6Lbl", "データが保存されませんので、該当のファイルを保存して閉じてから下の", 70,
           141},
          {"Midashi7Lbl",
           "[再確認]ボタンをクリックして、（更新日時）が表示されたことを確認してください。", 70,
           158},
          {"Midashi8Lbl",
           "３．あなたが作成・編集したファイル名がすべて表示されていること、および（更新日時）", 54,
           175},
          {"Midashi9Lbl",
           "が表示されていることを確認し、[提出用ファイル作成]ボタンをクリックしてください。", 70,
           192},
          {"Midashi4Lbl", "※実技問題では以下に表示されているファイルを採点します。", 150, 216},
          {"Midashi5Lbl", "（ここに表示されていないファイルは採点の対象とはなりません。）", 133,
           233}},
         {"Check1Chk", "Check2Chk", "Check3Chk", "Check2Lbl", "Check3Lbl", "KakuninPnl"},
         false},
        {"check boxes",
         {Knowledge(), Practical("3", "1")},
         ConfirmationMode::kCheckBox,
         {{"Midashi1Lbl", lead, 90, 90},
          {"Midashi2Lbl",
           "以下の確認を行い、すべてのチェックボックスにチェックを入れた後、[提出用ファイル作成]",
           90, 107},
          {"Midashi3Lbl", "ボタンをクリックしてください。", 90, 124},
          {"Check1Chk", "「知識問題」の欄に、「受験済み」と表示されている。", 90, 158},
          {"Check2Chk", "「実技問題」の欄に、作成・編集したファイルがすべて表示されている。", 90,
           175},
          {"Check2Lbl", "→作成したファイルが表示されていない場合の対処方法", 115, 188},
          {"Check3Chk",
           "「実技問題」の欄に表示されている作成・編集したファイルの更新日時が、最後に保存した日時"
           "と",
           90, 209},
          {"Check3Lbl", "なっている。", 105, 226}},
         {"Midashi4Lbl", "Midashi5Lbl", "Midashi6Lbl", "Midashi7Lbl", "Midashi8Lbl", "Midashi9Lbl",
          "TyuiPnl"},
         false},
        {"check boxes without a knowledge part",
         {Practical("3")},
         ConfirmationMode::kCheckBox,
         {{"Check2Chk", "「実技問題」の欄に、作成・編集したファイルがすべて表示されている。", 90,
           175}},
         {"Check1Chk", "TyuiPnl"},
         true},
    };
}

// QLabel and QCheckBox share no base class with a text(), hence the two casts. Another kind of
// widget gives an empty string, which fails the comparison, as the expected texts are not empty.
QString ControlText(QWidget* control) {
    if (auto* label = qobject_cast<QLabel*>(control)) return label->text();
    if (auto* box = qobject_cast<QCheckBox*>(control)) return box->text();
    return {};
}

TEST_F(ConfirmationTest, EachModeShowsItsInstructions) {
    for (const ModeCase& c : ModeCases()) {
        SCOPED_TRACE(c.name);
        // The exam has to be written before the screen opens, as the mode follows from its parts.
        // Controls are then looked up anew for each case, because every round opens the screen
        // again.
        WriteExam(c.parts);
        TfrmTSIF0050& screen = Open();
        EXPECT_EQ(screen.mode(), c.mode);
        for (const ShownLine& line : c.lines) {
            QWidget* control = Find(line.name);
            ASSERT_NE(control, nullptr);
            EXPECT_TRUE(control->isVisible()) << line.name;
            EXPECT_EQ(ControlText(control), Q(line.text)) << line.name;
            EXPECT_EQ(control->pos(), QPoint(line.left, line.top)) << line.name;
        }
        for (const char* name : c.hidden) {
            EXPECT_FALSE(Find(name)->isVisible()) << name;
        }
        EXPECT_EQ(Box("Check1Chk")->isChecked(), c.check1Ticked);
        EXPECT_FALSE(Box("Check2Chk")->isChecked());
        EXPECT_FALSE(Box("Check3Chk")->isChecked());

        // The two bars exclude each other: KakuninPnl belongs to the check boxes, TyuiPnl to both
        // other modes. The small differences in the buttons' y go with that same split.
        const bool boxes = c.mode == ConfirmationMode::kCheckBox;
        EXPECT_EQ(Find("KakuninPnl")->isVisible(), boxes);
        EXPECT_EQ(Find("TyuiPnl")->isVisible(), !boxes);
        EXPECT_EQ(Button("BackBtn")->y(), boxes ? 20 : 19);
        EXPECT_EQ(Button("NextBtn")->y(), boxes ? 20 : 18);
        // Here the split is a different one: the part area starts at 200 in plain mode, but at 260
        // in the other two, whose instructions reach further down (the lowest lines start at 233
        // and 226).
        EXPECT_EQ(Find("BuPnl")->y(), c.mode == ConfirmationMode::kPlain ? 200 : 260);
        TplButton* refresh = Button("Kakunin2Btn");
        // In milliseconds, so the tip stays for two minutes.
        EXPECT_EQ(refresh->toolTipDuration(), 120000);
        EXPECT_EQ(refresh->toolTip().startsWith(Q("「実技問題」の欄に、作成・編集した")), boxes);
        // Three line breaks make a tip of four lines in check box mode; in the other modes it is a
        // single line.
        EXPECT_EQ(refresh->toolTip().count(QLatin1Char('\n')), boxes ? 3 : 0);
    }
}

TEST_F(ConfirmationTest, PlainModeFontsAndTheHeader) {
    WriteExam({Knowledge(), Practical()});
    TfrmTSIF0050& screen = Open();
    // Display type 2: the guide picture (none in this kit) and step 11.
    EXPECT_EQ(Label("TitleLbl")->text(), Q("11 提出用ファイル作成"));
    // The height is compared with itself, so this checks the width alone.
    EXPECT_EQ(screen.size(), QSize(720, screen.height()));
    const QFont body = Label("Midashi1Lbl")->font();
    EXPECT_TRUE(body.bold());
    EXPECT_EQ(Label("Midashi1Lbl")->palette().color(QPalette::WindowText),
              QColor(0x1F, 0x49, 0x7D));
    EXPECT_EQ(Label("Midashi4Lbl")->palette().color(QPalette::WindowText), QColor(Qt::red));
    // QFontInfo tells the size of the font really in use. QFont::pixelSize() would be -1 for a
    // font whose size was set in points.
    EXPECT_GT(QFontInfo(Label("Midashi4Lbl")->font()).pixelSize(), QFontInfo(body).pixelSize());
    EXPECT_TRUE(screen.isShaped());
    EXPECT_TRUE(messages_.shown.empty());  // nothing went wrong
    EXPECT_NE(LogUtf8().find("TSIF0050：開始"), std::string::npos);
}

// Both widths are needed to pin the rounding down. Cutting the half off would give 19 and 18,
// which fails the first width; rounding halves up would give 20 and 19, which fails the second.
TEST_F(ConfirmationTest, TheGuidePictureIsCentredOnTheScreen) {
    WriteExam({Knowledge(), Practical()});
    // (720 - 681) / 2 = 19.5 and (720 - 683) / 2 = 18.5 both go to the even 20
    // and 18.
    for (const auto& [width, left] : {std::pair{681, 20}, std::pair{683, 18}}) {
        QImage picture(width, 59, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        kit_.WriteJpeg(QStringLiteral("system/Image/procedure11.jpg"), picture);
        Open();
        QLabel* guide = Label("TejunImg");
        EXPECT_EQ(guide->pos(), QPoint(left, 20)) << width;
        EXPECT_EQ(guide->pixmap().width(), width);
    }
    // A picture that is not what its name says: the screen still opens and
    // says why once it is on view.
    kit_.WriteBytes(QStringLiteral("system/Image/procedure11.jpg"), "not a picture");
    TfrmTSIF0050& screen = Open();
    EXPECT_TRUE(screen.isVisible());
    // The blank line and the state line are there, so the failed picture did not stop the survey
    // from filling the lists.
    EXPECT_EQ(Lines(1).size(), 2);
    ASSERT_EQ(messages_.shown.size(), 1U);
    EXPECT_EQ(messages_.shown[0].icon, MessageIcon::kError);
    EXPECT_TRUE(MessageBoxText(messages_.shown[0]).contains(QStringLiteral("JPG")));
}

TEST_F(ConfirmationTest, TwoPartsInPlainMode) {
    WriteExam({Knowledge(), Practical()});
    SaveAnswer(QStringLiteral("売上集計表.xlsx"));
    SaveAnswer(QStringLiteral("古い表.xlsx"), 1600000000);  // 2020: before the exam started
    SaveAnswer(QStringLiteral("表/ソ.xlsx"));  // 0x5C as a second byte, then a separator
    TfrmTSIF0050& screen = Open();

    EXPECT_TRUE(Part(1)->isVisible());
    EXPECT_TRUE(Part(2)->isVisible());
    for (int hidden = 3; hidden <= 5; ++hidden) EXPECT_FALSE(Part(hidden)->isVisible()) << hidden;
    EXPECT_EQ(Find("BuMidashi1Pnl")->property("text").toString(), Q("知識試験"));
    // A list begins with a blank line and a state line, and the files follow from index 2. Two
    // files thus make the 4 lines expected of part 2 below; with the file from 2020 there would be
    // 5.
    EXPECT_EQ(Lines(1), QStringList({QString(), Q("　　受験済み")}));
    ASSERT_EQ(Lines(2).size(), 4);
    EXPECT_TRUE(Lines(2)[2].startsWith(Q("　・売上集計表.xlsx （更新日時：")));
    EXPECT_TRUE(Lines(2)[3].startsWith(Q("　・表/ソ.xlsx （更新日時：")));

    // Two files: a panel of 18 + 18 + 2 x 18 + 5, and 5 more in the part area.
    EXPECT_EQ(Part(1)->height(), 52);
    EXPECT_EQ(Part(2)->height(), 77);
    // The area is 256 high less 52 for each of the three parts not shown, plus the 25 that part 2
    // grew beyond 52, plus 5: 130 in all.
    EXPECT_EQ(Find("BuPnl")->height(), 256 - 3 * 52 + (77 - 52) + 5);
    EXPECT_EQ(Find("BuMain2SBox")->height(), 75);
    // The caution panel sits at the bottom of the client panel, the window
    // is centred on the 1024 x 738 desktop.
    EXPECT_EQ(Find("TyuiPnl")->y(), screen.height() - 70 - 54 - 163 - 1);
    // The position is (152, 45). By the sum in the refresh test this survey needs 200 + 130 + 163
    // + 1 + 70 + 54 + 1 = 619, less than 648, so the window keeps its height of 648.
    EXPECT_EQ(screen.pos(), QPoint((1024 - 720) / 2, (738 - 648) / 2));
    EXPECT_FALSE(Label("BuNotice2aLbl")->isVisible());
}

TEST_F(ConfirmationTest, ALineWiderThanTheListScrollsSideways) {
    WriteExam({Practical()});
    const QString folder =
        QStringLiteral("とても長い名前のフォルダー/さらに長い名前のサブフォルダー/");
    SaveAnswer(folder + QStringLiteral("提出する表計算ファイルの名前もかなり長いもの.xlsx"));
    Open();

    PartListBox* list = List(1);
    const QFontMetrics metrics(list->font());
    int widest = 0;
    for (const QString& line : Lines(1)) widest = std::max(widest, metrics.horizontalAdvance(line));
    // Makes sure that the names really are too wide for the list with the fonts of this machine;
    // otherwise the scroll bar checks below would prove nothing.
    ASSERT_GT(widest + 8, list->width());
    EXPECT_EQ(list->horizontalExtent(), widest + 10);
    // A blank line, a state line and one file at 18 each, 16 for the horizontal scroll bar and 5
    // more: 75.
    EXPECT_EQ(Part(1)->height(), 18 + 18 + 18 + 16 + 5);
    // Qt can put off laying out a list until events are handled, so the scroll bar's range is read
    // after that.
    QApplication::processEvents();
    EXPECT_GT(list->horizontalScrollBar()->maximum(), 0);
    EXPECT_TRUE(list->horizontalScrollBar()->isVisible());

    // A short file again: no room for a scroll bar.
    RemoveAnswer(folder + QStringLiteral("提出する表計算ファイルの名前もかなり長いもの.xlsx"));
    SaveAnswer(QStringLiteral("a.xlsx"));
    Button("KakuninBtn")->Click();
    // Back from 75 to 59 on a mere refresh: the panel's height is worked out anew, unlike the
    // window's, which does not go down again.
    EXPECT_EQ(Part(1)->height(), 18 + 18 + 18 + 5);
}

TEST_F(ConfirmationTest, ASurveyTooTallForTheWorkAreaShrinksTheLastPracticalPart) {
    metrics_.SetFullScreenClientArea(QSize(1024, 700));
    metrics_.SetWorkArea(QRect(0, 0, 1024, 700));
    WriteExam({Practical(), Knowledge()});
    for (int i = 0; i < 12; ++i)
        SaveAnswer(QStringLiteral("file%1.xlsx").arg(i, 2, 10, QLatin1Char('0')));
    TfrmTSIF0050& screen = Open();

    // Twelve files want 257 pixels; 489 of the 700 go to the header, the
    // caution panel and the footer, which leaves the part area 211.
    EXPECT_EQ(Find("BuPnl")->height(), 211);
    // 100 for the area without the three absent parts, 205 for the growth of part 1 and 5 more
    // make 310.
    const int wanted = 256 - 3 * 52 + (257 - 52) + 5;
    // 310 + 489 is 99 more than 700, and part 1 gives up all of it: 257 - 99 = 158. It is the last
    // practical part though not the last panel, so the knowledge part keeps its height.
    EXPECT_EQ(Part(1)->height(), 257 - (wanted + 489 - 700));
    EXPECT_EQ(screen.height(), 700);
    EXPECT_EQ(screen.y(), 0);
    // The knowledge part below it moved up with it and still shows whole.
    EXPECT_EQ(Part(2)->y(), 51 + Part(1)->height() - 52);
    // Part 2 starts at 51 + 158 - 52 = 157 and is 52 high. QRect::bottom() is the last row inside,
    // 208, which is within the 211.
    EXPECT_LE(Part(2)->geometry().bottom(), Find("BuPnl")->height());
    QApplication::processEvents();
    // Fourteen lines of 18 need 252 pixels, and the panel has 158, so the rest must be within
    // reach by scrolling.
    EXPECT_GT(List(1)->verticalScrollBar()->maximum(), 0);
}

TEST_F(ConfirmationTest, RefreshAddsTheSavedFileAndNeverShrinksTheScreen) {
    WriteExam({Knowledge(), Practical()});
    TfrmTSIF0050& screen = Open();
    // Started and nothing saved: the red placeholder and the notice.
    EXPECT_EQ(Lines(2), QStringList({QString(), Q("　")}));
    EXPECT_TRUE(Label("BuNotice2aLbl")->isVisible());
    EXPECT_EQ(Label("BuNotice2aLbl")->text(), Q("作成したファイルが｢実技用｣フォルダーに保存されてい"
                                                "ません。ファイルを保存してください。"));
    EXPECT_EQ(Label("BuNotice2bLbl")->text(),
              Q("※ここに保存されていないファイルは採点の対象とはなりません。"));
    // The survey counts its parts from 0, while Lines() and Part() count from 1: parts[1] is the
    // practical part shown as part 2.
    EXPECT_TRUE(screen.survey().parts[1].needsConfirmation);
    const int before = screen.height();

    for (int i = 0; i < 5; ++i) SaveAnswer(QStringLiteral("解答%1.xlsx").arg(i));
    Button("KakuninBtn")->Click();
    EXPECT_EQ(Lines(2).size(), 7);
    EXPECT_FALSE(Label("BuNotice2aLbl")->isVisible());
    EXPECT_FALSE(screen.survey().parts[1].needsConfirmation);
    // 200 + (256 - 3 x 52 + 79 + 5) + 163 + 1 + 70 + 54 + 1, centred again:
    // (738 - 673) / 2 = 32.5 goes up to 33.
    const int grown = screen.height();
    EXPECT_GT(grown, before);
    // The 79 in the sum is the growth of part 2: 18 + 18 + 5 x 18 + 5 = 131, less the 52 of an
    // empty panel.
    EXPECT_EQ(grown, 673);
    // This half goes up, unlike that of the guide picture, where 18.5 becomes 18. The two places
    // must not be made to share one rounding.
    EXPECT_EQ(screen.y(), 33);
    EXPECT_NE(LogUtf8().find("TSIF0050：再確認"), std::string::npos);

    for (int i = 0; i < 5; ++i) RemoveAnswer(QStringLiteral("解答%1.xlsx").arg(i));
    Button("Kakunin2Btn")->Click();  // the other refresh button does the same
    EXPECT_EQ(Lines(2).size(), 2);
    // The files are gone and the list is short again, but the window stays at 673, and the caution
    // panel stays at its bottom, at y 385.
    EXPECT_EQ(screen.height(), grown);
    EXPECT_EQ(Find("TyuiPnl")->y(), grown - 70 - 54 - 163 - 1);
}

TEST_F(ConfirmationTest, CheckBoxModeFillsTheScreenDownToTheRefreshBar) {
    WriteExam({Knowledge(), Practical("3")});
    SaveAnswer(QStringLiteral("a.xlsx"));
    TfrmTSIF0050& screen = Open();
    QWidget* area = Find("BuPnl");
    QWidget* bar = Find("KakuninPnl");
    EXPECT_EQ(screen.height(), 648);
    EXPECT_EQ(bar->y(), 648 - 70 - 54 - 40);
    // The area ends exactly where the bar begins: 260 + 224 = 484.
    EXPECT_EQ(area->y() + area->height(), bar->y());
    // The last shown part takes what the window has to spare.
    EXPECT_EQ(Part(2)->height(), 59 + (648 - 70 - 260 - 112 - 54 - 40));
}

TEST_F(ConfirmationTest, ClickingTheSecondLineTogglesTheThirdBox) {
    WriteExam({Practical("3")});
    Open();
    QCheckBox* third = Box("Check3Chk");
    // A QLabel's buddy serves its keyboard shortcut and does not pass on mouse clicks, so the
    // screen has to handle the click. The second click shows that it toggles the box and does not
    // just tick it.
    QTest::mouseClick(Label("Check3Lbl"), Qt::LeftButton);
    EXPECT_TRUE(third->isChecked());
    QTest::mouseClick(Label("Check3Lbl"), Qt::LeftButton);
    EXPECT_FALSE(third->isChecked());
}

TEST_F(ConfirmationTest, TheThirdBoxIsNamedByItsWholeSentence) {
    WriteExam({Practical("3")});
    Open();
    QAccessibleInterface* const box = QAccessible::queryAccessibleInterface(Box("Check3Chk"));
    // The sentence is split over two controls, as a check box has one line here. Without the
    // joined name a screen reader would stop in the middle of it, at the box's own text.
    EXPECT_EQ(box->text(QAccessible::Name), Box("Check3Chk")->text() + Label("Check3Lbl")->text());
    EXPECT_TRUE(box->text(QAccessible::Name).endsWith(Q("日時となっている。")));
    EXPECT_EQ(Label("Check3Lbl")->buddy(), Box("Check3Chk"));
}

TEST_F(ConfirmationTest, TheLinkOpensTheHelpDialog) {
    WriteExam({Practical("3")});
    Open();
    // The script has to be in place before the click, because the modal dialog holds up mouseClick
    // until something closes it.
    test::ModalScript script({test::CloseWith(1)});
    QTest::mouseClick(Label("Check2Lbl"), Qt::LeftButton);
    EXPECT_TRUE(script.finished());
    ASSERT_EQ(script.seen().size(), 1U);
    EXPECT_EQ(script.seen()[0], QStringLiteral("teishutsu::TfrmTSIF0070"));
}

TEST_F(ConfirmationTest, ListsDrawNoSelection) {
    WriteExam({Knowledge()});
    Open();
    PartListBox* list = List(1);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(20, 27));
    list->setCurrentRow(1);
    const QImage image = list->viewport()->grab().toImage();
    const QColor highlight = list->palette().color(QPalette::Highlight);
    int inked = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            EXPECT_NE(pixel.rgb(), highlight.rgb()) << x << "," << y;
            if (pixel.rgb() != QColor::fromRgb(kBodyColour).rgb()) ++inked;
            if (pixel.rgb() != QColor::fromRgb(kBodyColour).rgb()) {
                // Black text on the body colour: never a colour of its own.
                EXPECT_LT(std::abs(pixel.red() - pixel.blue()), 40) << x << "," << y;
            }
            // One wrong pixel is enough; going on would report a failure for each pixel of a
            // highlighted line.
            if (::testing::Test::HasFailure()) return;
        }
    }
    // Guards the loop above, which an empty picture would pass.
    EXPECT_GT(inked, 0);  // "受験済み" is drawn
}

TEST_F(ConfirmationTest, EndAndBackClose) {
    WriteExam({Knowledge()});
    // No keeps the screen; Back then closes it with 2.
    messages_.QueueAnswer(kNo);
    // Both presses happen in one run of the screen: the queued No answers the question of EndBtn,
    // and BackBtn then has to find the screen still open.
    int result = RunModal([this](TfrmTSIF0050&) {
        Button("EndBtn")->Click();
        // Lets a close that was merely posted take effect, so that the visibility check would
        // notice it.
        QApplication::processEvents();
        EXPECT_TRUE(screen_->isVisible());
        Button("BackBtn")->Click();
    });
    EXPECT_EQ(result, 2);
    ASSERT_EQ(messages_.shown.size(), 1U);
    // The presenter gets the text without the first three bytes of the message constant, so they
    // are cut off before comparing.
    EXPECT_EQ(messages_.shown[0].message, messages::ConfirmQuit().substr(3));

    messages_.QueueAnswer(kYes);
    result = RunModal([this](TfrmTSIF0050&) { Button("EndBtn")->Click(); });
    EXPECT_EQ(result, 7);
}

TEST_F(ConfirmationTest, RunConfirmationScreenHandsTheRequestOver) {
    WriteExam({Knowledge()});
    ConfirmationRequest request;
    request.KaiCd = "12345";
    request.CallerWidth = 700;
    request.CallerHeight = 600;
    int width = 0;
    // RunConfirmationScreen returns once the screen is closed, so the closing is queued beforehand
    // and runs inside its modal loop. That is also why the local width may be captured by
    // reference.
    QTimer::singleShot(50, [&width] {
        if (auto* screen = qobject_cast<TfrmTSIF0050*>(QApplication::activeModalWidget())) {
            width = screen->width();
            screen->setModalResult(2);
        }
    });
    EXPECT_EQ(RunConfirmationScreen(nullptr, request, Services()), 2);
    // 700 comes from the request. The other tests see 720, so a width that was not handed over
    // would show.
    EXPECT_EQ(width, 700);
}

}  // namespace
}  // namespace teishutsu::tsif0050_test
