#include "controls/round_rect_region.h"

#include <QRect>
#include <algorithm>
#include <cmath>

namespace teishutsu {

// A pixel belongs to the shape when its centre lies inside the corner
// ellipse: for a row whose centre is dy above the ellipse's centre line, the
// ellipse reaches rx * sqrt(1 - (dy / ry)^2) sideways, and the first pixel
// whose centre x + 0.5 lies within that reach is the row's first pixel.
QRegion RoundRectRegion(QSize size, int cornerWidth, int cornerHeight) {
    const int width = size.width();
    const int height = size.height();
    if (width <= 0 || height <= 0) return {};
    const double rx = std::min(cornerWidth, width) / 2.0;
    const double ry = std::min(cornerHeight, height) / 2.0;
    if (rx <= 0.0 || ry <= 0.0) return {0, 0, width, height};

    const int cornerRows = static_cast<int>(std::ceil(ry));
    QRegion region;
    for (int row = 0; row < cornerRows && row < (height + 1) / 2; ++row) {
        const double dy = ry - (row + 0.5);
        const double reach = dy <= 0.0 ? rx : rx * std::sqrt(1.0 - (dy * dy) / (ry * ry));
        const int inset = std::max(0, static_cast<int>(std::ceil(rx - reach - 0.5)));
        if (2 * inset >= width) continue;
        region += QRect(inset, row, width - 2 * inset, 1);
        const int mirrored = height - 1 - row;
        if (mirrored != row) region += QRect(inset, mirrored, width - 2 * inset, 1);
    }
    if (height > 2 * cornerRows) {
        region += QRect(0, cornerRows, width, height - 2 * cornerRows);
    }
    return region;
}

}  // namespace teishutsu
