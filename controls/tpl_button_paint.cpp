// Painting of TplButton.
//
// The button paints into an off-screen bitmap of its own size, in the order
// the design fixes: background (gradation rows or the plain colour), image,
// caption lines, frame, focus mark; the bitmap then goes to the screen in one
// step. Edges and the focus rectangle are drawn pixel by pixel in the Windows
// system colours, since the screens were designed against those and Qt's
// styles draw neither.

#include "controls/tpl_button.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStringView>
#include <vector>

#include "controls/round_rect_region.h"
#include "controls/system_colours.h"

namespace teishutsu {
namespace {

// The design's colour arithmetic works per channel on 0-255 values; integer
// division truncates toward zero as it must for (end - begin) < 0.
int Mix(int begin, int end, int row, int lastRow) {
    return begin + (end - begin) * row / lastRow;
}

// ((blue + green + red) / 3) / 2 + 120: the disabled image's grey, 120-247.
QImage GreyImage(const QImage& source) {
    QImage grey = source.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < grey.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(grey.scanLine(y));
        for (int x = 0; x < grey.width(); ++x) {
            const int g = ((qBlue(line[x]) + qGreen(line[x]) + qRed(line[x])) / 3) / 2 + 120;
            line[x] = qRgb(g, g, g);
        }
    }
    return grey;
}

// An opaque 24-bit rendering of an icon: on white, where a new bitmap starts.
QImage OpaqueIcon(const QImage& icon) {
    QImage opaque(icon.size(), QImage::Format_RGB32);
    opaque.fill(Qt::white);
    QPainter painter(&opaque);
    painter.drawImage(0, 0, icon);
    return opaque;
}

// The bitmap with every pixel of its bottom-left pixel's colour made clear.
QImage KeyedByBottomLeft(const QImage& source) {
    QImage keyed = source.convertToFormat(QImage::Format_ARGB32);
    if (keyed.isNull()) return keyed;
    const QRgb key = keyed.pixel(0, keyed.height() - 1) | 0xFF000000U;
    for (int y = 0; y < keyed.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(keyed.scanLine(y));
        for (int x = 0; x < keyed.width(); ++x) {
            if ((line[x] | 0xFF000000U) == key) line[x] = 0;
        }
    }
    return keyed;
}

// The characters of a caption: a surrogate pair is one character, as a
// double-byte character is one in the code page the design counts in.
std::vector<QStringView> Characters(const QString& text) {
    std::vector<QStringView> characters;
    const QStringView view(text);
    for (qsizetype i = 0; i < view.size();) {
        const qsizetype width =
            (view[i].isHighSurrogate() && i + 1 < view.size() && view[i + 1].isLowSurrogate()) ? 2
                                                                                               : 1;
        characters.push_back(view.mid(i, width));
        i += width;
    }
    return characters;
}

// One-pixel edges as the platform's three-dimensional borders draw them: the
// top and left lines stop short of the far corners, which belong to the
// bottom and right lines.
void DrawBorder(QImage& image, QRect r, QColor topLeft, QColor bottomRight) {
    if (r.width() <= 0 || r.height() <= 0) return;
    QPainter painter(&image);
    painter.fillRect(QRect(r.left(), r.top(), r.width() - 1, 1), topLeft);
    painter.fillRect(QRect(r.left(), r.top(), 1, r.height() - 1), topLeft);
    painter.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), bottomRight);
    painter.fillRect(QRect(r.right(), r.top(), 1, r.height()), bottomRight);
}

void DrawFrameRect(QImage& image, QRect r, QColor colour) {
    DrawBorder(image, r, colour, colour);
}

// The outline of a region: its pixels with a horizontal or vertical
// neighbour outside it, which makes a one-pixel line like a pen's.
template <typename Plot>
void ForEachOutlinePixel(const QRegion& region, Plot plot) {
    const QRect bounds = region.boundingRect();
    for (int y = bounds.top(); y <= bounds.bottom(); ++y) {
        for (int x = bounds.left(); x <= bounds.right(); ++x) {
            if (!region.contains(QPoint(x, y))) continue;
            if (!region.contains(QPoint(x - 1, y)) || !region.contains(QPoint(x + 1, y)) ||
                !region.contains(QPoint(x, y - 1)) || !region.contains(QPoint(x, y + 1))) {
                plot(x, y);
            }
        }
    }
}

void SetPixel(QImage& image, int x, int y, QRgb colour) {
    if (x >= 0 && y >= 0 && x < image.width() && y < image.height()) {
        image.setPixel(x, y, colour);
    }
}

// The platform's dotted focus rectangle: every other pixel of the outline
// inverted, the dots on a checkerboard so that drawing it twice removes it.
void DrawFocusRect(QImage& image, QRect r) {
    if (r.width() <= 0 || r.height() <= 0) return;
    auto invert = [&image](int x, int y) {
        if (((x + y) & 1) != 0 || x < 0 || y < 0 || x >= image.width() || y >= image.height()) {
            return;
        }
        image.setPixel(x, y, image.pixel(x, y) ^ 0x00FFFFFFU);
    };
    for (int x = r.left(); x <= r.right(); ++x) {
        invert(x, r.top());
        if (r.bottom() != r.top()) invert(x, r.bottom());
    }
    for (int y = r.top() + 1; y < r.bottom(); ++y) {
        invert(r.left(), y);
        if (r.right() != r.left()) invert(r.right(), y);
    }
}

}  // namespace

