// The two help dialogs TfrmTSIF0070 and TfrmTSIF0080: their lines, their
// place above other windows, and Enter on the focused "閉じる".
#include <memory>

#include "screens/tsif0070.h"
#include "screens/tsif0080.h"
#include "tests/screens/tsif0050_fixture.h"

namespace teishutsu::tsif0050_test {
namespace {

// Runs both help dialogs through one test body, then checks the exact line positions of the first.
// Each row of HelpCases carries a factory, so the body handles either dialog as a KitScreen. What
// holds only while the dialog is open is recorded in flags by a timer callback during exec() and
// asserted after it returns; size, title and lines are read from the closed dialog, which still
// exists. The last test never shows its dialog, so the tops it reads are those set at
// construction.
struct HelpCase {
    const char* name;
    // Builds a new dialog on each call and hands its ownership to the caller.
    std::function<std::unique_ptr<KitScreen>(const ScreenServices&)> make;
    QSize size;
    const char* title;
    std::vector<std::pair<const char*, const char*>> lines;
};

std::vector<HelpCase> HelpCases() {
    return {
        {"TfrmTSIF0070",
         [](const ScreenServices& s) { return std::make_unique<TfrmTSIF0070>(s); },
         QSize(443, 241),
         "作成したファイルが表示されていない場合の対処方法",
         {{"Mes1Lbl", "「実技問題」の欄に、作成・編集したファイル（更新"},
          {"Mes2Lbl", "日時）が表示されていない場合、それらのファイルが"},
          {"Mes3Lbl", "「実技用」フォルダーに保存されていません。"},
          {"Mes5Lbl", "作成・編集したすべてのファイルを「実技用」フォル"},
          {"Mes6Lbl", "ダーに保存後、[表示の更新]ボタンをクリックして"},
          {"Mes7Lbl", "ください。"}}},
        {"TfrmTSIF0080",
         [](const ScreenServices& s) { return std::make_unique<TfrmTSIF0080>(s); },
         QSize(455, 157),
         "確認用のチェックボックスについて",
         {{"MesLbl", "確認用のチェックボックスすべてにチェックを入れた後、"},
          {"StaticText2", "再度[提出用ファイル作成]ボタンをクリックしてくださ"},
          {"StaticText3", "い。"}}},
    };
}

TEST_F(ConfirmationTest, HelpDialogsComeUpOnTopAndEnterClosesThem) {
    for (const HelpCase& c : HelpCases()) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<KitScreen> help = c.make(Services().screen);
        // A new dialog is not yet on top; that state comes with showing it, as the flag taken
        // inside exec() proves.
        EXPECT_FALSE(help->keptOnTop());
        bool onTop = false;
        bool okFocused = false;
        // Runs inside exec(), so the locals captured by reference are still alive.
        QTimer::singleShot(0, help.get(), [&] {
            onTop = help->keptOnTop();
            auto* ok = test::Child<TplButton>(help.get(), "OkBtn");
            // The null test matters: with no button and no focus, two null pointers would compare
            // equal.
            okFocused = ok != nullptr && help->focusWidget() == ok;
            // The key goes to the dialog, not to the button, so the dialog's own key handling has
            // to end it with 1.
            QTest::keyClick(help.get(), Qt::Key_Return);
        });
        // Ends a dialog that ignored Enter with -1, so exec() cannot block the test run.
        QTimer::singleShot(5000, help.get(), [&help] { help->done(-1); });
        EXPECT_EQ(help->exec(), 1);
        EXPECT_TRUE(onTop);
        EXPECT_TRUE(okFocused);

        EXPECT_EQ(help->size(), c.size);
        EXPECT_EQ(test::Child<QLabel>(help.get(), "TitleLbl")->text(), QString::fromUtf8(c.title));
        // The lines follow each other 18 pixels apart (a blank line in the
        // first dialog) and lie between the header and the footer bands.
        const QWidget* header = test::Child(help.get(), "Panel1");
        const QWidget* footer = test::Child(help.get(), "Panel2");
        for (const auto& [name, text] : c.lines) {
            QLabel* line = test::Child<QLabel>(help.get(), name);
            ASSERT_NE(line, nullptr) << name;
            EXPECT_EQ(line->text(), QString::fromUtf8(text)) << name;
            EXPECT_EQ(line->x(), 40) << name;
            EXPECT_TRUE(line->font().bold()) << name;
            // The line's own y is relative to its parent, so it is mapped to the dialog before
            // being compared with the bands.
            const QRect onDialog(line->mapTo(help.get(), QPoint(0, 0)), line->size());
            EXPECT_GE(onDialog.top(), header->geometry().bottom()) << name;
            // Measures the text height rather than the label's, which may be larger, and tolerates
            // one pixel of overlap with the footer.
            EXPECT_LE(onDialog.top() + QFontMetrics(line->font()).height(), footer->y() + 1)
                << name;
        }
    }
}

TEST_F(ConfirmationTest, TheHelpLinesKeepTheirDesignedTops) {
    TfrmTSIF0070 help(Services().screen);
    // Steps of 18, except 92 to 128: those 36 pixels are one line plus the blank one.
    const int tops[] = {56, 74, 92, 128, 146, 164};
    const char* names[] = {"Mes1Lbl", "Mes2Lbl", "Mes3Lbl", "Mes5Lbl", "Mes6Lbl", "Mes7Lbl"};
    for (std::size_t i = 0; i < std::size(tops); ++i) {
        QLabel* line = test::Child<QLabel>(&help, names[i]);
        EXPECT_EQ(line->mapTo(&help, QPoint(0, 0)).y(), tops[i]) << names[i];
    }
}

}  // namespace
}  // namespace teishutsu::tsif0050_test
