// What only a real X server shows, without a window manager: the rounded
// shape lets the window behind show at the corners, also after the screen
// grew; a drag on the header moves the window by hand, since nothing runs
// the window system's own move.
#include <gtest/gtest.h>

#include "screens/band_screen.h"
#include "screens/header_drag.h"
#include "screens/rounded_region.h"
#include "screens/screen_test_harness.h"

namespace teishutsu {
namespace {

auto* const kXcb = static_cast<test::XcbEnvironment*>(
    ::testing::AddGlobalTestEnvironment(new test::XcbEnvironment(/*windowManager=*/false)));

// A plain window of one colour, the "window behind".
std::unique_ptr<QWidget> ColourWindow(QColor colour, QRect geometry) {
    auto window = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint);
    QPalette palette;
    palette.setColor(QPalette::Window, colour);
    window->setPalette(palette);
    window->setAutoFillBackground(true);
    window->setGeometry(geometry);
    window->show();
    return window;
}

constexpr QRgb kBehind = 0xFFC00000;

bool ShownAndShaped(test::BandScreen& screen) {
    return QTest::qWaitForWindowExposed(&screen) &&
           test::WaitFor([&] { return screen.isShaped(); }) && (test::ProcessEventsFor(300), true);
}

TEST(KitScreenXvfbTest, CornersShowTheWindowBehindAlsoAfterTheScreenGrew) {
    if (!kXcb->available()) GTEST_SKIP() << kXcb->why();
    const auto behind = ColourWindow(QColor::fromRgb(kBehind), QRect(100, 100, 800, 700));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(behind.get()));
    test::TempKit kit;
    test::BandScreen screen(kit.folder());
    screen.move(200, 200);
    screen.show();
    ASSERT_TRUE(ShownAndShaped(screen));
    const QRect frame = screen.geometry();
    ASSERT_EQ(frame, QRect(200, 200, 444, 209));

    auto corners = [](QRect r) {
        return std::vector<QPoint>{r.topLeft(),
                                   r.topRight(),
                                   r.bottomLeft(),
                                   r.bottomRight(),
                                   r.topLeft() + QPoint(3, 1),
                                   r.bottomRight() - QPoint(1, 3)};
    };
    for (QPoint corner : corners(frame)) {
        EXPECT_EQ(test::Hex(test::ScreenPixel(corner)), test::Hex(kBehind))
            << corner.x() << "," << corner.y();
    }
    EXPECT_EQ(test::Hex(test::ScreenPixel(QPoint(frame.center().x(), frame.top()))), "#006400")
        << "the header's outline, inside the shape";
    EXPECT_NE(test::ScreenPixel(frame.topLeft() + QPoint(12, 12)), kBehind);

    // Grown the way the confirmation screen grows after a survey.
    screen.resize(444, 330);
    test::ProcessEventsFor(300);
    const QRect grown = screen.geometry();
    ASSERT_EQ(grown.height(), 330);
    for (QPoint corner : corners(grown)) {
        EXPECT_EQ(test::Hex(test::ScreenPixel(corner)), test::Hex(kBehind))
            << corner.x() << "," << corner.y();
    }
    EXPECT_NE(test::ScreenPixel(QPoint(grown.center().x(), grown.bottom())), kBehind)
        << "the new bottom edge is the screen's";
}

TEST(KitScreenXvfbTest, HeaderDragMovesTheWindowByHandWhenNoWindowManagerRuns) {
    if (!kXcb->available()) GTEST_SKIP() << kXcb->why();
    test::TempKit kit;
    test::BandScreen screen(kit.folder());
    screen.move(200, 200);
    screen.show();
    ASSERT_TRUE(ShownAndShaped(screen));
    const QPoint start = screen.pos();
    const QPoint title = screen.titleLbl->mapToGlobal(QPoint(10, 8));
    // The right button, as a press of any button on the header drags.
    ASSERT_TRUE(
        kXcb->Run(QStringLiteral("xdotool"),
                  test::XdotoolDrag(3, QStringLiteral("0.2"),
                                    {title, title + QPoint(20, 10), title + QPoint(60, 35)})))
        << "xdotool";
    test::ProcessEventsFor(300);
    EXPECT_EQ(screen.pos(), start + QPoint(60, 35));
    EXPECT_FALSE(screen.headerDrag().isMovingByHand()) << "the release ended it";
}

}  // namespace
}  // namespace teishutsu
