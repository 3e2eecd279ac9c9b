// The modal result of a form, as the screens' buttons hand it over: a click
// gives the form the button's ModalResult, and a modal form whose result is
// not 0 ends its modal run with it once the current event (the click and its
// handler) is over, so a handler can still put it back to 0.
#pragma once

class QWidget;

namespace teishutsu {

// A form that keeps a modal result of its own (the screens' base class).
class ModalResultTarget {
  public:
    virtual ~ModalResultTarget() = default;
    virtual int modalResult() const = 0;
    // Stores the result; a result other than 0 ends a running modal run
    // after the current event.
    virtual void setModalResult(int result) = 0;
};

// The form a control sits on: its top-level window.
QWidget* ParentForm(QWidget* control);

// Gives `form` the modal result `result` (also 0). A ModalResultTarget
// stores it; any other QDialog is closed with a result other than 0 by
// CommitModalResult.
void SetFormModalResult(QWidget* form, int result);

// Called after a click handler has run: a plain QDialog given a result other
// than 0 is closed with it now. ModalResultTargets close themselves.
void CommitModalResult(QWidget* form, int result);

}  // namespace teishutsu
