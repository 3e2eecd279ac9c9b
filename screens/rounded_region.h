// The rounded shape of the screens: the window's rectangle with its corners
// cut by an ellipse 20 pixels wide and 20 high.
#pragma once

#include <QRegion>
#include <QSize>

class QWidget;

namespace teishutsu {

inline constexpr int kScreenCornerSize = 20;

QRegion ScreenShape(QSize windowSize);

// Sets the shape of `window` from its size at this moment and redraws. A
// platform without shaped windows leaves it rectangular, silently.
void ApplyRoundedRegion(QWidget& window);

}  // namespace teishutsu
