#include "screens/header_drag.h"

#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace teishutsu {

HeaderDrag::HeaderDrag(QWidget* window) : QObject(window), window_(window) {}

void HeaderDrag::Register(QWidget* control) {
    if (control == nullptr) return;
    control->installEventFilter(this);
}

void HeaderDrag::Begin(QWidget* control, QMouseEvent* press) {
    control_ = control;
    tracking_ = true;
    manual_ = false;
    pressGlobal_ = press->globalPosition().toPoint();
    windowAtPress_ = window_->pos();

    // The window system's own move, as a title bar would start it. Only a
    // press the window system delivered can start it; it declines (false)
    // where no window manager runs. Qt tells an X11 window manager that the
    // move runs while the left button is down, so a move begun with another
    // button would not end at its release and the window would go on
    // following the mouse: those presses are followed by hand.
    bool started = false;
    if (systemMoveAllowed_ && press->spontaneous() && press->button() == Qt::LeftButton &&
        window_->windowHandle() != nullptr) {
        started = window_->windowHandle()->startSystemMove();
    }
    manual_ = !started;
}

void HeaderDrag::Follow(QPoint globalPosition) {
    if (!manual_) {
        // The system move was accepted, yet the mouse still reaches us and
        // the window has not moved: nothing runs it, so follow by hand.
        if (window_->pos() != windowAtPress_) {
            End();
            return;
        }
        manual_ = true;
    }
    window_->move(windowAtPress_ + (globalPosition - pressGlobal_));
}

void HeaderDrag::End() {
    tracking_ = false;
    manual_ = false;
    control_ = nullptr;
}

bool HeaderDrag::eventFilter(QObject* watched, QEvent* event) {
    auto* control = qobject_cast<QWidget*>(watched);
    if (control == nullptr) return false;
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            auto* press = static_cast<QMouseEvent*>(event);
            emit MouseDown(control, press);
            Begin(control, press);
            return true;
        }
        case QEvent::MouseMove: {
            if (!tracking_ || control != control_) return false;
            auto* move = static_cast<QMouseEvent*>(event);
            if (move->buttons() == Qt::NoButton) {
                End();  // the release went to the window system's move
                return false;
            }
            Follow(move->globalPosition().toPoint());
            return true;
        }
        case QEvent::MouseButtonRelease:
            if (!tracking_ || control != control_) return false;
            if (static_cast<QMouseEvent*>(event)->buttons() == Qt::NoButton) End();
            return true;
        default:
            return false;
    }
}

}  // namespace teishutsu