bool TplButton::DisabledLook() const {
    return !isEnabled() && (hasFocusHandling_ || disableImage_);
}

void TplButton::paintEvent(QPaintEvent* /*event*/) {
    if (width() <= 0 || height() <= 0) return;
    QImage bitmap(size(), QImage::Format_RGB32);
    Paint(bitmap);
    QPainter screen(this);
    screen.drawImage(0, 0, bitmap);
}

void TplButton::Paint(QImage& bitmap) {
    {
        QPainter painter(&bitmap);
        if (gradation_) {
            PaintGradation(painter);
        } else {
            painter.fillRect(rect(), color());
        }
        PaintImage(painter);
        PaintCaptions(painter);
    }
    PaintFrame(bitmap);
    if (hasFocus() && hasFocusHandling_) PaintFocusMark(bitmap);
}

void TplButton::PaintGradation(QPainter& painter) const {
    const int rows = height();
    if (rows < 1) return;
    const QColor begin = gradBeginColor_.toRgb();
    const QColor end = gradEndColor_.toRgb();
    if (rows == 1) {
        painter.fillRect(0, 0, width(), 1, begin);
        return;
    }
    const int lastRow = rows - 1;
    for (int y = 0; y < rows; ++y) {
        const QColor row(Mix(begin.red(), end.red(), y, lastRow),
                         Mix(begin.green(), end.green(), y, lastRow),
                         Mix(begin.blue(), end.blue(), y, lastRow));
        painter.fillRect(0, y, width(), 1, row);
    }
}

void TplButton::PaintImage(QPainter& painter) {
    const TplPicture& picture = image_.picture_;
    if (!image_.visible_ || picture.isEmpty()) return;
    if (picture.kind() != TplPicture::Kind::kBitmap && picture.kind() != TplPicture::Kind::kIcon) {
        return;
    }
    // The centred places are stored (not through the setters, which would
    // turn centring off), and recomputed at every paint.
    if (image_.vertCenter_) image_.top_ = (height() - picture.height()) / 2;
    if (image_.horzCenter_) image_.left_ = (width() - picture.width()) / 2;

    const bool icon = picture.kind() == TplPicture::Kind::kIcon;
    QImage drawn = icon ? OpaqueIcon(picture.image()) : picture.image();
    if (DisabledLook()) drawn = GreyImage(drawn);
    if (icon || image_.transParent_) drawn = KeyedByBottomLeft(drawn);
    const int shift = ShiftPressed() ? 1 : 0;
    painter.drawImage(image_.left_ + shift, image_.top_ + shift, drawn);
}

void TplButton::PaintCaptions(QPainter& painter) {
    const QFontMetrics metrics(font());
    const QString& textA = captionA_.caption();
    const QString& textB = captionB_.caption();
    const int heightA = metrics.height();
    const int heightB = metrics.height();
    int topA = captionTop_;
    int topB = captionTop_;
    if (captionVertCenter_) {
        topA = !textB.isEmpty() ? (height() - 2 * heightA - captionLineSpace_) / 2
                                : (height() - heightA) / 2 + 1;
        captionTop_ = topA;
        if (!textA.isEmpty()) {
            topB = topA + heightA + captionLineSpace_;
        } else {
            topB = (height() - heightB) / 2;
            captionTop_ = topB;
        }
    } else if (!textA.isEmpty()) {
        topB = captionTop_ + heightA + captionLineSpace_;
    }
    painter.setFont(font());
    if (!textA.isEmpty()) PaintCaptionLine(painter, textA, topA, captionA_);
    if (!textB.isEmpty()) PaintCaptionLine(painter, textB, topB, captionB_);
}

