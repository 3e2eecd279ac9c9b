// The Windows side of platform/qt/window_actions.h. Windows draws the
// title-bar buttons a window's styles ask for, and Qt gives a dialog or a
// message box neither minimise nor maximise: there is nothing to tell.
#include "platform/qt/window_actions.h"

namespace teishutsu {

void OfferNeitherMinimiseNorMaximise(QWidget& /*window*/) {}

}  // namespace teishutsu
