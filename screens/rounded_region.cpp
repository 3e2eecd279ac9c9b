/*
 * Works out a window's rounded shape from its current size and sets it as the mask.
 */
#include "screens/rounded_region.h"

#include <QWidget>

#include "controls/round_rect_region.h"

namespace teishutsu {

QRegion ScreenShape(QSize windowSize) {
    return RoundRectRegion(windowSize, kScreenCornerSize, kScreenCornerSize);
}

void ApplyRoundedRegion(QWidget& window) {
    const QRegion shape = ScreenShape(window.size());
    // An empty shape leaves the earlier mask in place.
    if (shape.isEmpty()) return;
    window.setMask(shape);
    window.update();
}

}  // namespace teishutsu
