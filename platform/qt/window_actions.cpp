#include "platform/qt/window_actions.h"

#include <QWidget>
#include <QWindow>

namespace teishutsu {

void KeepTheAskedPlace(QWidget& window) {
    // Without a transient parent Qt names the root window in
    // WM_TRANSIENT_FOR, the ICCCM's "transient for the whole group".
    if (QWindow* handle = window.windowHandle()) handle->setTransientParent(nullptr);
}

}  // namespace teishutsu
