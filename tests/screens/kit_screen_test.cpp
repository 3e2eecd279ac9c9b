// The common look and the screen base, offscreen: the textured bands read
// back from pixels, WM_AFTER_SHOW and the rounded shape, the header drag, the
// modal result and the band layout. What only a real X server shows (the
// shape on screen, stacking) is in kit_screen_xvfb_test.cpp.
#include "screens/kit_screen.h"

#include <gtest/gtest.h>

#include <QMessageBox>
#include <QMouseEvent>

#include "screens/app_fonts.h"
#include "screens/backdrop.h"
#include "screens/band_screen.h"
#include "screens/header_drag.h"
#include "screens/jpeg_image.h"
#include "screens/kit_widgets.h"
#include "screens/qt_text.h"
#include "screens/rounded_region.h"
#include "screens/screen_test_harness.h"

namespace teishutsu {
namespace {

using test::Hex;

// SetUpTestSuite runs once, before the first test of the suite, because Qt needs its application
// object before any widget or pixmap is made.
class KitScreenTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { test::TestApplication(); }
};

// A texture with no period shorter than its size, so that a wrong shift
// cannot match by chance.
QImage Texture(int width, int height) {
    // Red steps by 7 per column and 3 per row, and blue by 1 per column: pixel (0,0) is (0, 0, 40)
    // and pixel (1,0) is (7, 1, 41). Columns therefore differ from each other in blue and rows in
    // red at the small sizes used here.
    QImage texture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            texture.setPixel(x, y, qRgb((x * 7 + y * 3) % 256, (x * x + 5 * y) % 256, 40 + x));
        }
    }
    return texture;
}

// C++ keeps the sign of the left operand in %, so a pixel left of the shift needs the second step:
// Wrap(-9, 37) goes -9, then 28, then 28. The size must be positive.
int Wrap(int value, int size) {
    return ((value % size) + size) % size;
}

bool IsOutline(const QImage& image, int x, int y) {
    return x == 0 || y == 0 || x == image.width() - 1 || y == image.height() - 1;
}

