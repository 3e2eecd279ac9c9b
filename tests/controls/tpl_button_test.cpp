// TplButton: painting read back from grabbed pixels, and the mouse, keyboard
// and modal-result behaviour driven through real events.
#include "controls/tpl_button.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMouseEvent>

#include "controls/round_rect_region.h"
#include "controls/system_colours.h"
#include "screens/app_fonts.h"
#include "screens/kit_screen.h"
#include "screens/screen_test_harness.h"

namespace teishutsu {
namespace {

using test::Grab;
using test::Hex;

class TplButtonTest : public ::testing::Test {
  protected:
    // Creating a widget needs an application object, so it is set up before the first test of the
    // suite.
    static void SetUpTestSuite() { test::TestApplication(); }
};

// A button on a plain white face with black text and no frame, so that every
// pixel that is not white is caption ink.
void MakePlain(TplButton& button, QSize size) {
    button.setButtonStyle(TplButtonStyle::bsFlatNoFrame);
    button.setGradation(false);
    button.setColor(Qt::white);
    button.setFontColor(Qt::black);
    button.setFont(DesignFont(kMsPGothic, 12));
    button.resize(size);
}

// What the platform's top-aligned text output gives: `pieces` drawn with
// their cells' top-left corners at the given places.
struct Piece {
    QString text;
    int left;
    int top;
    // Black matches the font colour that MakePlain sets, so plain captions need no colour of their
    // own.
    QColor colour = Qt::black;
};
// Draws the expected picture with the same font on the same machine, so whole images can be
// compared without storing glyph pixels that would change with the installed fonts.
QImage Reference(QSize size, const QFont& font, const std::vector<Piece>& pieces,
                 QColor background = Qt::white) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(background);
    QPainter painter(&image);
    painter.setFont(font);
    const QFontMetrics metrics(font);
    for (const Piece& piece : pieces) {
        painter.setPen(piece.colour);
        // drawText takes the baseline and not the top of the cell, so the ascent is added: with
        // top 9 and an ascent of 10 the baseline is at 19.
        painter.drawText(piece.left, piece.top + metrics.ascent(), piece.text);
    }
    // The painter has to let go of the image before it is converted. QImage's == also compares
    // formats, hence the common ARGB32 at the end.
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

// `at` is in the widget's own coordinates and may lie outside it, which is how a held mouse leaves
// the button. `held` is the state after the event: a left press passes the button in both
// arguments, a move only in `held`, a release only in `button`. sendEvent returns after delivery,
// so callers can check the state on the next line.
void SendMouse(QWidget& widget, QEvent::Type type, QPoint at, Qt::MouseButton button,
               Qt::MouseButtons held) {
    QMouseEvent event(type, at, widget.mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

// ---------------------------------------------------------------------------
// Painting

TEST_F(TplButtonTest, GradationRowsRunFromBeginToEndTruncatedTowardZero) {
    struct Case {
        const char* name;
        int height;
        QColor begin, end;
    };
    const Case cases[] = {
        {"grey button of the screens", 28, QColor(0x88, 0x88, 0x88), QColor(0x3F, 0x39, 0x39)},
        {"blue button of the screens", 28, QColor(0x00, 0x94, 0xD7), QColor(0x00, 0x49, 0x88)},
        {"one row shows the begin colour", 1, QColor(0x88, 0x88, 0x88), QColor(0x3F, 0x39, 0x39)},
        {"rising channels", 7, QColor(0x10, 0x20, 0x30), QColor(0xF0, 0xE0, 0xD0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget host;
        TplButton button(&host);
        button.setButtonStyle(TplButtonStyle::bsFlatNoFrame);
        button.resize(75, c.height);
        button.setGradBeginColor(c.begin);
        button.setGradEndColor(c.end);
        const QImage image = Grab(button);
        ASSERT_EQ(image.height(), c.height);
        for (int y = 0; y < c.height; ++y) {
            // A button one row high would otherwise divide by zero; with 1 as divisor its single
            // row 0 is the begin colour.
            const int last = std::max(1, c.height - 1);
            // Integer division drops the fraction toward zero, for falling channels too. From 0x88
            // (136) to 0x3F (63) over 28 rows, row 1 is 136 + (-73 * 1) / 27 = 136 - 2 = 134,
            // where rounding down would give 133.
            auto mix = [&](int b, int e) { return b + (e - b) * y / last; };
            const QColor expected(mix(c.begin.red(), c.end.red()),
                                  mix(c.begin.green(), c.end.green()),
                                  mix(c.begin.blue(), c.end.blue()));
            // The left edge, the middle and the right edge of the 75 pixel width, to show that a
            // row has one colour throughout.
            for (int x : {0, 37, 74}) {
                ASSERT_EQ(Hex(image.pixel(x, y)), Hex(expected.rgb())) << "row " << y;
            }
        }
    }
    // The two rows the design names.
    QWidget host;
    TplButton button(&host);
    button.setButtonStyle(TplButtonStyle::bsFlatNoFrame);
    button.resize(83, 28);
    button.setGradBeginColor(QColor(0x88, 0x88, 0x88));
    button.setGradEndColor(QColor(0x3F, 0x39, 0x39));
    const QImage image = Grab(button);
    EXPECT_EQ(Hex(image.pixel(40, 0)), "#888888");
    EXPECT_EQ(Hex(image.pixel(40, 27)), "#3F3939");
}

TEST_F(TplButtonTest, CaptionTopPlacesTheCaptionAndPressingShiftsItByOne) {
    QWidget host;
    TplButton button(&host);
    MakePlain(button, QSize(83, 28));
    button.captionA().setCaption(QStringLiteral("閉じる"));
    button.setCaptionTop(9);
    EXPECT_FALSE(button.captionVertCenter()) << "a new CaptionTop turns centring off";

    const QFontMetrics metrics(button.font());
    const int textWidth = metrics.horizontalAdvance(QStringLiteral("閉じる"));
    // Half the width less half the text, each rounded down: 83 / 2 is 41, so a text 36 wide starts
    // at 23.
    const int left = 83 / 2 - textWidth / 2;
    EXPECT_EQ(Grab(button),
              Reference(button.size(), button.font(), {{QStringLiteral("閉じる"), left, 9}}));

    // While pressed, the caption moves one pixel right and one down, from (left, 9) to (left + 1,
    // 10).
    SendMouse(button, QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton, Qt::LeftButton);
    ASSERT_TRUE(button.isPressed());
    EXPECT_EQ(Grab(button),
              Reference(button.size(), button.font(), {{QStringLiteral("閉じる"), left + 1, 10}}));
}

TEST_F(TplButtonTest, CentredSingleLineSitsAtHalfTheSpareHeightPlusOneAndIsStored) {
    QWidget host;
    TplButton button(&host);
    MakePlain(button, QSize(75, 26));
    // A font whose text height is 12.
    QFont font = DesignFont(kMsPGothic, 12);
    // The height a font reports for a pixel size depends on the installed fonts, so sizes from 8
    // to 19 are tried until one is 12 high. If none is, the assertion below stops the test, since
    // the expected top of 8 holds for that height alone.
    for (int pixels = 8; pixels < 20 && QFontMetrics(font).height() != 12; ++pixels) {
        font.setPixelSize(pixels);
    }
    ASSERT_EQ(QFontMetrics(font).height(), 12);
    button.setFont(font);
    button.captionA().setCaption(QStringLiteral("OK"));
    ASSERT_TRUE(button.captionVertCenter());

    // The grab has to come before captionTop() is read, because painting is what works out and
    // stores the centred top.
    const QImage image = Grab(button);
    EXPECT_EQ(button.captionTop(), 8) << "(26 - 12) / 2 + 1, stored at paint";
    const int width = QFontMetrics(font).horizontalAdvance(QStringLiteral("OK"));
    EXPECT_EQ(image, Reference(button.size(), font, {{QStringLiteral("OK"), 37 - width / 2, 8}}));
}

TEST_F(TplButtonTest, TwoCaptionLinesAreCentredAsAPair) {
    QWidget host;
    TplButton button(&host);
    MakePlain(button, QSize(120, 60));
    button.captionA().setCaption(QStringLiteral("提出用"));
    button.captionB().setCaption(QStringLiteral("ファイル"));
    const QFontMetrics metrics(button.font());
    const int h = metrics.height();
    // The pair is two text heights and the default line space of 4. With a text height of 12, line
    // A starts at (60 - 24 - 4) / 2 = 16 and line B at 16 + 12 + 4 = 32. The stored CaptionTop is
    // that of line A.
    const int topA = (60 - 2 * h - 4) / 2;
    const QImage image = Grab(button);
    EXPECT_EQ(button.captionTop(), topA);
    auto centred = [&](const QString& text, int top) {
        // 60 is half the button's width. Halving the text on its own matters for odd widths: a
        // text 35 wide starts at 60 - 17 = 43, where (120 - 35) / 2 would give 42.
        return Piece{text, 60 - metrics.horizontalAdvance(text) / 2, top};
    };
    EXPECT_EQ(image, Reference(button.size(), button.font(),
                               {centred(QStringLiteral("提出用"), topA),
                                centred(QStringLiteral("ファイル"), topA + h + 4)}));

    // Only line B: it is centred on its own and its top is what is stored.
    button.captionA().setCaption(QString());
    const QImage onlyB = Grab(button);
    // A lone line B does not get the extra pixel that a lone line A gets: with a text height of 12
    // it starts at 24, where line A would start at 25.
    EXPECT_EQ(button.captionTop(), (60 - h) / 2);
    EXPECT_EQ(onlyB, Reference(button.size(), button.font(),
                               {centred(QStringLiteral("ファイル"), (60 - h) / 2)}));
}

TEST_F(TplButtonTest, EvenAlignmentSpreadsTheCharactersOverTheWidth) {
    QWidget host;
    TplButton button(&host);
    MakePlain(button, QSize(100, 26));
    button.setCaptionTop(6);
    // Even alignment works between margins of 2 pixels, so the characters of a 100 pixel button
    // share the 96 pixels from x 2 to x 98.
    button.captionA().setAlignment(TplBtnAlignment::taEven);
    const QFontMetrics metrics(button.font());

    button.captionA().setCaption(QStringLiteral("戻る"));
    const int second = metrics.horizontalAdvance(QStringLiteral("る"));
    EXPECT_EQ(Grab(button),
              Reference(button.size(), button.font(),
                        {{QStringLiteral("戻"), 2, 6}, {QStringLiteral("る"), 98 - second, 6}}))
        << "first character at x 2, second ending at x 98";

    // Three characters: the spare width is shared, the remainder one pixel
    // at a time from the left.
    button.captionA().setCaption(QStringLiteral("終了す"));
    const int w1 = metrics.horizontalAdvance(QStringLiteral("終"));
    const int w2 = metrics.horizontalAdvance(QStringLiteral("了"));
    // With three characters 12 wide the spare is 60 and the gap 30, so they start at 2, 44 and 86
    // and the last ends at 98. A spare of 61 leaves a rest of 1, which widens the first gap.
    const int spare = 96 - metrics.horizontalAdvance(QStringLiteral("終了す"));
    const int gap = spare / 2;
    const int rest = spare % 2;
    const int x2 = 2 + w1 + gap + (rest > 0 ? 1 : 0);
    // There are two gaps, so the rest is at most 1 and has been used up by the first.
    const int x3 = x2 + w2 + gap;
    EXPECT_EQ(Grab(button), Reference(button.size(), button.font(),
                                      {{QStringLiteral("終"), 2, 6},
                                       {QStringLiteral("了"), x2, 6},
                                       {QStringLiteral("す"), x3, 6}}));

    // A single character is centred.
    button.captionA().setCaption(QStringLiteral("閉"));
    const int single = metrics.horizontalAdvance(QStringLiteral("閉"));
    EXPECT_EQ(Grab(button), Reference(button.size(), button.font(),
                                      {{QStringLiteral("閉"), 50 - single / 2, 6}}));
}

// The inner two pixels are added to the margin of the chosen side: Left 7 puts the text at 7 + 2 =
// 9, and Right 3 makes it end at 100 - 3 - 2 = 95.
TEST_F(TplButtonTest, LeftAndRightAlignmentKeepTwoPixelsAndTheMargins) {
    QWidget host;
    TplButton button(&host);
    MakePlain(button, QSize(100, 26));
    button.setCaptionTop(5);
    const QFontMetrics metrics(button.font());
    const QString text = QStringLiteral("次へ");
    button.captionA().setCaption(text);
    button.captionA().setAlignment(TplBtnAlignment::taLeft);
    button.captionA().setLeft(7);
    EXPECT_EQ(Grab(button), Reference(button.size(), button.font(), {{text, 9, 5}}));
    button.captionA().setAlignment(TplBtnAlignment::taRight);
    button.captionA().setRight(3);
    EXPECT_EQ(Grab(button), Reference(button.size(), button.font(),
                                      {{text, 100 - 3 - 2 - metrics.horizontalAdvance(text), 5}}));
}

TEST_F(TplButtonTest, DisabledLookEmbossesTheCaptionAndGreysTheImage) {
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(QColor(255, 0, 0));
    // One pixel of another colour shows that the greying is worked out pixel by pixel and that the
    // picture is not shifted.
    picture.setPixel(1, 1, qRgb(30, 60, 90));

    struct Case {
        const char* name;
        bool hasFocus;
        bool disableImage;
        bool disabledLook;
    };
    // All four combinations of the two settings. Either one is enough for the disabled look; with
    // both off, a disabled button is painted like an enabled one.
    const Case cases[] = {
        {"HasFocus on", true, false, true},
        {"HasFocus on, DisableImage on", true, true, true},
        {"HasFocus off, DisableImage on", false, true, true},
        {"HasFocus off, DisableImage off: the normal look", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget host;
        TplButton button(&host);
        MakePlain(button, QSize(90, 26));
        button.setColor(system_colour::ButtonFace());
        button.setHasFocusHandling(c.hasFocus);
        button.setDisableImage(c.disableImage);
        button.setCaptionTop(6);
        button.captionA().setAlignment(TplBtnAlignment::taLeft);
        button.captionA().setLeft(20);
        button.captionA().setCaption(QStringLiteral("戻る"));
        button.image().setPicture(TplPicture::Bitmap(picture));
        button.image().setLeft(3);
        button.image().setTop(2);
        button.setEnabled(false);

        // The embossed caption is a highlight copy one pixel right and down, with the shadow copy
        // over it at the normal place. The order matters where the two overlap. The normal place
        // is Left 20 plus the 2 pixels of left alignment, hence 22 and 23.
        QImage expected =
            c.disabledLook
                ? Reference(button.size(), button.font(),
                            {{QStringLiteral("戻る"), 23, 7, system_colour::ButtonHighlight()},
                             {QStringLiteral("戻る"), 22, 6, system_colour::ButtonShadow()}},
                            system_colour::ButtonFace())
                : Reference(button.size(), button.font(), {{QStringLiteral("戻る"), 22, 6}},
                            system_colour::ButtonFace());
        // ((b + g + r) / 3) / 2 + 120: red gives 162, (30, 60, 90) gives 150.
        const QRgb red = c.disabledLook ? qRgb(162, 162, 162) : qRgb(255, 0, 0);
        // Traced for this pixel: (30 + 60 + 90) / 3 = 60, half of that is 30, and 30 + 120 = 150.
        // For red, 255 / 3 = 85 and 85 / 2 drops to 42, which gives 162.
        const QRgb dark = c.disabledLook ? qRgb(150, 150, 150) : qRgb(30, 60, 90);
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 4; ++x) {
                // The picture's top-left corner is at Left 3, Top 2 of the button.
                expected.setPixel(3 + x, 2 + y, (x == 1 && y == 1) ? dark : red);
            }
        }
        EXPECT_EQ(Grab(button), expected);
    }
}

TEST_F(TplButtonTest, ImageIsCentredAtEveryPaintUntilItsPlaceIsSet) {
    QWidget host;
    TplButton button(&host);
    MakePlain(button, QSize(40, 20));
    QImage picture(6, 4, QImage::Format_RGB32);
    picture.fill(QColor(0, 0, 255));
    button.image().setPicture(TplPicture::Bitmap(picture));
    button.image().setHorzCenter(true);
    QImage image = Grab(button);
    // (40 - 6) / 2 = 17 and (20 - 4) / 2 = 8. Only horizontal centring was switched on above, so
    // vertical centring is already on by default. As with the caption, the place is stored when
    // painting.
    EXPECT_EQ(button.image().left(), 17);
    EXPECT_EQ(button.image().top(), 8);
    EXPECT_EQ(Hex(image.pixel(17, 8)), "#0000FF");
    EXPECT_EQ(Hex(image.pixel(16, 8)), "#FFFFFF");

    button.resize(60, 30);
    image = Grab(button);
    // (60 - 6) / 2 = 27, and (30 - 4) / 2 = 13 for the top: the values stored by the first paint
    // do not hold the image in place.
    EXPECT_EQ(button.image().left(), 27) << "recomputed at every paint";
    EXPECT_EQ(button.image().top(), 13);

    // Setting a place ends the centring in that direction; otherwise the next paint would
    // overwrite it.
    button.image().setLeft(2);
    button.image().setTop(1);
    EXPECT_FALSE(button.image().horzCenter());
    EXPECT_FALSE(button.image().vertCenter());
    image = Grab(button);
    EXPECT_EQ(Hex(image.pixel(2, 1)), "#0000FF");

    // A transparent bitmap keys out its bottom-left colour.
    picture.fill(QColor(0, 255, 0));
    // The image now stands at (2, 1), so this red pixel appears at (4, 2) of the button. The
    // bottom-left pixel is green, which makes green the transparent colour, and the white face
    // shows through at (2, 1).
    picture.setPixel(2, 1, qRgb(255, 0, 0));
    button.image().setPicture(TplPicture::Bitmap(picture));
    button.image().setTransParent(true);
    image = Grab(button);
    EXPECT_EQ(Hex(image.pixel(2, 1)), "#FFFFFF");
    EXPECT_EQ(Hex(image.pixel(4, 2)), "#FF0000");

    // Pictures other than bitmaps and icons are not drawn.
    button.image().setPicture(TplPicture::Other(picture));
    image = Grab(button);
    EXPECT_EQ(Hex(image.pixel(4, 2)), "#FFFFFF");
}

TEST_F(TplButtonTest, FramesFollowTheStyleAndThePressedState) {
    using namespace system_colour;
    struct Case {
        const char* name;
        TplButtonStyle style;
        TplBtnFrameType frame;
        bool pressed;
        // The frame is two rings, each one pixel wide. The first pair of colours is the outer
        // ring, the second the inner one.
        QColor topLeft, bottomRight, innerTopLeft, innerBottomRight;
    };
    const Case cases[] = {
        {"normal raised", TplButtonStyle::bsNormal, TplBtnFrameType::bffFlat, false, Light3D(),
         DarkShadow3D(), ButtonHighlight(), ButtonShadow()},
        {"normal pressed", TplButtonStyle::bsNormal, TplBtnFrameType::bffFlat, true, ButtonShadow(),
         ButtonShadow(), QColor(0x80, 0x80, 0x80), QColor(0x80, 0x80, 0x80)},
        {"flat", TplButtonStyle::bsFlat, TplBtnFrameType::bffFlat, false, ButtonShadow(),
         ButtonShadow(), ButtonFace(), ButtonFace()},
        {"etched", TplButtonStyle::bsFlat, TplBtnFrameType::bffEtched, false, ButtonShadow(),
         ButtonHighlight(), ButtonHighlight(), ButtonShadow()},
        {"bump", TplButtonStyle::bsFlat, TplBtnFrameType::bffBump, false, Light3D(), DarkShadow3D(),
         ButtonShadow(), ButtonHighlight()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget host;
        TplButton button(&host);
        MakePlain(button, QSize(30, 20));
        button.setButtonStyle(c.style);
        button.setFlatFrameType(c.frame);
        // The pressed state is reached through a real mouse press, as there is no pressed setting
        // in use here.
        if (c.pressed) {
            SendMouse(button, QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton,
                      Qt::LeftButton);
        }
        const QImage image = Grab(button);
        // On a 30 by 20 button the outer ring lies at x 0 and 29 and y 0 and 19, the inner one at
        // 1 and 28. The points keep away from the corners, where the two colours of a ring meet,
        // and the last one at y 2 shows that the face begins right after the second ring.
        EXPECT_EQ(Hex(image.pixel(10, 0)), Hex(c.topLeft.rgb()));
        EXPECT_EQ(Hex(image.pixel(0, 10)), Hex(c.topLeft.rgb()));
        EXPECT_EQ(Hex(image.pixel(10, 19)), Hex(c.bottomRight.rgb()));
        EXPECT_EQ(Hex(image.pixel(29, 10)), Hex(c.bottomRight.rgb()));
        EXPECT_EQ(Hex(image.pixel(10, 1)), Hex(c.innerTopLeft.rgb()));
        EXPECT_EQ(Hex(image.pixel(28, 10)), Hex(c.innerBottomRight.rgb()));
        EXPECT_EQ(Hex(image.pixel(10, 2)), "#FFFFFF");
    }
}

TEST_F(TplButtonTest, RoundStylesClipTheWindowAndDrawARoundedOutline) {
    QWidget host;
    TplButton button(&host);
    MakePlain(button, QSize(40, 20));
    button.setButtonStyle(TplButtonStyle::bsRoundRect);
    host.show();  // a hidden widget hears of its resizes only when shown
    // The round style clips the widget with a mask, which has to be made for the current size; an
    // old mask would cut a larger button off at its former edge.
    EXPECT_EQ(button.mask(), RoundRectRegion(QSize(40, 20), 7, 7));
    button.resize(50, 24);
    EXPECT_EQ(button.mask(), RoundRectRegion(QSize(50, 24), 7, 7)) << "made again on resize";
    EXPECT_FALSE(button.mask().contains(QPoint(0, 0)));
    const QImage image = Grab(button);
    // The outline is read in the middle of the sides, away from the rounded corners; one row
    // further in, the face begins.
    EXPECT_EQ(Hex(image.pixel(25, 0)), "#757575");
    EXPECT_EQ(Hex(image.pixel(0, 12)), "#757575");
    EXPECT_EQ(Hex(image.pixel(49, 12)), "#757575");
    EXPECT_EQ(Hex(image.pixel(25, 23)), "#757575");
    EXPECT_EQ(Hex(image.pixel(25, 1)), "#FFFFFF");

    button.setButtonStyle(TplButtonStyle::bsRoundRectNoFrame);
    // This style leaves out the outline but still clips the corners. Qt reports an empty region
    // for a widget without a mask, which is what the flat style below must return to.
    EXPECT_FALSE(button.mask().isEmpty());
    button.setButtonStyle(TplButtonStyle::bsFlat);
    EXPECT_TRUE(button.mask().isEmpty()) << "other styles remove the clipping";
}

TEST_F(TplButtonTest, FocusMarkIsDrawnOnTheFocusedButtonOnlyWithHasFocus) {
    QWidget host;
    host.resize(100, 50);
    TplButton button(&host);
    MakePlain(button, QSize(40, 20));
    host.show();
    // A widget has the keyboard focus only while its window is active, and activation may take
    // some turns of the event loop, hence the wait.
    QApplication::setActiveWindow(&host);
    button.setFocus();
    ASSERT_TRUE(test::WaitFor([&] { return button.hasFocus(); }));

    // The dotted rectangle 2 pixels in: every other pixel inverted.
    QImage image = Grab(button);
    // The mark runs from (2, 2) to (37, 17) on the 40 by 20 button. Its dark pixels are those
    // whose x + y is even: (2, 2), (20, 2) and (37, 17) turn from white to black, while (3, 2)
    // stays white. (1, 1) lies outside the mark and (20, 10) inside it, so both stay white.
    EXPECT_EQ(Hex(image.pixel(2, 2)), "#000000");
    EXPECT_EQ(Hex(image.pixel(3, 2)), "#FFFFFF");
    EXPECT_EQ(Hex(image.pixel(20, 2)), "#000000");
    EXPECT_EQ(Hex(image.pixel(37, 17)), "#000000");
    EXPECT_EQ(Hex(image.pixel(1, 1)), "#FFFFFF");
    EXPECT_EQ(Hex(image.pixel(20, 10)), "#FFFFFF");

    // Round styles: a dotted rounded outline in #202020.
    button.setButtonStyle(TplButtonStyle::bsRoundRectNoFrame);
    image = Grab(button);
    // The dots of the rounded outline have a fixed colour, unlike the rectangle's, which invert
    // the face.
    EXPECT_EQ(Hex(image.pixel(20, 2)), "#202020");
    EXPECT_EQ(Hex(image.pixel(21, 2)), "#FFFFFF");
    EXPECT_EQ(Hex(image.pixel(2, 2)), "#FFFFFF") << "the corner is rounded off";

    button.setHasFocusHandling(false);
    image = Grab(button);
    EXPECT_EQ(Hex(image.pixel(20, 2)), "#FFFFFF") << "no mark without HasFocus";
}

TEST_F(TplButtonTest, ParentColorPaintsTheParentsBackgroundWhenGradationIsOff) {
    QWidget host;
    QPalette palette = host.palette();
    palette.setColor(QPalette::Window, QColor(0xF5, 0xEC, 0xFA));
    host.setPalette(palette);
    TplButton button(&host);
    button.setButtonStyle(TplButtonStyle::bsFlatNoFrame);
    // Gradation goes off first, because turning it on would switch ParentColor off again.
    button.setGradation(false);
    button.setParentColor(true);
    EXPECT_EQ(Hex(Grab(button).pixel(5, 5)), "#F5ECFA");
    button.setColor(QColor(0x10, 0x20, 0x30));
    EXPECT_FALSE(button.parentColor()) << "an own colour ends ParentColor";
    EXPECT_EQ(Hex(Grab(button).pixel(5, 5)), "#102030");
}

TEST_F(TplButtonTest, SettersFollowTheirRules) {
    QWidget host;
    TplButton button(&host);
    // The values a new button starts with; other tests here count on them, such as the line space
    // of 4 and the width of 75.
    EXPECT_EQ(button.size(), QSize(75, 26));
    EXPECT_TRUE(button.tabStop());
    EXPECT_EQ(button.captionLineSpace(), 4);
    EXPECT_EQ(button.image().left(), 10);

    // 0 is the value the button already has, so the setter changes nothing and centring stays on.
    // The 3 below is a real change and ends it.
    button.setCaptionTop(0);
    EXPECT_TRUE(button.captionVertCenter()) << "the same value is no change";
    button.setCaptionTop(3);
    EXPECT_FALSE(button.captionVertCenter());
    button.setCaptionVertCenter(true);
    EXPECT_TRUE(button.captionVertCenter());

    button.setGradation(false);
    button.setParentColor(true);
    button.setGradation(true);
    EXPECT_FALSE(button.parentColor()) << "turning Gradation on turns ParentColor off";

    TplButton other(&host);
    other.captionA().setCaption(QStringLiteral("はい"));
    other.captionA().setAlignment(TplBtnAlignment::taRight);
    other.captionA().setLeft(3);
    other.captionA().setRight(4);
    // Takes over the text, the alignment and both margins from the other button's caption.
    button.setCaptionA(other.captionA());
    EXPECT_EQ(button.captionA().caption(), QStringLiteral("はい"));
    EXPECT_EQ(button.captionA().alignment(), TplBtnAlignment::taRight);
    EXPECT_EQ(button.captionA().left(), 3);
    EXPECT_EQ(button.captionA().right(), 4);
}

// ---------------------------------------------------------------------------
// Behaviour

TEST_F(TplButtonTest, PressHeldWhileTheMouseLeavesShowsReleasedAndAClickStillFollows) {
    QWidget host;
    host.resize(200, 100);
    TplButton button(&host);
    button.move(10, 10);
    int clicks = 0, leaves = 0, enters = 0;
    QObject::connect(&button, &TplButton::OnClick, [&] { ++clicks; });
    QObject::connect(&button, &TplButton::OnMouseLeave, [&](TplShiftState, int, int) { ++leaves; });
    QObject::connect(&button, &TplButton::OnMouseEnter, [&](TplShiftState, int, int) { ++enters; });

    SendMouse(button, QEvent::MouseButtonPress, QPoint(10, 10), Qt::LeftButton, Qt::LeftButton);
    EXPECT_TRUE(button.isPressed());
    EXPECT_EQ(Hex(Grab(button).pixel(10, 0)), Hex(system_colour::ButtonShadow().rgb()))
        << "pressed frame";

    // x 150 is outside the button, which has its default width of 75. The left button is still
    // held, so the moves keep going to this widget.
    SendMouse(button, QEvent::MouseMove, QPoint(150, 10), Qt::NoButton, Qt::LeftButton);
    EXPECT_FALSE(button.isPressed());
    EXPECT_EQ(leaves, 1);
    EXPECT_EQ(Hex(Grab(button).pixel(10, 0)), Hex(system_colour::Light3D().rgb()))
        << "shown released";

    SendMouse(button, QEvent::MouseMove, QPoint(20, 10), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(enters, 1);
    EXPECT_FALSE(button.isPressed()) << "coming back does not press it again";
    // The click depends on where the mouse is released and not on isPressed(), which has been
    // false since the mouse left.
    SendMouse(button, QEvent::MouseButtonRelease, QPoint(20, 10), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(clicks, 1) << "released over the button: a click";

    // The same press and leave without coming back: the release at x 150 must leave the count at
    // 1.
    SendMouse(button, QEvent::MouseButtonPress, QPoint(10, 10), Qt::LeftButton, Qt::LeftButton);
    SendMouse(button, QEvent::MouseMove, QPoint(150, 10), Qt::NoButton, Qt::LeftButton);
    SendMouse(button, QEvent::MouseButtonRelease, QPoint(150, 10), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(clicks, 1) << "released elsewhere: no click";
}

TEST_F(TplButtonTest, HasFocusOffKeepsTheButtonOutOfFocusHandling) {
    QWidget host;
    TplButton button(&host);
    QLineEdit edit(&host);
    host.show();
    edit.setFocus();
    int enters = 0;
    QObject::connect(&button, &TplButton::OnEnter, [&] { ++enters; });
    button.setHasFocusHandling(false);
    SendMouse(button, QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton, Qt::LeftButton);
    SendMouse(button, QEvent::MouseButtonRelease, QPoint(5, 5), Qt::LeftButton, Qt::NoButton);
    // focusWidget() names the child that holds the focus within its window, so the check does not
    // need the window to be active.
    EXPECT_EQ(host.focusWidget(), &edit) << "a press does not take the focus";
    button.setFocus();
    EXPECT_EQ(enters, 0) << "no OnEnter";

    // The same press with HasFocus on takes the focus, which shows that the setting was what kept
    // it away before.
    button.setHasFocusHandling(true);
    edit.setFocus();
    SendMouse(button, QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(host.focusWidget(), &button);
}

// Runs `form` modally and, once it is up, `act`; a deadline ends it with -1.
int RunModal(QDialog& form, const std::function<void()>& act) {
    // A zero timer fires once the event loop of exec() runs, so `act` finds the form already in
    // its modal state. Both timers have the form as context and are dropped when it is destroyed,
    // so a late deadline cannot reach a form that is gone.
    QTimer::singleShot(0, &form, act);
    // Without the deadline, a form that fails to close would hang the test run. The tests expect
    // 1, 2 or 5, so -1 stands out as a timeout.
    QTimer::singleShot(3000, &form, [&form] {
        if (form.isVisible()) form.done(-1);
    });
    return form.exec();
}

TEST_F(TplButtonTest, EnterOnTheFocusedButtonClosesTheModalFormWithItsResult) {
    // The modal result has to close a plain QDialog as well as a KitScreen.
    for (bool kitScreen : {false, true}) {
        SCOPED_TRACE(kitScreen ? "screen" : "plain dialog");
        std::unique_ptr<QDialog> form =
            kitScreen ? std::make_unique<KitScreen>() : std::make_unique<QDialog>();
        form->resize(200, 100);
        // The form is the parent and deletes the button, so there is no delete here.
        auto* button = new TplButton(form.get());
        button->setModalResult(1);
        int clicks = 0;
        QObject::connect(button, &TplButton::OnClick, [&] { ++clicks; });
        const int result = RunModal(*form, [button] {
            button->setFocus();
            QTest::keyClick(button, Qt::Key_Return);
        });
        EXPECT_EQ(result, 1);
        EXPECT_EQ(clicks, 1);
    }
}

TEST_F(TplButtonTest, ShiftEnterRunsOnlyOnClick) {
    KitScreen form;
    form.resize(200, 100);
    auto* button = new TplButton(&form);
    button->setModalResult(1);
    int clicks = 0;
    QObject::connect(button, &TplButton::OnClick, [&] { ++clicks; });
    bool stayedOpen = false;
    // Starts at a value the form is not expected to report, so the 0 checked below must really
    // have been read from it.
    int resultSeen = -1;
    const int result = RunModal(form, [&] {
        button->setFocus();
        QTest::keyClick(button, Qt::Key_Return, Qt::ShiftModifier);
        // The 50 ms give a close that is carried out later by the event loop time to happen before
        // the form is looked at. Then the test ends the form itself with 5, which differs from the
        // button's result of 1.
        QTimer::singleShot(50, &form, [&] {
            stayedOpen = form.isVisible();
            resultSeen = form.modalResult();
            form.done(5);
        });
    });
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(resultSeen, 0) << "the form's modal result is not changed";
    EXPECT_EQ(result, 5);
}

TEST_F(TplButtonTest, EscapeClicksTheCancelButtonWhereverTheFocusIsUnlessShiftIsHeld) {
    struct Case {
        const char* name;
        Qt::KeyboardModifiers modifiers;
        bool clicked;
    };
    const Case cases[] = {{"plain Escape", Qt::NoModifier, true},
                          {"Shift", Qt::ShiftModifier, false},
                          {"Ctrl", Qt::ControlModifier, false},
                          {"Alt", Qt::AltModifier, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KitScreen form;
        form.resize(300, 100);
        auto* edit = new QLineEdit(&form);
        auto* ok = new TplButton(&form);
        // A second button with result 1: if Escape pressed the wrong one, the form would end with
        // 1 and not 2.
        ok->setModalResult(1);
        auto* cancel = new TplButton(&form);
        cancel->move(100, 0);
        cancel->setCancel(true);
        cancel->setModalResult(2);
        int cancels = 0;
        QObject::connect(cancel, &TplButton::OnClick, [&] { ++cancels; });
        bool stayedOpen = false;
        const int result = RunModal(form, [&] {
            // The focus is in the edit field, so the key has to find its way to the cancel button
            // through the form.
            edit->setFocus();
            QTest::keyClick(edit, Qt::Key_Escape, c.modifiers);
            QTimer::singleShot(50, &form, [&] {
                stayedOpen = form.isVisible();
                // When Escape has closed the form, this timer goes with it and stayedOpen keeps
                // its initial false. Otherwise the test closes the form with 5.
                if (stayedOpen) form.done(5);
            });
        });
        EXPECT_EQ(cancels, c.clicked ? 1 : 0);
        EXPECT_EQ(result, c.clicked ? 2 : 5);
        EXPECT_NE(stayedOpen, c.clicked);
    }
}

TEST_F(TplButtonTest, DisabledOrHiddenCancelButtonIsNotPressedByEscape) {
    for (bool hide : {false, true}) {
        KitScreen form;
        auto* edit = new QLineEdit(&form);
        auto* cancel = new TplButton(&form);
        cancel->setCancel(true);
        cancel->setModalResult(2);
        if (hide) {
            // Hidden explicitly before the form is shown, so showing the form does not bring the
            // button back.
            cancel->hide();
        } else {
            cancel->setEnabled(false);
        }
        const int result = RunModal(form, [&] {
            edit->setFocus();
            QTest::keyClick(edit, Qt::Key_Escape);
            // If Escape had pressed the button, the form would have closed with 2 before this ran.
            QTimer::singleShot(50, &form, [&] { form.done(5); });
        });
        EXPECT_EQ(result, 5) << (hide ? "hidden" : "disabled");
    }
}

TEST_F(TplButtonTest, ClickHandlerMayTakeBackTheModalResult) {
    KitScreen form;
    auto* button = new TplButton(&form);
    button->setModalResult(1);
    // This works because the form's result is set from the button before OnClick runs and acted on
    // after it. Setting it after the handler would put the 1 back and close the form.
    QObject::connect(button, &TplButton::OnClick, &form, [&] { form.setModalResult(0); });
    bool stayedOpen = false;
    const int result = RunModal(form, [&] {
        // Click() needs neither mouse nor focus and goes through the same steps as a real press.
        // The form must still be open 50 ms later and end with the test's own 5.
        button->Click();
        QTimer::singleShot(50, &form, [&] {
            stayedOpen = form.isVisible();
            form.done(5);
        });
    });
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(result, 5);
}

}  // namespace
}  // namespace teishutsu
