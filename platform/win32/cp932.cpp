// Code page 932 through Windows' own converter.
#include "platform/cp932_converter.h"

#include <windows.h>

#include <limits>

#include "platform/win32/wide_text.h"

namespace teishutsu {
namespace {

constexpr UINT kCodePage = 932;

}  // namespace

// Best-fit mappings refused: a character with no exact CP932 form has none,
// and "no form" is what the caller must hear, never a look-alike.
std::optional<std::string> SystemCp932FromUtf8(std::string_view utf8) {
    const auto wide = win32::WideFromUtf8(utf8);
    // The converter counts in int, so a longer text is refused before the cast could change its
    // length.
    if (!wide || wide->size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        return std::nullopt;
    }
    const int units = static_cast<int>(wide->size());
    BOOL usedDefault = FALSE;
    // The first call only measures. usedDefault already reports here that some character has no
    // exact form, so such a text is refused before anything is allocated. An empty text also ends
    // at the check below, because the converter fails on a length of zero.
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

std::optional<std::string> SystemUtf8FromCp932(std::string_view cp932) {
    if (cp932.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        return std::nullopt;
    }
    const int inBytes = static_cast<int>(cp932.size());
    // MB_ERR_INVALID_CHARS makes a broken byte sequence fail the whole conversion instead of
    // turning into a substitute character. As above, the first call measures and the second must
    // fill exactly that many units.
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

}  // namespace teishutsu
