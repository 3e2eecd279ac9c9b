#include "screens/backdrop.h"

#include <QBrush>
#include <QPainter>
#include <QPixmap>
#include <QTransform>

#include "screens/jpeg_image.h"

namespace teishutsu {

namespace {

// The tiling starts 10 pixels to the right: the bands' textures were laid
// out against that shift.
constexpr int kTextureShiftX = 10;

}  // namespace

QImage RenderBackdrop(QSize size, const QImage& texture) {
    if (size.isEmpty()) return {};
    QImage bitmap(size, QImage::Format_ARGB32_Premultiplied);
    bitmap.fill(Qt::transparent);
    QPainter painter(&bitmap);
    if (!texture.isNull()) {
        QBrush brush(texture);
        brush.setTransform(QTransform::fromTranslate(kTextureShiftX, 0));
        painter.fillRect(bitmap.rect(), brush);
    }
    // A 2-pixel line centred on the edges of (0, 0, width, height) leaves
    // one pixel inside the bitmap on every side; the pixels are set directly
    // so that no rasteriser rounding moves the line.
    const QColor outline = QColor::fromRgba(kBackdropOutline);
    const int width = size.width();
    const int height = size.height();
    painter.fillRect(0, 0, width, 1, outline);
    painter.fillRect(0, height - 1, width, 1, outline);
    painter.fillRect(0, 0, 1, height, outline);
    painter.fillRect(width - 1, 0, 1, height, outline);
    return bitmap;
}

void PaintBackdrop(QLabel& picture, const Text& kitPath) {
    PaintBackdrop(picture, kitPath, picture.size());
}

void PaintBackdrop(QLabel& picture, const Text& kitPath, QSize size) {
    if (picture.size() != size) picture.resize(size);
    const QImage bitmap = RenderBackdrop(size, LoadPictureFile(kitPath));
    picture.setPixmap(bitmap.isNull() ? QPixmap() : QPixmap::fromImage(bitmap));
}

}  // namespace teishutsu