// Every pixel inside the outline shows the texture tiled from x = 10.
::testing::AssertionResult TiledFrom(const QImage& band, const QImage& texture, int shiftX) {
    // The loops leave out the one-pixel border, which holds the outline colour and would never
    // match the texture.
    for (int y = 1; y < band.height() - 1; ++y) {
        for (int x = 1; x < band.width() - 1; ++x) {
            // Only x is shifted. With a shift of 10 and a texture 37 wide, band column 10 shows
            // texture column 0 and column 9 shows column 36, while band row 1 shows texture row 1.
            const QRgb expected =
                texture.pixel(Wrap(x - shiftX, texture.width()), Wrap(y, texture.height()));
            // The alpha byte is compared too, so a pixel of the right colour that is not fully
            // opaque fails.
            if (band.pixel(x, y) != (expected | 0xFF000000u)) {
                return ::testing::AssertionFailure()
                       << "at " << x << "," << y << ": " << Hex(band.pixel(x, y)) << " not "
                       << Hex(expected);
            }
        }
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult OutlinedOnly(const QImage& band) {
    for (int y = 0; y < band.height(); ++y) {
        for (int x = 0; x < band.width(); ++x) {
            // Inside the border the expected value is 0, fully transparent, so whatever lies
            // behind the picture shows through. Callers convert to ARGB32 first, so that the
            // comparison is on plain, not premultiplied, values.
            const QRgb expected = IsOutline(band, x, y) ? kBackdropOutline : 0u;
            if (band.pixel(x, y) != expected) {
                return ::testing::AssertionFailure()
                       << "at " << x << "," << y << ": " << Hex(band.pixel(x, y));
            }
        }
    }
    return ::testing::AssertionSuccess();
}

bool AnyMessageBox() {
    // A message box with a parent is still a window of its own and so is in this list. The list
    // also holds hidden widgets, hence the visibility check.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMessageBox*>(widget) && widget->isVisible()) return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Backdrop

TEST_F(KitScreenTest, BackdropTilesThePictureTenPixelsRightAndOutlinesItInDarkGreen) {
    // The band is larger than three tiles across and two down (120 against 37, 57 against 23), so
    // the seams between tiles are checked in both directions.
    const QImage texture = Texture(37, 23);
    const QImage band =
        RenderBackdrop(QSize(120, 57), texture).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(band.size(), QSize(120, 57));
    EXPECT_TRUE(TiledFrom(band, texture, 10));
    // This also proves that the helper can fail: a comparison that accepted any shift would make
    // the check above worthless.
    EXPECT_FALSE(TiledFrom(band, texture, 0)) << "differs from an unshifted tiling";
    // One point on each of the four edges, and two opposite corners.
    for (QPoint p : {QPoint(0, 0), QPoint(60, 0), QPoint(119, 30), QPoint(60, 56), QPoint(0, 30),
                     QPoint(119, 56)}) {
        EXPECT_EQ(Hex(band.pixel(p)), "#006400") << p.x() << "," << p.y();
        EXPECT_EQ(qAlpha(band.pixel(p)), 255);
    }
}

TEST_F(KitScreenTest, PaintBackdropDecodesTheKitPictureAndKeepsTheBitmap) {
    test::TempKit kit;
    ASSERT_TRUE(kit.isValid());
    const Text path =
        kit.WriteJpeg(QStringLiteral("system/Image/bg_main_top.jpg"), Texture(41, 30));
    // JPEG is lossy, so the painted band is compared with the decoded file and not with the
    // texture that was written.
    const QImage decoded = LoadJpegFile(path);
    ASSERT_FALSE(decoded.isNull());

    QWidget band;
    band.resize(200, 70);
    // The label starts at 190 in a panel 200 wide, so only ten of its columns lie inside. The
    // pixmap must still cover the label's whole 536 by 122, not just the visible part.
    QLabel* picture = AddPicture(&band, QStringLiteral("TRImg"), QRect(190, 0, 536, 122));
    PaintBackdrop(*picture, path);
    const QImage painted = picture->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(painted.size(), QSize(536, 122));
    EXPECT_TRUE(TiledFrom(painted, decoded, 10));
    EXPECT_EQ(Hex(painted.pixel(0, 0)), "#006400");
    EXPECT_EQ(Hex(painted.pixel(535, 121)), "#006400");

    // The picture stays when the file goes: the control is not painted
    // from the file again.
    QFile::remove(kit.nativePath(QStringLiteral("system/Image/bg_main_top.jpg")));
    // The resize gives the label a reason to render again. An unchanged 536 by 122 pixmap shows
    // that it did not.
    picture->resize(600, 122);
    EXPECT_EQ(picture->pixmap().toImage().convertToFormat(QImage::Format_ARGB32), painted);
}

TEST_F(KitScreenTest, MissingOrUndecodablePictureLeavesOnlyTheOutlineAndNoMessage) {
    test::TempKit kit;
    const Text missing = kit.KitPath(QStringLiteral("system/Image/bg_main_top.jpg"));
    const Text broken = kit.WriteBytes(QStringLiteral("system/Image/bg_main_bottom.jpg"),
                                       QByteArray("\xFF\xD8\xFF\xE0 not a picture"));
    const Text empty = kit.WriteBytes(QStringLiteral("system/Image/bg.jpg"), QByteArray());
    // Three ways to fail, one result: no file at all, bytes that do not decode, and a file of
    // length zero.
    for (const Text& path : {missing, broken, empty}) {
        QLabel picture;
        picture.resize(40, 12);
        PaintBackdrop(picture, path);
        EXPECT_TRUE(
            OutlinedOnly(picture.pixmap().toImage().convertToFormat(QImage::Format_ARGB32)));
        EXPECT_FALSE(AnyMessageBox());
    }
}

// ---------------------------------------------------------------------------
// The screen base

using test::BandScreen;

// The order matters here: the shape comes from a posted event, so straight after show() it may
// still be missing and the test has to run the event loop until isShaped(). Later resizes are
// checked at once, without waiting, so the mask must follow within the resize itself.
TEST_F(KitScreenTest, ShapeIsAppliedAfterTheShowAndFollowsTheWindowSize) {
    test::TempKit kit;
    BandScreen screen(kit.folder());
    screen.show();
    EXPECT_EQ(screen.shows, 1);
    EXPECT_FALSE(screen.shapedWhenPosted) << "posted, not handled during the show step";
    ASSERT_TRUE(test::WaitFor([&] { return screen.isShaped(); }));
    EXPECT_EQ(screen.mask(), ScreenShape(QSize(444, 209)));

    const QImage shown = test::GrabShaped(screen);
    for (QPoint corner : {QPoint(0, 0), QPoint(443, 0), QPoint(0, 208), QPoint(443, 208)}) {
        EXPECT_EQ(qAlpha(shown.pixel(corner)), 0) << corner.x() << "," << corner.y();
    }
    EXPECT_EQ(qAlpha(shown.pixel(222, 0)), 255);

    // A screen that grows keeps its shape at the new size, and its bands in
    // place: the footer at the bottom, the body in between.
    screen.resize(444, 300);
    EXPECT_EQ(screen.mask(), ScreenShape(QSize(444, 300)));
    // The footer keeps its height of 54 and starts at 300 - 54 = 246. The body fills what is left
    // below the 57 pixel header: 246 - 57 = 189.
    EXPECT_EQ(screen.footer->geometry(), QRect(0, 246, 444, 54));
    EXPECT_EQ(screen.body->geometry(), QRect(0, 57, 444, 189));
    screen.resize(500, 300);
    // The picture covers columns -1 to 500 while the window has 0 to 499, so the left and right
    // lines of its outline fall just outside the window.
    EXPECT_EQ(screen.trImg->geometry(), QRect(-1, 0, 502, 122)) << "follows the right edge";

    // Shown again: painted and shaped again.
    screen.hide();
    screen.show();
    EXPECT_EQ(screen.shows, 2);
}

TEST_F(KitScreenTest, ScreenShapeCutsTheCornersByATwentyPixelEllipse) {
    // The 20 is the ellipse's full width, so the radius is 10. The centre of row 0 lies 9.5 above
    // the ellipse's centre, where the half width is about 3.1; the edge is then near 6.9, which
    // leaves pixel 6 out and takes pixel 7 in.
    const QRegion shape = ScreenShape(QSize(720, 648));
    // Row 0 reaches the ellipse's edge 7 pixels in, row 7 the outer column.
    EXPECT_FALSE(shape.contains(QPoint(6, 0)));
    EXPECT_TRUE(shape.contains(QPoint(7, 0)));
    EXPECT_FALSE(shape.contains(QPoint(0, 6)));
    EXPECT_TRUE(shape.contains(QPoint(0, 7)));
    // The other corners mirror the first: 719 - 7 = 712 is the last column inside on row 0, and
    // 647 - 7 = 640 the last row inside on the right edge.
    EXPECT_FALSE(shape.contains(QPoint(713, 0)));
    EXPECT_TRUE(shape.contains(QPoint(712, 0)));
    EXPECT_FALSE(shape.contains(QPoint(719, 647)));
    EXPECT_TRUE(shape.contains(QPoint(719, 640)));
    EXPECT_TRUE(shape.contains(QPoint(1, 3)) == shape.contains(QPoint(718, 644)));
    EXPECT_EQ(shape.boundingRect(), QRect(0, 0, 720, 648));
    EXPECT_TRUE(ScreenShape(QSize(0, 10)).isEmpty());
}

TEST_F(KitScreenTest, HeaderBandWithoutItsPictureIsOutlinedAndTheScreenOpens) {
    test::TempKit kit;  // no pictures at all
    BandScreen screen(kit.folder());
    screen.show();
    ASSERT_TRUE(test::WaitFor([&] { return screen.isShaped(); }));
    EXPECT_TRUE(
        OutlinedOnly(screen.trImg->pixmap().toImage().convertToFormat(QImage::Format_ARGB32)));
    EXPECT_FALSE(AnyMessageBox());
    // The header shows its panel where the texture would be.
    const QImage shown = test::Grab(screen);
    // The picture is transparent inside its outline, so the white here is the panel behind it,
    // while row 0 still shows the outline.
    EXPECT_EQ(Hex(shown.pixel(100, 40)), "#FFFFFF");
    EXPECT_EQ(Hex(shown.pixel(100, 0)), "#006400");
}

TEST_F(KitScreenTest, AnyMouseButtonOnTheHeaderDragsTheWindow) {
    test::TempKit kit;
    BandScreen screen(kit.folder());
    screen.move(100, 100);
    screen.show();
    int downs = 0;
    QObject::connect(&screen.headerDrag(), &HeaderDrag::MouseDown,
                     [&](QWidget*, QMouseEvent*) { ++downs; });
    struct Case {
        QWidget* control;
        Qt::MouseButton button;
    };
    for (const Case& c :
         {Case{screen.titleLbl, Qt::RightButton}, Case{screen.trImg, Qt::LeftButton},
          Case{screen.titleLbl, Qt::MiddleButton}}) {
        // Read again for each case, since the window stays where the previous drag left it.
        const QPoint start = screen.pos();
        const QPoint at(5, 5);
        // The mouse's screen positions, fixed while the window moves under it.
        const QPoint origin = c.control->mapToGlobal(QPoint(0, 0));
        auto send = [&](QEvent::Type type, QPoint local, Qt::MouseButton button,
                        Qt::MouseButtons held) {
            // The global position is built from the fixed origin. Mapping through the control at
            // each event would add the window's own movement to the mouse's.
            QMouseEvent event(type, local, origin + local, button, held, Qt::NoModifier);
            QApplication::sendEvent(c.control, &event);
        };
        send(QEvent::MouseButtonPress, at, c.button, c.button);
        EXPECT_TRUE(screen.headerDrag().isMovingByHand()) << "no window system move offscreen";
        send(QEvent::MouseMove, at + QPoint(30, 20), Qt::NoButton, c.button);
        EXPECT_EQ(screen.pos(), start + QPoint(30, 20));
        // Offsets count from the press, not from the last move: the window must end at start +
        // (-12, 40), not at start + (18, 60).
        send(QEvent::MouseMove, at + QPoint(-12, 40), Qt::NoButton, c.button);
        EXPECT_EQ(screen.pos(), start + QPoint(-12, 40));
        send(QEvent::MouseButtonRelease, at + QPoint(-12, 40), c.button, Qt::NoButton);
        EXPECT_FALSE(screen.headerDrag().isMovingByHand());
        const QPoint after = screen.pos();
        send(QEvent::MouseMove, at + QPoint(50, 50), Qt::NoButton, Qt::NoButton);
        EXPECT_EQ(screen.pos(), after) << "the release ends the move";
    }
    // One per press; the moves and releases add nothing to the count.
    EXPECT_EQ(downs, 3);
}

TEST_F(KitScreenTest, ModalResultEndsTheRunAfterTheCurrentEventAndWaitsForNestedBoxes) {
    test::TempKit kit;
    BandScreen screen(kit.folder());
    bool visibleWhileBoxUp = false;
    int resultWhileBoxUp = 0;
    // The script's step runs while the message box is up, which is the only moment to see that the
    // screen is still visible with its result already set.
    test::ModalScript script({[&](QWidget* box) {
        visibleWhileBoxUp = screen.isVisible();
        resultWhileBoxUp = screen.modalResult();
        test::ClickMessageBoxButton(box, QStringLiteral("OK"));
    }});
    // The timer is set before exec() because exec() blocks; it fires inside the screen's own event
    // loop.
    QTimer::singleShot(0, &screen, [&] {
        screen.setModalResult(6);
        QMessageBox box(QMessageBox::Information, QStringLiteral("t"), QStringLiteral("m"),
                        QMessageBox::Ok, &screen);
        box.exec();
    });
    EXPECT_EQ(screen.exec(), 6);
    EXPECT_TRUE(script.finished());
    EXPECT_TRUE(visibleWhileBoxUp) << "a box opened after the result was set keeps the screen";
    EXPECT_EQ(resultWhileBoxUp, 6);

    // The next run starts from 0; closing it by the window system gives 2.
    QTimer::singleShot(0, &screen, [&] { screen.close(); });
    EXPECT_EQ(screen.exec(), 2);
    EXPECT_EQ(screen.modalResult(), 2);

    // Setting 0 leaves the screen open.
    bool open = false;
    QTimer::singleShot(0, &screen, [&] { screen.setModalResult(0); });
    // The delay gives a wrongly triggered close time to take effect before the state is read. Had
    // the 0 ended the run, exec() would have returned earlier and open would still be false.
    QTimer::singleShot(30, &screen, [&] {
        open = screen.isVisible();
        screen.setModalResult(7);
    });
    EXPECT_EQ(screen.exec(), 7);
    EXPECT_TRUE(open);
}

TEST_F(KitScreenTest, EscapeAndEnterDoNothingOnTheirOwn) {
    test::TempKit kit;
    BandScreen screen(kit.folder());
    bool open = false;
    QTimer::singleShot(0, &screen, [&] {
        QTest::keyClick(&screen, Qt::Key_Escape);
        QTest::keyClick(&screen, Qt::Key_Return);
        // The check waits a little after the keys, so that a close that is only posted would also
        // be noticed. The result 1 then ends a run that the keys must not have ended.
        QTimer::singleShot(30, &screen, [&] {
            open = screen.isVisible();
            screen.setModalResult(1);
        });
    });
    EXPECT_EQ(screen.exec(), 1);
    EXPECT_TRUE(open) << "QDialog's own Escape would have rejected it";
}

TEST_F(KitScreenTest, KeptOnTopIsAWindowFlagThatASecondShowDoesNotNeed) {
    test::TempKit kit;
    BandScreen before(kit.folder());
    // Set before the first show, the flag has to reach the native window when that is created, so
    // the test reads it from windowHandle().
    before.setKeptOnTop(true);
    EXPECT_TRUE(before.keptOnTop());
    before.show();
    EXPECT_TRUE(before.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));

    BandScreen after(kit.folder());
    after.show();
    ASSERT_EQ(after.shows, 1);
    // QWidget::setWindowFlags() hides a visible window, which would then need a second show and so
    // a second round of painting and shaping. The visibility and the show count rule that out.
    after.setKeptOnTop(true);
    EXPECT_TRUE(after.isVisible()) << "not hidden by the flag change";
    EXPECT_EQ(after.shows, 1) << "and not shown again";
    EXPECT_TRUE(after.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
    // Adding one flag must not drop the others, here the frameless one.
    EXPECT_TRUE(after.windowFlags().testFlag(Qt::FramelessWindowHint));
}

TEST_F(KitScreenTest, LabelsShowTextsAsPlainTextAndSizeThemselves) {
    QWidget panel;
    // The markup is deliberate: a QLabel left to detect the format itself would take this text as
    // rich text and show a bold x.
    QLabel* label = AddLabel(&panel, QStringLiteral("FolderNameLbl"), QStringLiteral("<b>x</b>"),
                             QPoint(3, 4), DesignFont(kMsGothic, 15));
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(label->pos(), QPoint(3, 4));
    const int shortWidth = label->width();
    SetLabelText(*label, QStringLiteral("/home/examinee/実技用/site"));
    // SetLabelText() has to size the label again along with the text, or the longer path would be
    // cut off at the old width.
    EXPECT_GT(label->width(), shortWidth);
    EXPECT_EQ(panel.findChild<QLabel*>(QStringLiteral("FolderNameLbl")), label);
}

}  // namespace
}  // namespace teishutsu
