// With a window manager (openbox) on a private X server: a screen kept on
// top stays above a window opened after it, a screen not kept on top does
// not, and a drag on the header is run by the window manager's own move.
#include <gtest/gtest.h>

#include "screens/band_screen.h"
#include "screens/header_drag.h"
#include "screens/screen_test_harness.h"

namespace teishutsu {
namespace {

// The pointer is built during static initialisation, before any test starts, because GoogleTest
// sets global environments up ahead of the first test. GoogleTest owns the object and deletes it,
// so nothing here may.
auto* const kXcb = static_cast<test::XcbEnvironment*>(
    ::testing::AddGlobalTestEnvironment(new test::XcbEnvironment(/*windowManager=*/true)));

TEST(StackingXvfbTest, KeptOnTopStaysAboveALaterWindowAndOtherScreensDoNot) {
    if (!kXcb->available()) GTEST_SKIP() << kXcb->why();
    // The pass with false is the control: it shows that raising the later window really covers the
    // screen, so the pass with true cannot succeed merely because the raise had no effect.
    for (bool keptOnTop : {true, false}) {
        SCOPED_TRACE(keptOnTop ? "kept on top" : "not kept on top");
        test::TempKit kit;
        test::BandScreen screen(kit.folder());
        screen.setKeptOnTop(keptOnTop);
        screen.move(300, 300);
        screen.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
        test::ProcessEventsFor(300);

        QWidget later;
        QPalette palette;
        palette.setColor(QPalette::Window, QColor(0x00, 0xA0, 0x30));
        later.setPalette(palette);
        later.setAutoFillBackground(true);
        later.setWindowFlag(Qt::FramelessWindowHint);
        // The same 40 on all four sides moves the rectangle without resizing it, so the later
        // window covers the screen's centre, the point sampled below.
        later.setGeometry(screen.geometry().adjusted(40, 40, 40, 40));
        later.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&later));
        later.raise();
        later.activateWindow();
        test::ProcessEventsFor(500);

        const QPoint overlap = screen.geometry().center();
        const bool laterOnTop = test::ScreenPixel(overlap) == 0xFF00A030;
        EXPECT_EQ(laterOnTop, !keptOnTop);
    }
}

TEST(StackingXvfbTest, HeaderDragIsTheWindowManagersMove) {
    if (!kXcb->available()) GTEST_SKIP() << kXcb->why();
    test::TempKit kit;
    test::BandScreen screen(kit.folder());
    screen.move(200, 200);
    screen.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
    test::ProcessEventsFor(300);
    const QPoint start = screen.pos();
    const QPoint title = screen.titleLbl->mapToGlobal(QPoint(10, 8));
    // Starts as true so that the test also fails when the press never reaches the header and the
    // lambda below does not run.
    bool byHand = true;
    QObject::connect(&screen.headerDrag(), &HeaderDrag::MouseDown, &screen, [&] {
        // The zero timer puts the reading off until the event loop turns again, when the handling
        // of the press is over and it is settled who moves the window.
        QTimer::singleShot(0, &screen, [&] { byHand = screen.headerDrag().isMovingByHand(); });
    });
    ASSERT_TRUE(
        kXcb->Run(QStringLiteral("xdotool"),
                  test::XdotoolDrag(1, QStringLiteral("0.3"),
                                    {title, title + QPoint(20, 10), title + QPoint(60, 35)})))
        << "xdotool";
    ASSERT_TRUE(test::WaitFor([&] { return screen.pos() != start; }, 2000));
    // The wait above ends at the first change of position, perhaps the halfway step of 20, 10.
    // This pause lets the window reach the final 60, 35 measured below.
    test::ProcessEventsFor(300);
    EXPECT_FALSE(byHand) << "the window manager accepted the move";
    EXPECT_NEAR(screen.pos().x() - start.x(), 60, 2);
    EXPECT_NEAR(screen.pos().y() - start.y(), 35, 2);
}

}  // namespace
}  // namespace teishutsu
