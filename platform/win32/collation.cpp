#include "platform/collation.h"

#include <windows.h>

#include <vector>

#include "platform/win32/wide_text.h"

namespace teishutsu {
namespace {

struct Collation {
    std::wstring locale;
    std::string name;
};

// The user's locale, as Explorer sorts its lists by it; "ja-JP", the exam
// PCs' own, where the user has none the system can collate by.
const Collation& TheCollation() {
    static const Collation collation = [] {
        wchar_t user[LOCALE_NAME_MAX_LENGTH] = {};
        std::wstring locale = L"ja-JP";
        if (GetUserDefaultLocaleName(user, LOCALE_NAME_MAX_LENGTH) > 0 && user[0] != L'\0' &&
            IsValidLocaleName(user)) {
            locale = user;
        }
        return Collation{locale, win32::Utf8FromWide(locale).value_or("ja-JP")};
    }();
    return collation;
}

std::wstring Utf16Of(std::u32string_view text) {
    std::wstring wide;
    wide.reserve(text.size());
    for (char32_t c : text) {
        if (c == U'\0' || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = 0xFFFD;
        if (c >= 0x10000) {
            c -= 0x10000;
            wide += static_cast<wchar_t>(0xD800 + (c >> 10));
            wide += static_cast<wchar_t>(0xDC00 + (c & 0x3FF));
        } else {
            wide += static_cast<wchar_t>(c);
        }
    }
    return wide;
}

}  // namespace

std::wstring FoldedCollationKey(std::u32string_view text) {
    const std::wstring wide = Utf16Of(text);
    const Collation& collation = TheCollation();
    constexpr DWORD kFlags = LCMAP_SORTKEY | NORM_IGNORECASE;
    const int length = static_cast<int>(wide.size());
    const int keyBytes = LCMapStringEx(collation.locale.c_str(), kFlags, wide.c_str(), length,
                                       nullptr, 0, nullptr, nullptr, 0);
    std::vector<unsigned char> bytes(static_cast<std::size_t>(keyBytes > 0 ? keyBytes : 0));
    if (keyBytes <= 0 ||
        LCMapStringEx(collation.locale.c_str(), kFlags, wide.c_str(), length,
                      reinterpret_cast<LPWSTR>(bytes.data()), keyBytes, nullptr, nullptr, 0) <= 0) {
        // No key from the system: the folded code points still give an order.
        std::wstring folded = wide;
        CharLowerBuffW(folded.data(), static_cast<DWORD>(folded.size()));
        return folded;
    }
    // The system's key is bytes compared as unsigned bytes; one wide
    // character per byte keeps that order under a wide-string comparison.
    std::wstring key;
    key.reserve(bytes.size());
    for (unsigned char byte : bytes) key += static_cast<wchar_t>(byte);
    return key;
}

const std::string& CollationName() {
    return TheCollation().name;
}

}  // namespace teishutsu
