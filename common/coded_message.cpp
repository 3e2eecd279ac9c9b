#include "common/coded_message.h"

#include <algorithm>
#include <string_view>

#include "common/utf8.h"
#include "platform/cp932.h"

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

// The longest prefix of `utf8` whose CP932 form (a "?" for a character
// without one) takes at most `maxBytes`: the display form of a message is
// cut where its CP932 form is.
std::string_view CutUtf8AtCp932Bytes(std::string_view utf8, std::size_t maxBytes) {
    std::size_t cp932Bytes = 0;
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto character = DecodeUtf8At(utf8, i);
        const std::size_t length = character ? character->lengthBytes : 1;
        const std::size_t width =
            character ? Cp932FromUtf8(utf8.substr(i, length)).value_or("?").size() : 1;
        if (cp932Bytes + width > maxBytes) break;
        cp932Bytes += width;
        i += length;
    }
    return utf8.substr(0, i);
}

}  // namespace

std::optional<MessageBoxRequest> ParseCodedMessage(const Text& codedText, const Text& detail,
                                                   const std::string& displayDetail) {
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
    if (!displayDetail.empty()) {
        const std::string shown = Utf8ForDisplay(std::string_view(codedText).substr(
                                      std::min(kCodeBytes, codedText.size()))) +
                                  "\r\n\r\n" + displayDetail;
        request.displayMessage = std::string(CutUtf8AtCp932Bytes(shown, kMaxMessageBytes));
    }
    return request;
}

int ShowCodedMessage(MessagePresenter& presenter, void* owner, const Text& codedText,
                     const Text& detail, const std::string& displayDetail) {
    auto request = ParseCodedMessage(codedText, detail, displayDetail);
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
