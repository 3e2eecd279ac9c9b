#include "platform/cp932.h"

#include <algorithm>

#include "platform/cp932_converter.h"
#include "platform/text.h"
#include "platform/unicode_name.h"

namespace teishutsu {
namespace {

bool IsAscii(std::string_view bytes) {
    return std::none_of(bytes.begin(), bytes.end(),
                        [](char c) { return (static_cast<unsigned char>(c) & 0x80) != 0; });
}

// Both code pages agree on every byte below 0x80, so names and paths in
// ASCII, the most common kind, need no converter at all.
std::optional<std::string> ToCp932(std::string_view utf8) {
    if (IsAscii(utf8)) return std::string(utf8);
    return SystemCp932FromUtf8(utf8);
}

std::optional<std::string> ToUtf8(std::string_view cp932) {
    if (IsAscii(cp932)) return std::string(cp932);
    return SystemUtf8FromCp932(cp932);
}

}  // namespace

std::optional<std::string> Cp932FromUtf8(std::string_view utf8) {
    // U+00A5 is C2 A5 and U+203E is E2 80 BE in UTF-8.
    if (utf8.find("\xC2\xA5") != std::string_view::npos ||
        utf8.find("\xE2\x80\xBE") != std::string_view::npos) {
        return std::nullopt;
    }
    if (auto cp932 = ToCp932(utf8)) return cp932;
    // A decomposed name (が as か and U+3099, as macOS writes them) has no
    // form as it stands, yet names one Shift_JIS character. The text as it
    // stands comes first: composing it would also turn characters that have
    // a form of their own into others (the IBM ideograph U+F929 into U+6717,
    // with other bytes; Å U+212B into U+00C5, with none).
    const auto composed = ComposedForm(utf8);
    if (!composed || *composed == utf8) return std::nullopt;
    return ToCp932(*composed);
}

std::optional<std::string> Utf8FromCp932(std::string_view cp932) {
    // Checked here rather than left to the converter: a lone lead byte at the
    // end must be reported, never dropped quietly.
    for (std::size_t i = 0; i < cp932.size(); i += CharacterWidthAt(cp932, i)) {
        if (IsLeadByte(cp932[i]) && i + 1 >= cp932.size()) return std::nullopt;
    }
    return ToUtf8(cp932);
}

std::string Utf8ForDisplay(std::string_view cp932) {
    if (auto utf8 = Utf8FromCp932(cp932)) return *utf8;
    std::string result;
    for (std::size_t i = 0; i < cp932.size();) {
        const std::size_t width = CharacterWidthAt(cp932, i);
        if (auto piece = Utf8FromCp932(cp932.substr(i, width))) {
            result += *piece;
        } else {
            result += "\xEF\xBF\xBD";
        }
        i += width;
    }
    return result;
}

}  // namespace teishutsu
