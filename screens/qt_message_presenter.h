// The coded message box on the screens: a QMessageBox with the code's
// caption, icon, buttons (はい / いいえ / キャンセル / OK) and default button,
// modal, kept on top and brought to the front. A box with Yes and No cannot
// be closed or escaped without choosing one of them.
#pragma once

#include <QString>
#include <exception>

#include "common/coded_message.h"
#include "platform/text.h"

class QMessageBox;
class QWidget;

namespace teishutsu {

// The owner handle ShowCodedMessage takes, for a screen.
inline void* MessageOwner(QWidget* screen) {
    return screen;
}

class QtMessagePresenter final : public MessagePresenter {
  public:
    // `owner` is a QWidget* (MessageOwner) or null. Returns 1, 2, 6 or 7, or
    // 0 when no box could be shown.
    int Present(void* owner, const MessageBoxRequest& request) override;
};

// The box Present() shows, not yet shown: tests look at it and answer it.
// The caller owns it. Each button carries its answer in the "answer"
// property; AnswerOf() reads the answer of the button that was clicked.
QMessageBox* BuildMessageBox(QWidget* owner, const MessageBoxRequest& request);
int AnswerOf(const QMessageBox& box);

// The message as the box shows it: CP932 to QString, "\r\n" as one break.
QString MessageBoxText(const MessageBoxRequest& request);

// The coded message for an error no operation expected, caught at the edge
// of a slot: an E11 box with the error's text (a kit Error's CP932 text; the
// standard library's messages are ASCII or UTF-8 and are converted).
Text UnexpectedErrorMessage(const std::exception& error);

}  // namespace teishutsu
