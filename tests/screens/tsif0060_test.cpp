// The part warning TfrmTSIF0060: its wording by the part's kind and the
// exam's configuration, the places and fonts of its lines, and its answers.
#include "screens/tsif0060.h"
#include "screens/app_fonts.h"
#include "tests/screens/tsif0050_fixture.h"

namespace teishutsu::tsif0050_test {
namespace {

// Checks the part warning against a table of exam configurations, then through its two answer
// buttons. WarningCases supplies the rows; for each one the first test writes the exam, sets the
// installed fonts, builds a new dialog and gives it a PartNumber before showing it, so text and
// layout are read from a dialog that has seen the whole configuration. A row lists the labels
// expected to be visible, with their text and place. The second test runs the dialog modally and
// answers it from a timer.
struct Line {
    const char* name;
    const char* text;
    int left;
    int top;
};

struct WarningCase {
    const char* name;
    std::vector<PartSpec> parts;
    const char* partNumber;
    bool meiryo;
    // Empty when all six labels should be hidden; family and pixelSize are then not compared, so
    // such rows can give 0.
    std::vector<Line> shown;
    QString family;
    // Font height at 96 dots per inch, rounded: 11 pt is 11 * 96 / 72 = 14.67, so 15; 13 pt is
    // 17.33, so 17.
    int pixelSize;
};

// The part number counts from 1, and the wording also depends on the other parts. In the first row
// part 1 is the knowledge part, while the setting for no problem display sits on part 2; in the
// third row part 2 is asked about, while type 3 belongs to part 3.
std::vector<WarningCase> WarningCases() {
    const char* const question = "このまま提出用ファイルを作成してもよろしいですか？";
    return {
        {"knowledge, an exam without problem display",
         {Knowledge(false), Practical("1", "1")},
         "1",
         true,
         {{"Tisiki1Lbl", "知識問題が受理されていません。", 48, 24},
          {"Tisiki2Lbl", question, 48, 53}},
         kMeiryo,
         15},  // 11 pt
        {"knowledge, no メイリオ",
         {Knowledge(false), Practical()},
         "1",
         false,
         {{"Tisiki1Lbl", "知識試験が受理されていません。", 48, 24},
          {"Tisiki2Lbl", question, 48, 53}},
         kMsPGothic,
         17},  // 13 pt
        {"practical, a part of exam type 3",
         {Knowledge(false), Practical("1", "0", "0"), Practical("3")},
         "2",
         true,
         {{"Zitugi1Lbl", "実技試験で作成したファイルが「実技用」フォルダーに保存", 42, 10},
          {"Zitugi2Lbl", "されていないため、作成したファイルは「提出用ファイル」", 42, 28},
          {"Zitugi3Lbl", "に保存されません。", 42, 46},
          {"Zitugi4Lbl", "このまま「提出用ファイル」を作成してもよろしいですか？", 42, 72}},
         kMeiryo,
         13},  // 10 pt
        {"practical without problem display, no メイリオ",
         {Practical("1", "1", "0")},
         "1",
         false,
         {{"Zitugi1Lbl", "実技問題で作成したファイルが「実技用」フォルダーに保存", 42, 10},
          {"Zitugi2Lbl", "されていないため、作成したファイルは提出用ファイルに保", 42, 28},
          {"Zitugi3Lbl", "存されません。", 42, 46},
          {"Zitugi4Lbl", question, 42, 72}},
         kMsPGothic,
         15},  // 11 pt
        {"a part of another kind", {{"3", "その他"}}, "1", true, {}, kMeiryo, 0},
        {"no part number", {Knowledge(false)}, "", true, {}, kMeiryo, 0},
    };
}

TEST_F(ConfirmationTest, TheWarningSaysWhatThePartLacks) {
    const char* const all[] = {"Tisiki1Lbl", "Tisiki2Lbl", "Zitugi1Lbl",
                               "Zitugi2Lbl", "Zitugi3Lbl", "Zitugi4Lbl"};
    for (const WarningCase& c : WarningCases()) {
        SCOPED_TRACE(c.name);
        WriteExam(c.parts);
        // Without メイリオ the fake reports no fonts at all, yet the rows still expect kMsPGothic: the
        // fallback does not depend on that font being listed.
        fonts_ = c.meiryo ? FakeInstalledFonts(QStringList{kMeiryo, kMsPGothic})
                          : FakeInstalledFonts(QStringList{});
        TfrmTSIF0060 warning(Services().screen);
        EXPECT_TRUE(warning.PartNumber.empty());
        warning.PartNumber = c.partNumber;
        warning.show();
        // Lets the events queued by show() run before size, place and shape are read.
        QApplication::processEvents();

        EXPECT_EQ(warning.size(), QSize(444, 209));
        // Centred on the 1024 x 768 display.
        EXPECT_EQ(warning.pos(), QPoint((1024 - 444) / 2, (768 - 209) / 2));
        EXPECT_EQ(test::Child<QLabel>(&warning, "TitleLbl")->text(),
                  QString::fromUtf8("提出用ファイルの確認"));
        EXPECT_TRUE(warning.isShaped());
        for (const char* name : all) {
            const auto shown = std::find_if(c.shown.begin(), c.shown.end(),
                                            [name](const Line& l) { return l.name == name; });
            QLabel* label = test::Child<QLabel>(&warning, name);
            ASSERT_NE(label, nullptr) << name;
            EXPECT_EQ(label->isVisible(), shown != c.shown.end()) << name;
            if (shown == c.shown.end()) continue;
            EXPECT_EQ(label->text(), QString::fromUtf8(shown->text)) << name;
            // pos() is relative to the label's parent widget, not to the dialog's corner.
            EXPECT_EQ(label->pos(), QPoint(shown->left, shown->top)) << name;
            EXPECT_EQ(label->font().family(), c.family) << name;
            EXPECT_EQ(label->font().pixelSize(), c.pixelSize) << name;
            // 209 - 57 - 54 leaves 98. The lowest line starts at 72 and bottom() is top + height -
            // 1, so its label may be at most 27 pixels tall.
            EXPECT_LE(label->geometry().bottom(), 209 - 57 - 54) << name;  // inside the body
        }
        EXPECT_TRUE(test::Child<TplButton>(&warning, "plButton1")->isVisible());
        EXPECT_TRUE(test::Child<TplButton>(&warning, "BackBtn")->isVisible());
    }
}

TEST_F(ConfirmationTest, TheWarningAnswersYesWithOneAndNoWithTwo) {
    WriteExam({Knowledge(false)});
    const struct {
        const char* button;
        int result;
    } cases[] = {{"plButton1", 1}, {"BackBtn", 2}};
    for (const auto& c : cases) {
        TfrmTSIF0060 warning(Services().screen);
        warning.PartNumber = "1";
        // Queued before exec(), which blocks; the click is delivered by the dialog's own event
        // loop.
        QTimer::singleShot(0, &warning, [&warning, &c] {
            QTest::mouseClick(test::Child<TplButton>(&warning, c.button), Qt::LeftButton);
        });
        // If the click does not close the dialog, this ends it with -1, so the test fails instead
        // of hanging.
        QTimer::singleShot(5000, &warning, [&warning] { warning.done(-1); });
        EXPECT_EQ(warning.exec(), c.result) << c.button;
    }
}

}  // namespace
}  // namespace teishutsu::tsif0050_test