void TplButton::PaintCaptionLine(QPainter& painter, const QString& text, int top,
                                 const TplBtnCaption& caption) const {
    const QFontMetrics metrics(font());
    const std::vector<QStringView> characters = Characters(text);
    const int count = static_cast<int>(characters.size());
    TplBtnAlignment alignment = caption.alignment();
    if (alignment == TplBtnAlignment::taEven && count == 1) alignment = TplBtnAlignment::taCenter;

    int x = 0;
    int available = 0;
    switch (alignment) {
        case TplBtnAlignment::taLeft:
            x = caption.left() + 2;
            break;
        case TplBtnAlignment::taRight:
            x = width() - caption.right() - 2;
            break;
        case TplBtnAlignment::taCenter:
            x = width() / 2;
            break;
        case TplBtnAlignment::taEven:
            x = caption.left() + 2;
            available = width() - caption.right() - caption.left() - 4;
            break;
    }
    int y = top;
    if (ShiftPressed()) {
        ++x;
        ++y;
    }

    const int textWidth = metrics.horizontalAdvance(text);
    // The text is placed by the top of its cell, as the platform's TextOut
    // with top alignment does; Qt draws at the baseline.
    auto draw = [&](int left, int cellTop, QStringView piece, QColor colour) {
        painter.setPen(colour);
        painter.drawText(left, cellTop + metrics.ascent(), piece.toString());
    };
    auto drawLine = [&](int offset, QColor colour) {
        if (alignment != TplBtnAlignment::taEven) {
            int left = x;
            if (alignment == TplBtnAlignment::taRight) left = x - textWidth;
            if (alignment == TplBtnAlignment::taCenter) left = x - textWidth / 2;
            draw(left + offset, y + offset, text, colour);
            return;
        }
        const int spare = available - textWidth;
        const int gap = spare / (count - 1);
        int rest = spare % (count - 1);
        int left = x;
        for (QStringView character : characters) {
            draw(left + offset, y + offset, character, colour);
            left += metrics.horizontalAdvance(character.toString()) + gap;
            if (rest > 0) {
                ++left;
                --rest;
            } else if (rest < 0) {
                --left;
                ++rest;
            }
        }
    };

    if (DisabledLook()) {
        drawLine(1, system_colour::ButtonHighlight());
        drawLine(0, system_colour::ButtonShadow());
    } else {
        drawLine(0, fontColor_);
    }
}

void TplButton::PaintFrame(QImage& bitmap) const {
    const QRect r = rect();
    switch (buttonStyle_) {
        case TplButtonStyle::bsNormal:
            if (pressed_) {
                DrawFrameRect(bitmap, r, system_colour::ButtonShadow());
                DrawFrameRect(bitmap, r.adjusted(1, 1, -1, -1), QColor(0x80, 0x80, 0x80));
            } else {
                DrawBorder(bitmap, r, system_colour::Light3D(), system_colour::DarkShadow3D());
                DrawBorder(bitmap, r.adjusted(1, 1, -1, -1), system_colour::ButtonHighlight(),
                           system_colour::ButtonShadow());
            }
            break;
        case TplButtonStyle::bsFlat:
            switch (flatFrameType_) {
                case TplBtnFrameType::bffFlat:
                    DrawFrameRect(bitmap, r, system_colour::ButtonShadow());
                    DrawFrameRect(bitmap, r.adjusted(1, 1, -1, -1), system_colour::ButtonFace());
                    break;
                case TplBtnFrameType::bffEtched:
                    DrawBorder(bitmap, r, system_colour::ButtonShadow(),
                               system_colour::ButtonHighlight());
                    DrawBorder(bitmap, r.adjusted(1, 1, -1, -1), system_colour::ButtonHighlight(),
                               system_colour::ButtonShadow());
                    break;
                case TplBtnFrameType::bffBump:
                    DrawBorder(bitmap, r, system_colour::Light3D(), system_colour::DarkShadow3D());
                    DrawBorder(bitmap, r.adjusted(1, 1, -1, -1), system_colour::ButtonShadow(),
                               system_colour::ButtonHighlight());
                    break;
            }
            break;
        case TplButtonStyle::bsRoundRect:
            ForEachOutlinePixel(
                RoundRectRegion(size(), kRoundCornerSize, kRoundCornerSize),
                [&bitmap](int x, int y) { SetPixel(bitmap, x, y, qRgb(0x75, 0x75, 0x75)); });
            break;
        case TplButtonStyle::bsFlatNoFrame:
        case TplButtonStyle::bsRoundRectNoFrame:
            break;
    }
}

void TplButton::PaintFocusMark(QImage& bitmap) const {
    if (buttonStyle_ == TplButtonStyle::bsRoundRect ||
        buttonStyle_ == TplButtonStyle::bsRoundRectNoFrame) {
        const QRegion mark =
            RoundRectRegion(QSize(width() - 4, height() - 4), 5, 5).translated(2, 2);
        ForEachOutlinePixel(mark, [&bitmap](int x, int y) {
            if (((x + y) & 1) == 0) SetPixel(bitmap, x, y, qRgb(0x20, 0x20, 0x20));
        });
        return;
    }
    QRect mark = rect().adjusted(2, 2, -2, -2);
    if (buttonStyle_ == TplButtonStyle::bsFlat) {
        if (flatFrameType_ == TplBtnFrameType::bffBump) mark.adjust(0, 0, 1, 1);
        if (flatFrameType_ == TplBtnFrameType::bffEtched) mark.adjust(0, 0, -1, -1);
    }
    DrawFocusRect(bitmap, mark);
}

void TplButton::UpdateWindowRegion() {
    if (buttonStyle_ == TplButtonStyle::bsRoundRect ||
        buttonStyle_ == TplButtonStyle::bsRoundRectNoFrame) {
        setMask(RoundRectRegion(size(), kRoundCornerSize, kRoundCornerSize));
    } else {
        clearMask();
    }
}

}  // namespace teishutsu
