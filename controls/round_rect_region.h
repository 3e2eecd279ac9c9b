// Window regions with rounded corners, built scan line by scan line so that
// the corner pixels are exactly those whose centres lie outside the corner
// ellipse (no platform polygon rounding in between).
#pragma once

#include <QRegion>
#include <QSize>

namespace teishutsu {

// The pixels of the rectangle (0, 0)-(size) whose corners are cut by an
// ellipse `cornerWidth` wide and `cornerHeight` high. An empty size gives an
// empty region.
QRegion RoundRectRegion(QSize size, int cornerWidth, int cornerHeight);

}  // namespace teishutsu
