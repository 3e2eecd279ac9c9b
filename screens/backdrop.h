// The textured bands of the screens: a picture of the kit tiled over a
// picture control, shifted 10 pixels to the right, framed by a 2-pixel dark
// green line centred on the control's edges.
#pragma once

#include <QImage>
#include <QLabel>
#include <QSize>

#include "platform/text.h"

namespace teishutsu {

// The outline colour of every band, ARGB 0xFF006400.
inline constexpr QRgb kBackdropOutline = 0xFF006400;

// The band's bitmap: `texture` tiled from (10, 0), then the outline. A null
// texture leaves the fill out (the bitmap stays transparent there) and draws
// only the outline. An empty size gives a null image.
QImage RenderBackdrop(QSize size, const QImage& texture);

// Paints `picture` from the file at `kitPath` over its own size: the control
// keeps the bitmap until it is painted again. A missing or undecodable file
// leaves only the outline, silently.
void PaintBackdrop(QLabel& picture, const Text& kitPath);

// The same over `size` (the completion backdrop passes its window's size and
// the control is resized to it first).
void PaintBackdrop(QLabel& picture, const Text& kitPath, QSize size);

}  // namespace teishutsu
