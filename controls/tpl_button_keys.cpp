// The button and the keyboard: the dialog-key step, and the keys the
// focused button sees itself.
//
// Dialog keys: a form hands Enter and Escape to its buttons before the
// focused control sees them (Escape presses the Cancel button wherever the
// focus is). Qt has no such step, so one application-wide event filter plays
// it: a key press for any widget is first offered to the TplButtons of that
// widget's window.

#include "controls/tpl_button_keys.h"

#include <QCoreApplication>
#include <QKeyEvent>

#include "controls/tpl_button.h"

namespace teishutsu {
namespace {

class DialogKeyDispatcher final : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter &&
            key->key() != Qt::Key_Escape) {
            return false;
        }
        QWidget* window = static_cast<QWidget*>(watched)->window();
        const auto buttons = window->findChildren<TplButton*>();
        for (TplButton* button : buttons) {
            if (button->window() != window) continue;  // a button of a child dialog
            if (button->DialogKey(key->key(), key->modifiers())) {
                key->accept();
                return true;
            }
        }
        return false;
    }
};

constexpr Qt::KeyboardModifiers kDialogKeyBlockers =
    Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;

bool IsEnterKey(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

}  // namespace

void InstallDialogKeyDispatcher() {
    static bool installed = false;
    if (installed || QCoreApplication::instance() == nullptr) return;
    installed = true;
    QCoreApplication::instance()->installEventFilter(
        new DialogKeyDispatcher(QCoreApplication::instance()));
}

bool TplButton::DialogKey(int key, Qt::KeyboardModifiers modifiers) {
    if ((modifiers & kDialogKeyBlockers) != Qt::NoModifier || !hasFocusHandling_) return false;
    // A hidden or disabled button cannot be pressed by the mouse; the keys
    // must not press it either.
    if (!isEnabled() || !isVisibleTo(window())) return false;
    const bool focused = window()->focusWidget() == this;
    if ((IsEnterKey(key) && focused) || (key == Qt::Key_Escape && cancel_)) {
        Click();
        return true;
    }
    return false;
}

void TplButton::keyPressEvent(QKeyEvent* event) {
    emit OnKeyDown(event->key(), event->modifiers());
    if (IsEnterKey(event->key())) {
        // Enter that the dialog-key check left (Shift held, HasFocus off):
        // the click handler runs, the form's result stays as it is.
        emit OnClick();
    } else if (!event->text().isEmpty() && event->key() != Qt::Key_Escape) {
        emit OnKeyPress(event->text());
    }
    event->accept();
}

void TplButton::keyReleaseEvent(QKeyEvent* event) {
    if (IsEnterKey(event->key())) {
        pressed_ = false;
        Repaint();
    }
    event->accept();
}

}  // namespace teishutsu
