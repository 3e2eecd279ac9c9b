// The registration screen on a real X server with openbox, where the window
// manager, not Qt, has the last word on where a window is: each drop-down
// opens right under its box, the year list scrolls instead of filling the
// screen, and a drag on the header moves the window by what the mouse moved.
#include <QAbstractItemView>
#include <QLabel>
#include <QScrollBar>

#include "screens/tsmain_fixture.h"

namespace teishutsu::tsmain_test {
namespace {

auto* const kXcb = static_cast<test::XcbEnvironment*>(
    ::testing::AddGlobalTestEnvironment(new test::XcbEnvironment(/*windowManager=*/true)));

class TsMainXvfbTest : public TsMainTest {
  protected:
    void SetUp() override {
        if (!kXcb->available()) GTEST_SKIP() << kXcb->why();
        TsMainTest::SetUp();
    }

    // Opens the screen and waits until the window manager has placed it.
    TfrmTSMain& OpenOnScreen() {
        TfrmTSMain& screen = Open();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&screen));
        test::ProcessEventsFor(300);
        return screen;
    }

    static QRect OnServer(QWidget* widget) { return kXcb->OnServer(widget); }

    // Opens the list of `box` with a real click and checks that it drops
    // down from the box's lower edge and shows at most the visible rows.
    void ExpectListOpensUnder(QComboBox* box) const {
        const QRect boxOnServer = OnServer(box);
        ASSERT_TRUE(Click(boxOnServer.center())) << "xdotool";
        QWidget* popup = box->view()->window();
        ASSERT_TRUE(test::WaitFor([&] { return popup->isVisible(); }));
        test::ProcessEventsFor(200);
        const QRect list = OnServer(popup);
        EXPECT_EQ(list.left(), boxOnServer.left());
        EXPECT_NEAR(list.top(), boxOnServer.bottom(), 2);

        const int rows = box->view()->viewport()->height() / box->view()->sizeHintForRow(0);
        EXPECT_LE(rows, TfrmTSMain::kChoiceListVisibleItems);
        EXPECT_EQ(box->view()->verticalScrollBar()->isVisible(),
                  box->count() > TfrmTSMain::kChoiceListVisibleItems);
        box->hidePopup();
        EXPECT_TRUE(test::WaitFor([&] { return !popup->isVisible(); }));
    }

    bool Click(QPoint at, int button = 1) const {
        return kXcb->Run(
            QStringLiteral("xdotool"),
            {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
             QStringLiteral("click"), QString::number(button)});
    }
};

// A fault once seen in about half of the program's starts: a screen moved
// while its window was being mapped kept a stale origin, and its lists
// opened where the box would be if the window sat at (0, 0).
TEST_F(TsMainXvfbTest, EachListOpensUnderItsBoxOnEveryFreshScreen) {
    for (int round = 1; round <= 5; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        TfrmTSMain& screen = OpenOnScreen();
        Choose(Combo("YearCmb"), Ui("1990 (平成02)年"));
        Choose(Combo("MonthCmb"), Ui("02月"));
        for (const char* name : {"YearCmb", "MonthCmb", "DayCmb"}) {
            SCOPED_TRACE(name);
            ExpectListOpensUnder(Combo(name));
        }
        EXPECT_GT(Combo("YearCmb")->count(), TfrmTSMain::kChoiceListVisibleItems);
        screen.hide();
        screen_.reset();
        test::ProcessEventsFor(100);
    }
}

// A right-button drag once threw the window: +40,+20 ended at +192,+80,
// since the window manager's move waited for a left-button release and went
// on following the mouse.
TEST_F(TsMainXvfbTest, ARightButtonDragOnTheHeaderEndsWhereTheMouseLetGo) {
    TfrmTSMain& screen = OpenOnScreen();
    const QRect start = OnServer(&screen);
    const QPoint title = OnServer(Find<QLabel>("TitleLbl")).topLeft() + QPoint(10, 8);
    ASSERT_TRUE(
        kXcb->Run(QStringLiteral("xdotool"),
                  test::XdotoolDrag(3, QStringLiteral("0.3"),
                                    {title, title + QPoint(20, 10), title + QPoint(40, 20)})))
        << "xdotool";
    // The mouse goes on without a button held: the window stays.
    ASSERT_TRUE(kXcb->Run(
        QStringLiteral("xdotool"),
        {QStringLiteral("mousemove"), QString::number(title.x() + 200),
         QString::number(title.y() + 150), QStringLiteral("sleep"), QStringLiteral("0.3")}));
    test::ProcessEventsFor(300);
    EXPECT_EQ(OnServer(&screen).topLeft() - start.topLeft(), QPoint(40, 20));
    EXPECT_EQ(screen.pos(), OnServer(&screen).topLeft()) << "Qt knows where the window is";

    ExpectListOpensUnder(Combo("YearCmb"));
}

}  // namespace
}  // namespace teishutsu::tsmain_test
