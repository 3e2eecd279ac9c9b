// Code page 932 through Windows' own converter. The rules above the
// conversion (the two characters refused on purpose, the lone lead byte, the
// display form) are those of platform/posix/cp932.cpp: keep the two in step.
#include "platform/cp932.h"

#include <windows.h>

#include <algorithm>
#include <limits>

#include "platform/text.h"
#include "platform/unicode_name.h"
#include "platform/win32/wide_text.h"

namespace teishutsu {
namespace {

constexpr UINT kCodePage = 932;

bool IsAscii(std::string_view bytes) {
    return std::none_of(bytes.begin(), bytes.end(),
                        [](char c) { return (static_cast<unsigned char>(c) & 0x80) != 0; });
}

// Best-fit mappings refused: a character with no exact CP932 form has none,
// and "no form" is what the caller must hear, never a look-alike.
std::optional<std::string> ToCp932(std::string_view utf8) {
    if (IsAscii(utf8)) return std::string(utf8);
    const auto wide = win32::WideFromUtf8(utf8);
    if (!wide || wide->size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        return std::nullopt;
    }
    const int units = static_cast<int>(wide->size());
    BOOL usedDefault = FALSE;
    const int bytes = WideCharToMultiByte(kCodePage, WC_NO_BEST_FIT_CHARS, wide->data(), units,
                                          nullptr, 0, nullptr, &usedDefault);
    if (bytes <= 0 || usedDefault) return std::nullopt;
    std::string cp932(static_cast<std::size_t>(bytes), '\0');
    if (WideCharToMultiByte(kCodePage, WC_NO_BEST_FIT_CHARS, wide->data(), units, cp932.data(),
                            bytes, nullptr, &usedDefault) != bytes ||
        usedDefault) {
        return std::nullopt;
    }
    return cp932;
}

std::optional<std::string> ToUtf8(std::string_view cp932) {
    if (IsAscii(cp932)) return std::string(cp932);
    if (cp932.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        return std::nullopt;
    }
    const int inBytes = static_cast<int>(cp932.size());
    const int units =
        MultiByteToWideChar(kCodePage, MB_ERR_INVALID_CHARS, cp932.data(), inBytes, nullptr, 0);
    if (units <= 0) return std::nullopt;
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    if (MultiByteToWideChar(kCodePage, MB_ERR_INVALID_CHARS, cp932.data(), inBytes, wide.data(),
                            units) != units) {
        return std::nullopt;
    }
    return win32::Utf8FromWide(wide);
}

}  // namespace

std::optional<std::string> Cp932FromUtf8(std::string_view utf8) {
    // U+00A5 is C2 A5 and U+203E is E2 80 BE in UTF-8.
    if (utf8.find("\xC2\xA5") != std::string_view::npos ||
        utf8.find("\xE2\x80\xBE") != std::string_view::npos) {
        return std::nullopt;
    }
    if (auto cp932 = ToCp932(utf8)) return cp932;
    // A decomposed name has no form as it stands, yet names one Shift_JIS
    // character; the text as it stands comes first, as on Linux.
    const auto composed = ComposedForm(utf8);
    if (!composed || *composed == utf8) return std::nullopt;
    return ToCp932(*composed);
}

std::optional<std::string> Utf8FromCp932(std::string_view cp932) {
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
