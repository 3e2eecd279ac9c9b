// The coded message box as Qt shows it, answered from the test.
#include "screens/qt_message_presenter.h"

#include <gtest/gtest.h>

#include <QMessageBox>
#include <QPushButton>

#include "common/coded_message.h"
#include "common/scripted_presenter.h"
#include "screens/qt_text.h"
#include "screens/screen_test_harness.h"

namespace teishutsu {
namespace {

using test::ModalScript;

// Drives ShowCodedMessage through a real QMessageBox and checks both what the box showed and which
// number came back. The call blocks while the box is up, so each of these tests creates its
// ModalScript first; the script's timer runs the step inside that wait, where it copies the box
// into a Seen and answers it. Comparisons follow once the call has returned. The last test swaps
// in ScriptedPresenter, which answers without any box. The suite setup creates the QApplication
// that widgets and timers depend on.
class QtMessagePresenterTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { test::TestApplication(); }
};

// What a step saw of the box, read while it was up.
struct Seen {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
    QString defaultButton;
    bool onTop = false;
    // Starts as AutoText, so a box that was never read cannot pass the PlainText check.
    Qt::TextFormat format = Qt::AutoText;
    bool openAfterEscapeAndClose = false;
};

// Only reads the box; answering it is left to the step. A modal that is not a QMessageBox yields
// the default Seen, so the comparisons fail instead of dereferencing null.
Seen Look(QWidget* modal) {
    Seen seen;
    auto* box = qobject_cast<QMessageBox*>(modal);
    if (box == nullptr) return seen;
    seen.title = box->windowTitle();
    seen.text = box->text();
    seen.icon = box->icon();
    for (QAbstractButton* button : box->buttons()) seen.buttons << button->text();
    // Sorted so that the expected list does not depend on how Qt orders the buttons: いいえ comes
    // before はい because い has the lower code point.
    std::sort(seen.buttons.begin(), seen.buttons.end());
    seen.defaultButton = box->defaultButton() ? box->defaultButton()->text() : QString();
    seen.onTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    seen.format = box->textFormat();
    return seen;
}

const char kEndQuestion[] =
    "Q22受験プログラムを終了します。\r\n本当に終了する場合は「はい」を\r\n"
    "前の画面に戻る場合は「いいえ」を押してください。";

TEST_F(QtMessagePresenterTest, QuestionAnsweredNoReturnsSevenAndCannotBeClosedOtherwise) {
    QtMessagePresenter presenter;
    QWidget owner;
    owner.show();
    Seen seen;
    ModalScript script({[&](QWidget* modal) {
        seen = Look(modal);
        QTest::keyClick(modal, Qt::Key_Escape);
        modal->close();
        // Lets anything queued by Escape and close() take effect before visibility is read;
        // otherwise a box about to close could still count as open.
        QCoreApplication::processEvents();
        seen.openAfterEscapeAndClose = modal->isVisible();
        test::ClickMessageBoxButton(modal, QStringLiteral("いいえ"));
    }});
    const int answer = ShowCodedMessage(presenter, MessageOwner(&owner), Sjis(kEndQuestion));
    // Stops here if no box came up, since the remaining checks would only compare an unfilled
    // Seen.
    ASSERT_TRUE(script.finished());
    EXPECT_EQ(answer, 7);
    EXPECT_EQ(seen.title, QStringLiteral("確認"));
    EXPECT_EQ(seen.icon, QMessageBox::Question);
    EXPECT_EQ(seen.buttons, (QStringList{QStringLiteral("いいえ"), QStringLiteral("はい")}));
    EXPECT_EQ(seen.defaultButton, QStringLiteral("いいえ"));
    EXPECT_TRUE(seen.openAfterEscapeAndClose) << "neither Escape nor closing ends a Q22 box";
    EXPECT_TRUE(seen.onTop);
    // The leading Q22 is not shown, and each CR LF arrives as a single line feed.
    EXPECT_EQ(seen.text,
              QStringLiteral("受験プログラムを終了します。\n本当に終了する場合は「はい」を\n"
                             "前の画面に戻る場合は「いいえ」を押してください。"));
}

TEST_F(QtMessagePresenterTest, QuestionAnsweredYesReturnsSix) {
    QtMessagePresenter presenter;
    ModalScript script(
        {[](QWidget* modal) { test::ClickMessageBoxButton(modal, QStringLiteral("はい")); }});
    EXPECT_EQ(ShowCodedMessage(presenter, nullptr, Sjis(kEndQuestion)), 6);
    // finished() only says that the step was started; the answer 6 above is what proves the button
    // was found and clicked.
    EXPECT_TRUE(script.finished());
}

TEST_F(QtMessagePresenterTest, ErrorWithDetailShowsMessageEmptyLineAndDetailAsPlainText) {
    QtMessagePresenter presenter;
    Seen seen;
    ModalScript script({[&](QWidget* modal) {
        seen = Look(modal);
        QTest::keyClick(modal, Qt::Key_Escape);  // an OK box: Escape is OK
    }});
    const int answer = ShowCodedMessage(presenter, nullptr, Sjis("E11圧縮エラー"),
                                        Sjis("<b>\\実技用\\a.xlsx</b> を読めません"));
    ASSERT_TRUE(script.finished());
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(seen.title, QStringLiteral("エラー"));
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
    EXPECT_EQ(seen.buttons, QStringList{QStringLiteral("OK")});
    EXPECT_EQ(seen.text, QStringLiteral("圧縮エラー\n\n<b>\\実技用\\a.xlsx</b> を読めません"));
    EXPECT_EQ(seen.format, Qt::PlainText) << "a detail is never taken for markup";
}

// Names without a Shift_JIS form reach the box as they are on disk, never as "?".
TEST_F(QtMessagePresenterTest, ADetailWithADisplayFormShowsTheNamesAsOnDisk) {
    QtMessagePresenter presenter;
    Seen seen;
    ModalScript script({[&](QWidget* modal) {
        seen = Look(modal);
        QTest::keyClick(modal, Qt::Key_Escape);
    }});
    // The third argument holds the detail with "?" for unmappable characters, the fourth the same
    // detail in UTF-8. The box must show the fourth, with its CR LF also reduced to a line feed.
    ShowCodedMessage(presenter, nullptr, Sjis("E11圧縮エラー"), Sjis("・caf?.txt\r\n・?.txt"),
                     "・café.txt\r\n・\u301C.txt");
    ASSERT_TRUE(script.finished());
    EXPECT_EQ(seen.text, QStringLiteral("圧縮エラー\n\n・café.txt\n・\u301C.txt"));
}

TEST_F(QtMessagePresenterTest, KindsButtonsAndDefaultsFollowTheThreeCodeCharacters) {
    struct Case {
        const char* coded;
        const char* title;
        QMessageBox::Icon icon;
        int buttonCount;
        const char* defaultButton;
        int escapeAnswer;  // 0: Escape does nothing
    };
    // The second code character gives the button count and the third the default's position. W33
    // has three buttons with the third, キャンセル, preselected; in Q39 the 9 matches no position, so
    // the first, はい, is. The unknown kind X leaves title and icon empty.
    const Case cases[] = {
        {"I11お知らせ", "情報", QMessageBox::Information, 1, "OK", 1},
        {"W33注意", "警告", QMessageBox::Warning, 3, "キャンセル", 2},
        {"X22その他", "", QMessageBox::NoIcon, 2, "いいえ", 0},
        {"Q39既定外", "確認", QMessageBox::Question, 3, "はい", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.coded);
        QtMessagePresenter presenter;
        Seen seen;
        bool stillOpen = false;
        ModalScript script({[&](QWidget* modal) {
            seen = Look(modal);
            QTest::keyClick(modal, Qt::Key_Escape);
            QCoreApplication::processEvents();
            stillOpen = modal->isVisible();
            // A box that ignores Escape needs another way out, or it would stay up until the
            // script's deadline.
            if (stillOpen) test::ClickMessageBoxButton(modal, QStringLiteral("はい"));
        }});
        const int answer = ShowCodedMessage(presenter, nullptr, Sjis(c.coded));
        ASSERT_TRUE(script.finished());
        EXPECT_EQ(seen.title, QString::fromUtf8(c.title));
        EXPECT_EQ(seen.icon, c.icon);
        EXPECT_EQ(seen.buttons.size(), c.buttonCount);
        EXPECT_EQ(seen.defaultButton, QString::fromUtf8(c.defaultButton));
        // An escapeAnswer of 0 means the step had to click はい, hence 6.
        EXPECT_EQ(answer, c.escapeAnswer != 0 ? c.escapeAnswer : 6);
        EXPECT_EQ(stillOpen, c.escapeAnswer == 0);
    }
}

TEST_F(QtMessagePresenterTest, ScriptedPresenterRecordsAndAnswersWithoutShowingAnything) {
    ScriptedPresenter presenter({}, ScriptedPresenter::kDefaultButton);
    // Queues one answer only: the first call uses it up, and the second falls back to the
    // message's default button.
    presenter.QueueAnswer(6);
    EXPECT_EQ(ShowCodedMessage(presenter, nullptr, Sjis(kEndQuestion)), 6);
    EXPECT_EQ(ShowCodedMessage(presenter, nullptr, Sjis(kEndQuestion)), 7) << "the default: No";
    EXPECT_EQ(ShowCodedMessage(presenter, nullptr, Sjis("E11会場コードを入力してください。")), 1);
    EXPECT_EQ(ShowCodedMessage(presenter, nullptr, Sjis("E41status bar")), 0);
    // Four calls but three records: the E41 message returns 0 and is not recorded, so index 2 is
    // the E11 one.
    ASSERT_EQ(presenter.shown.size(), 3U);
    EXPECT_EQ(QStringFromText(presenter.shown[2].caption), QStringLiteral("エラー"));
    EXPECT_EQ(MessageBoxText(presenter.shown[2]), QStringLiteral("会場コードを入力してください。"));
}

}  // namespace
}  // namespace teishutsu
