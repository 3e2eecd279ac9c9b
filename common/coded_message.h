// Coded messages: the first three characters of a message text say its kind,
// its buttons and its default button ("E11…" is an error with OK, "Q22…" a
// question with Yes and No, No preselected). The box itself is shown by a
// presenter: Qt's on the screens, a scripted one in tests.
#pragma once

#include <optional>
#include <string>

#include "platform/text.h"

namespace teishutsu {

// Answers of a message box, the same numbers as a screen's ModalResult.
enum MessageAnswer : int { kNoAnswer = 0, kOk = 1, kCancel = 2, kYes = 6, kNo = 7 };

enum class MessageIcon { kNone, kError, kInformation, kQuestion, kWarning };
enum class MessageButtons { kOk, kYesNo, kYesNoCancel };

// What the three code characters and the detail make of a message.
struct MessageBoxRequest {
    Text caption;  // "エラー", "情報", "確認", "警告" or empty (CP932)
    MessageIcon icon = MessageIcon::kNone;
    MessageButtons buttons = MessageButtons::kOk;
    int defaultButton = 1;  // 1-based position among the buttons
    Text message;           // from the fourth byte on, detail appended, cut at 1000 bytes (CP932)
    // The same message in UTF-8 with the names of the detail as they are on
    // disk, cut at the same measure, when the detail came with such a form;
    // empty otherwise. What a presenter shows when it is set.
    std::string displayMessage;
};

// Nothing when the text takes the status-bar path (empty, or its second
// character is not "1", "2" or "3").
// `displayDetail`, when not empty, is `detail` in UTF-8 with its names as
// on disk (Error::displayText).
std::optional<MessageBoxRequest> ParseCodedMessage(const Text& codedText, const Text& detail,
                                                   const std::string& displayDetail = {});

// Shows the box modally to `owner` (an opaque window handle of the screens;
// null for none), topmost and brought to the front, and returns the answer.
class MessagePresenter {
  public:
    virtual ~MessagePresenter() = default;
    virtual int Present(void* owner, const MessageBoxRequest& request) = 0;
};

// The status-bar path has no status bar here: it returns 0.
int ShowCodedMessage(MessagePresenter& presenter, void* owner, const Text& codedText,
                     const Text& detail = {}, const std::string& displayDetail = {});

}  // namespace teishutsu
