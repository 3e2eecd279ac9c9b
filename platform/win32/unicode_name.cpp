#include "platform/unicode_name.h"

#include <windows.h>

#include "platform/win32/wide_text.h"

namespace teishutsu {
namespace {

// The UTF-8 form of what `map` makes of the UTF-16 form of `utf8`; `map`
// answers the length it needs when given no room, as the Win32 mapping
// functions do.
template <typename Map>
std::optional<std::string> Mapped(std::string_view utf8, Map map) {
    const std::optional<std::wstring> wide = win32::WideFromUtf8(utf8);
    if (!wide) return std::nullopt;
    if (wide->empty()) return std::string();
    const int source = static_cast<int>(wide->size());
    int room = map(wide->c_str(), source, nullptr, 0);
    // The guess can be short for NFC (a guess, by the function's own word):
    // it says so with ERROR_INSUFFICIENT_BUFFER and a better guess.
    for (int attempt = 0; attempt < 4 && room > 0; ++attempt) {
        std::wstring mapped(static_cast<std::size_t>(room), L'\0');
        const int length = map(wide->c_str(), source, mapped.data(), room);
        if (length > 0) {
            mapped.resize(static_cast<std::size_t>(length));
            return win32::Utf8FromWide(mapped);
        }
        if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER) return std::nullopt;
        room = -length > room ? -length : room * 2;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> ComposedForm(std::string_view utf8) {
    return Mapped(utf8, [](const wchar_t* source, int sourceLength, wchar_t* target, int room) {
        return ::NormalizeString(NormalizationC, source, sourceLength, target, room);
    });
}

// LCMapStringEx's upper case maps one UTF-16 unit to one, with the invariant
// locale's table: how NTFS's own upper-case table folds names.
std::optional<std::string> SimpleUpperCase(std::string_view utf8) {
    return Mapped(utf8, [](const wchar_t* source, int sourceLength, wchar_t* target, int room) {
        return ::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, source, sourceLength, target,
                               room, nullptr, nullptr, 0);
    });
}

}  // namespace teishutsu
