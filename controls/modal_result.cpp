/*
 * Hands a button's result to its form in two steps, one before the click handler and one after it.
 */
#include "controls/modal_result.h"

#include <QDialog>
#include <QWidget>

namespace teishutsu {

QWidget* ParentForm(QWidget* control) {
    return control ? control->window() : nullptr;
}

void SetFormModalResult(QWidget* form, int result) {
    if (auto* target = dynamic_cast<ModalResultTarget*>(form)) target->setModalResult(result);
}

void CommitModalResult(QWidget* form, int result) {
    if (dynamic_cast<ModalResultTarget*>(form) != nullptr || result == 0) return;
    // A dialog the handler has already closed is hidden, and keeps the result it was closed with.
    if (auto* dialog = qobject_cast<QDialog*>(form); dialog && dialog->isVisible()) {
        dialog->done(result);
    }
}

}  // namespace teishutsu
