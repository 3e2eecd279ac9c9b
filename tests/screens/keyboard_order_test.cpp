// Every screen without a mouse: where the focus is when it opens, and the
// controls Tab visits from there, in reading order, until it comes round.
#include <QMessageBox>
#include <string>
#include <vector>

#include "common/coded_message.h"
#include "screens/jpst0010.h"
#include "screens/qt_message_presenter.h"
#include "screens/tsif0060.h"
#include "screens/tsif0070.h"
#include "screens/tsif0080.h"
#include "tests/screens/tsif0050_fixture.h"
#include "tests/screens/tsmain_fixture.h"

namespace teishutsu {
namespace {

std::string NameOf(const QWidget* widget) {
    if (widget == nullptr) return "(none)";
    const QString name = widget->objectName();
    return name.isEmpty() ? std::string(widget->metaObject()->className()) : name.toStdString();
}

// Brings `window` to the front and returns the focus it opened with and
// every control Tab reaches after it, until Tab is back at the first.
std::vector<std::string> TabChain(QWidget& window) {
    window.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    std::vector<std::string> chain;
    QWidget* const first = QApplication::focusWidget();
    chain.push_back(NameOf(first));
    if (first == nullptr) return chain;
    for (int step = 0; step < 40; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* const now = QApplication::focusWidget();
        if (now == first) return chain;
        chain.push_back(NameOf(now));
    }
    ADD_FAILURE() << "Tab never came back to " << chain.front();
    return chain;
}

using Chain = std::vector<std::string>;

}  // namespace

namespace tsmain_test {
namespace {

// The design's order: the entry from the venue code, then 次へ and 閉じる.
TEST_F(TsMainTest, RegistrationTabOrderIsTheDesigns) {
    TfrmTSMain& screen = Open();
    EXPECT_EQ(TabChain(screen), (Chain{"KaiCdEdt", "JuBanEdt", "SeiEdt", "MeiEdt", "YearCmb",
                                       "MonthCmb", "DayCmb", "ManRdo", "NextBtn", "EndBtn"}));
}

}  // namespace
}  // namespace tsmain_test

namespace tsif0050_test {
namespace {

struct ConfirmationChainCase {
    const char* name;
    std::vector<PartSpec> parts;
    Chain chain;
};

// The focus opened on 閉じる, and Tab reached 提出用ファイル作成 before the
// boxes that must be ticked first; the help link was out of reach.
TEST_F(ConfirmationTest, ConfirmationTabOrderFollowsTheReading) {
    const ConfirmationChainCase cases[] = {
        {"check boxes",
         {Knowledge(), Practical("3")},
         {"Check1Chk", "Check2Chk", "Check2Lbl", "Check3Chk", "Kakunin2Btn", "BackBtn", "NextBtn",
          "EndBtn"}},
        {"check boxes without a knowledge part (the first box is ticked and hidden)",
         {Practical("3")},
         {"Check2Chk", "Check2Lbl", "Check3Chk", "Kakunin2Btn", "BackBtn", "NextBtn", "EndBtn"}},
        {"plain", {Knowledge(), Practical()}, {"KakuninBtn", "BackBtn", "NextBtn", "EndBtn"}},
        {"no problem display",
         {Practical("1", "1")},
         {"KakuninBtn", "BackBtn", "NextBtn", "EndBtn"}},
    };
    for (const ConfirmationChainCase& c : cases) {
        SCOPED_TRACE(c.name);
        WriteExam(c.parts);
        EXPECT_EQ(TabChain(Open()), c.chain);
        screen_.reset();
    }
}

TEST_F(ConfirmationTest, TheHelpLinkOpensWithEnterOrSpace) {
    WriteExam({Practical("3")});
    TfrmTSIF0050& screen = Open();
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        SCOPED_TRACE(key);
        screen.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&screen));
        Label("Check2Lbl")->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), Label("Check2Lbl"));
        test::ModalScript script({test::CloseWith(1)});
        QTest::keyClick(Label("Check2Lbl"), key);
        EXPECT_TRUE(script.finished());
        ASSERT_EQ(script.seen().size(), 1U);
        EXPECT_EQ(script.seen()[0], QStringLiteral("teishutsu::TfrmTSIF0070"));
    }
    // The screen reader's press does the same.
    QAccessibleInterface* const link = QAccessible::queryAccessibleInterface(Label("Check2Lbl"));
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->role(), QAccessible::Link);
    EXPECT_EQ(link->text(QAccessible::Name), Label("Check2Lbl")->text());
    test::ModalScript script({test::CloseWith(1)});
    link->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(script.finished());
}

// The dialogs over the confirmation screen and the result screen.
TEST_F(ConfirmationTest, DialogTabOrders) {
    const ScreenServices services = Services().screen;
    const struct {
        const char* name;
        std::function<std::unique_ptr<QWidget>()> make;
        Chain chain;
    } cases[] = {
        {"TfrmTSIF0060",
         [&] {
             auto dialog = std::make_unique<TfrmTSIF0060>(services);
             dialog->PartNumber = "1";
             return std::unique_ptr<QWidget>(std::move(dialog));
         },
         {"plButton1", "BackBtn"}},
        {"TfrmTSIF0070", [&] { return std::make_unique<TfrmTSIF0070>(services); }, {"OkBtn"}},
        {"TfrmTSIF0080", [&] { return std::make_unique<TfrmTSIF0080>(services); }, {"OkBtn"}},
        {"TfrmJPST0010", [&] { return std::make_unique<TfrmJPST0010>(services); }, {"EndBtn"}},
        // Qt's own boxes: the preselected button first, as the coded
        // message's default says (No for a Q22 question).
        {"E11 box",
         [] {
             return std::unique_ptr<QWidget>(
                 BuildMessageBox(nullptr, *ParseCodedMessage(Sjis("E11間違いです。"), {})));
         },
         {"OK"}},
        {"Q22 box",
         [] {
             return std::unique_ptr<QWidget>(
                 BuildMessageBox(nullptr, *ParseCodedMessage(Sjis("Q22続けますか？"), {})));
         },
         {"いいえ", "はい"}},
    };
    WriteExam({Knowledge(false)});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QWidget> window = c.make();
        window->show();
        Chain chain = TabChain(*window);
        // Qt's buttons have no object names: name them by their captions.
        if (auto* box = qobject_cast<QMessageBox*>(window.get())) {
            chain.clear();
            QWidget* const first = QApplication::focusWidget();
            QWidget* now = first;
            do {
                const auto* button = qobject_cast<QAbstractButton*>(now);
                chain.push_back(button != nullptr ? button->text().toStdString() : NameOf(now));
                QTest::keyClick(now, Qt::Key_Tab);
                now = QApplication::focusWidget();
            } while (now != first && chain.size() < 10);
            (void)box;
        }
        EXPECT_EQ(chain, c.chain);
        window->hide();
    }
}

}  // namespace
}  // namespace tsif0050_test
}  // namespace teishutsu
