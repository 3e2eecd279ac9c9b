// The registration screen as the spine of the program: what its handlers do
// between the screens, driven through the real controls.
#include <QCloseEvent>

#include "tsmain_fixture.h"

namespace teishutsu::tsmain_test {
namespace {

// Compared character for character with what the presenter was given, so the CR LF line breaks
// count. The end button and the window system's close must both show exactly this text.
const char* const kQuitQuestion =
    "受験プログラムを終了します。\r\n本当に終了する場合は「はい」を\r\n"
    "前の画面に戻る場合は「いいえ」を押してください。";

TEST_F(TsMainTest, OpensWithTheVenueCodeFocusedAndOneStartLine) {
    TfrmTSMain& screen = Open();
    EXPECT_TRUE(screen.isVisible());
    EXPECT_EQ(screen.windowTitle(), Ui("認定試験実施プログラム [提出用ファイル作成]"));
    EXPECT_EQ(screen.focusWidget(), Edit("KaiCdEdt"));
    // One start line is logged each time the screen is shown, so later tests read this count as
    // the number of shows: 2 after one return, 3 after two.
    EXPECT_EQ(LogCount("TSMain：開始"), 1);
    EXPECT_TRUE(screen.isShaped());
    EXPECT_TRUE(presenter_.shown.empty());
}

TEST_F(TsMainTest, EnterInEachEntryControlActsLikeNext) {
    Open();
    FillValidEntry();
    const char* const controls[] = {"KaiCdEdt", "JuBanEdt", "SeiEdt", "MeiEdt",  "YearCmb",
                                    "MonthCmb", "DayCmb",   "ManRdo", "WomanRdo"};
    // Each key press must add exactly one confirmation. The loop depends on the scripted outcome
    // being back, which restores the saved, still valid entry before the next control is tried.
    std::size_t expected = 0;
    for (const char* name : controls) {
        auto* control = Find<QWidget>(name);
        QTest::keyClick(control, Qt::Key_Return);
        EXPECT_EQ(flow_.confirmations.size(), ++expected) << name;
        EXPECT_TRUE(screen_->isVisible()) << name;  // back (2) shows it again
    }
    // The keypad's Enter too; another key does nothing.
    QTest::keyClick(Edit("JuBanEdt"), Qt::Key_Enter);
    EXPECT_EQ(flow_.confirmations.size(), ++expected);
    QTest::keyClick(Edit("JuBanEdt"), Qt::Key_Tab);
    EXPECT_EQ(flow_.confirmations.size(), expected);

    // With the entry invalid, Enter shows the same message a click would.
    Type(Edit("KaiCdEdt"), QString());
    // Enter is pressed in the day list, not in the venue code, so the focus check below proves
    // that the failed check moved the focus to the field at fault.
    QTest::keyClick(Combo("DayCmb"), Qt::Key_Return);
    EXPECT_EQ(flow_.confirmations.size(), expected);
    // Exactly one message also shows that the ten accepted presses above raised none.
    ASSERT_EQ(Shown().size(), 1U);
    EXPECT_EQ(Shown()[0], "会場コードを入力してください。");
    EXPECT_EQ(screen_->focusWidget(), Edit("KaiCdEdt"));
}

TEST_F(TsMainTest, CloseAnsweredNoKeepsRunningWithTheEntrySaved) {
    WriteKitFile("system/shiken.ini", "[受験者情報]\n年=1980\n月=3\n日=4\n性別=2\n");
    Open();
    Type(Edit("KaiCdEdt"), QStringLiteral("54321"));
    Type(Edit("SeiEdt"), QString());
    Combo("YearCmb")->setCurrentIndex(-1);
    // The answer has to be scripted before the click, because the question is asked and answered
    // while the click is being handled.
    presenter_ = ScriptedPresenter({kNo});
    QTest::mouseClick(Button("EndBtn"), Qt::LeftButton);

    ASSERT_EQ(Shown().size(), 1U);
    EXPECT_EQ(Shown()[0], kQuitQuestion);
    EXPECT_EQ(presenter_.shown[0].defaultButton, 2);
    EXPECT_TRUE(screen_->isVisible());
    EXPECT_EQ(closedCount_, 0);
    // The entry is stored although the answer was No and the surname is blank, so closing does not
    // wait for a complete entry.
    EXPECT_EQ(Saved("会場コード"), "54321");
    EXPECT_EQ(Saved("姓"), "");
    // Nothing chosen: the earlier year stays; the month and day were chosen.
    EXPECT_EQ(Saved("年"), "1980");
    EXPECT_EQ(Saved("月"), "3");
    EXPECT_EQ(Saved("性別"), "2");

    presenter_ = ScriptedPresenter({kYes});
    QTest::mouseClick(Button("EndBtn"), Qt::LeftButton);
    EXPECT_FALSE(screen_->isVisible());
    EXPECT_EQ(closedCount_, 1);
    // Quitting with Yes closes directly and never passes through the confirmation screen.
    EXPECT_TRUE(flow_.confirmations.empty());
}

TEST_F(TsMainTest, TheWindowSystemsCloseAsksTheQuestionToo) {
    Open();
    presenter_ = ScriptedPresenter({kNo});
    // A QCloseEvent starts out accepted, so the handler must ignore it explicitly for the No
    // answer to keep the window open.
    QCloseEvent close;
    QApplication::sendEvent(screen_.get(), &close);
    EXPECT_FALSE(close.isAccepted());
    QApplication::processEvents();
    ASSERT_EQ(Shown().size(), 1U);
    EXPECT_EQ(Shown()[0], kQuitQuestion);
    EXPECT_TRUE(screen_->isVisible());
    EXPECT_EQ(closedCount_, 0);
}

TEST_F(TsMainTest, BackFromConfirmationShowsTheSavedEntryAgain) {
    Open();
    FillValidEntry();
    Type(Edit("MeiEdt"), Ui(" 太郎 "));
    ClickNext();

    ASSERT_EQ(flow_.confirmations.size(), 1U);
    EXPECT_FALSE(flow_.screenVisibleDuringConfirmation[0]);
    const ConfirmationRequest& request = flow_.confirmations[0];
    // Numbers travel as text: the examinee number keeps its leading zeros, and the day is a bare
    // 28 although the list shows it with its suffix.
    EXPECT_EQ(request.KaiCd, "12345");
    EXPECT_EQ(request.JuBan, "0012");
    EXPECT_EQ(request.Sei, Sjis("山田"));
    EXPECT_EQ(request.Mei, Sjis(" 太郎 "));  // handed on as typed
    EXPECT_EQ(request.Seibetu, Sjis("男"));
    EXPECT_EQ(request.BirthYear, "1990");
    EXPECT_EQ(request.BirthMonth, "2");
    EXPECT_EQ(request.BirthDay, "28");
    EXPECT_EQ(request.CallerWidth, 720);
    EXPECT_EQ(request.CallerHeight, 648);

    EXPECT_TRUE(screen_->isVisible());
    EXPECT_EQ(Edit("MeiEdt")->text(), Ui("太郎"));  // the saved, trimmed form
    EXPECT_EQ(Saved("名"), Sjis("太郎"));
    EXPECT_EQ(LogCount("TSMain：開始"), 2);
    EXPECT_EQ(LogCount("TSMain：次へ"), 1);
    EXPECT_EQ(LogCount("TSMain：提出用ファイル作成"), 0);
    EXPECT_TRUE(flow_.builds.empty());
    EXPECT_EQ(closedCount_, 0);

    // A second return: the lists are built from empty each time.
    Radio("WomanRdo")->setChecked(true);
    ClickNext();
    EXPECT_EQ(flow_.confirmations.back().Seibetu, Sjis("女"));
    // The lists have been filled three times by now, once on opening and once per return, so
    // appending without clearing would leave 36 months here.
    EXPECT_EQ(Combo("MonthCmb")->count(), 12);
    // The value list runs parallel to the combo box items. Both must be emptied and refilled
    // together, or a chosen index would stand for a different value.
    EXPECT_EQ(screen_->monthValues().size(), 12U);
    EXPECT_EQ(Combo("YearCmb")->count(), 71);  // 2010 down to 1940
    EXPECT_EQ(screen_->yearValues().size(), 71U);
    EXPECT_EQ(Combo("YearCmb")->currentText(), Ui("1990 (平成02)年"));
    EXPECT_EQ(Combo("DayCmb")->currentText(), Ui("28日"));
    EXPECT_TRUE(Radio("WomanRdo")->isChecked());
    EXPECT_EQ(LogCount("TSMain：開始"), 3);
}

TEST_F(TsMainTest, EndFromConfirmationEndsWithoutASubmissionFile) {
    Open();
    FillValidEntry();
    flow_.outcome = kConfirmationEnd;
    ClickNext();
    EXPECT_EQ(flow_.confirmations.size(), 1U);
    EXPECT_TRUE(flow_.builds.empty());
    EXPECT_TRUE(flow_.completions.empty());
    EXPECT_FALSE(screen_->isVisible());
    EXPECT_EQ(closedCount_, 1);
    // Still 1, because ending from the confirmation closes the hidden screen without showing it
    // again.
    EXPECT_EQ(LogCount("TSMain：開始"), 1);
    EXPECT_EQ(LogCount("TSMain：提出用ファイル作成"), 0);
}

TEST_F(TsMainTest, ConfirmedBuildsAndShowsTheCompletionScreens) {
    Open();
    FillValidEntry();
    flow_.outcome = kConfirmationBuild;
    flow_.builtName = "20240506.jkp";
    ClickNext();
    ASSERT_EQ(flow_.builds.size(), 1U);
    EXPECT_EQ(flow_.builds[0], (std::pair<Text, Text>{"12345", "0012"}));
    // The completion screen receives the very name that the build returned.
    EXPECT_EQ(flow_.completions, std::vector<Text>{"20240506.jkp"});
    EXPECT_FALSE(screen_->isVisible());
    EXPECT_EQ(closedCount_, 1);
    EXPECT_EQ(LogCount("TSMain：提出用ファイル作成"), 1);
}

// A failed build once went on to "以上で、すべての試験が終了しました。" with no
// file; its message asks the examinee to try again, so the confirmation
// screen comes back, and what the examinee does there decides the rest.
TEST_F(TsMainTest, AFailedBuildReturnsToTheConfirmationScreen) {
    struct Case {
        const char* name;
        std::vector<int> outcomes;  // of the confirmation screen, run by run
        std::vector<Text> completions;
        int closed;
        bool visible;
    };
    const Case cases[] = {
        {"built on the second try",
         {kConfirmationBuild, kConfirmationBuild},
         {"built.jkp"},
         1,
         false},
        {"ended after the failure", {kConfirmationBuild, kConfirmationEnd}, {}, 1, false},
        {"back after the failure", {kConfirmationBuild, kConfirmationBack}, {}, 0, true},
    };
    for (const Case& c : cases) {
        // The loop shares one fixture, so the record and the close counter start afresh for each
        // case; the expected counts are per case.
        flow_ = FlowRecord();
        closedCount_ = 0;
        Open();
        FillValidEntry();
        flow_.outcomes = c.outcomes;
        // The empty name makes the first build a failure. A second build finds no scripted name
        // left and gets the record's default, the built.jkp of the first case.
        flow_.builtNames = {""};
        ClickNext();
        EXPECT_EQ(flow_.confirmations.size(), 2U) << c.name;
        // The registration screen stays hidden between the two confirmations. The bounds-checked
        // access matters because the size check above does not stop the test.
        EXPECT_FALSE(flow_.screenVisibleDuringConfirmation.at(1)) << c.name;
        // The first build always runs; a second one happens only when the second confirmation asks
        // for it.
        EXPECT_EQ(flow_.builds.size(), c.outcomes[1] == kConfirmationBuild ? 2U : 1U) << c.name;
        EXPECT_EQ(flow_.completions, c.completions) << c.name;
        EXPECT_EQ(closedCount_, c.closed) << c.name;
        EXPECT_EQ(screen_->isVisible(), c.visible) << c.name;
    }
}

TEST_F(TsMainTest, ASaveFailureNeverOpensTheConfirmationScreen) {
    Open();
    FillValidEntry();
    // A folder in the file's place cannot be replaced, even by root.
    fs::create_directories(root_ / "system" / "shiken.ini");
    ClickNext();
    EXPECT_TRUE(flow_.confirmations.empty());
    EXPECT_TRUE(screen_->isVisible());
    ASSERT_FALSE(Shown().empty());
    // Searching backwards from position 0 can only match at the very start, so this is a prefix
    // test; the detail after the blank line is left open.
    EXPECT_EQ(Shown()[0].rfind("システム情報の書き込みに失敗しました。\r\n\r\n", 0), 0U)
        << Shown()[0];
    EXPECT_EQ(LogCount("TSMain：E11システム情報の書き込みに失敗しました。"), 1);
    // The second start line comes from the failure path, which shows the screen again.
    EXPECT_EQ(LogCount("TSMain：開始"), 2);
}

TEST_F(TsMainTest, AnErrorInALaterStepStillShowsTheScreenAgain) {
    Open();
    FillValidEntry();
    // The error is thrown while the registration screen is hidden, so catching it is not enough:
    // without showing the screen again the examinee would be left with no window.
    flow_.duringConfirmation = [] { throw Error(Sjis("想定外の失敗")); };
    ClickNext();
    EXPECT_TRUE(screen_->isVisible());
    EXPECT_EQ(closedCount_, 0);
    ASSERT_EQ(Shown().size(), 1U);
    EXPECT_EQ(Shown()[0], "想定外の失敗");
}

TEST_F(TsMainTest, InvalidEntryLogsAndWritesNothing) {
    Open();
    ClickNext();
    // Comparing the whole list proves that checking stops at the first fault, since the other
    // fields have not been filled in either.
    EXPECT_EQ(Shown(), std::vector<std::string>{"会場コードを入力してください。"});
    // The log line and the save both come after the checks, so a refused entry leaves no trace of
    // either.
    EXPECT_EQ(LogCount("TSMain：次へ"), 0);
    EXPECT_FALSE(fs::exists(root_ / "system" / "shiken.ini"));
    EXPECT_TRUE(screen_->isVisible());
}

}  // namespace
}  // namespace teishutsu::tsmain_test
