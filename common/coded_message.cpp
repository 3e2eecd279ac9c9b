#include "common/coded_message.h"

#include <algorithm>
#include <string_view>

namespace teishutsu {
namespace {

// The longest message a box shows.
constexpr std::size_t kMaxMessageBytes = 1000;

// Where the message proper begins: after the kind, the buttons and the
// default button.
constexpr std::size_t kCodeBytes = 3;

constexpr int ButtonCount(MessageButtons buttons) {
    switch (buttons) {
        case MessageButtons::kOk:
            return 1;
        case MessageButtons::kYesNo:
            return 2;
        case MessageButtons::kYesNoCancel:
            return 3;
    }
    return 1;
}

}  // namespace

std::optional<MessageBoxRequest> ParseCodedMessage(const Text& codedText, const Text& detail) {
    if (codedText.size() < 2) return std::nullopt;
    MessageBoxRequest request;
    switch (codedText[1]) {
        case '1':
            request.buttons = MessageButtons::kOk;
            break;
        case '2':
            request.buttons = MessageButtons::kYesNo;
            break;
        case '3':
            request.buttons = MessageButtons::kYesNoCancel;
            break;
        default:
            return std::nullopt;
    }
    switch (codedText[0]) {
        case 'E':
            request.caption = Sjis("エラー");
            request.icon = MessageIcon::kError;
            break;
        case 'I':
            request.caption = Sjis("情報");
            request.icon = MessageIcon::kInformation;
            break;
        case 'Q':
            request.caption = Sjis("確認");
            request.icon = MessageIcon::kQuestion;
            break;
        case 'W':
            request.caption = Sjis("警告");
            request.icon = MessageIcon::kWarning;
            break;
        default:
            break;
    }
    const char defaultCode = codedText.size() > 2 ? codedText[2] : '1';
    const int buttonCount = ButtonCount(request.buttons);
    request.defaultButton = (defaultCode >= '1' && defaultCode <= '3') ? defaultCode - '0' : 1;
    // A default beyond the buttons there are falls back to the first, as the
    // platform's box does.
    if (request.defaultButton > buttonCount) request.defaultButton = 1;

    Text full = codedText;
    if (!detail.empty()) full += "\r\n\r\n" + detail;
    const std::string_view message =
        std::string_view(full).substr(std::min(kCodeBytes, full.size()));
    request.message = Text(CutAtBytes(message, kMaxMessageBytes));
    return request;
}

int ShowCodedMessage(MessagePresenter& presenter, void* owner, const Text& codedText,
                     const Text& detail) {
    auto request = ParseCodedMessage(codedText, detail);
    // The status-bar path: no screen has a status bar, so nothing is shown.
    if (!request) return kNoAnswer;
    try {
        return presenter.Present(owner, *request);
    } catch (...) {
        // A box that cannot be shown answers 0, which every caller takes
        // like any answer other than Yes.
        return kNoAnswer;
    }
}

}  // namespace teishutsu
