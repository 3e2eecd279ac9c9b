#include "platform/unicode_name.h"

#include <windows.h>

#include <limits>

#include "platform/win32/wide_text.h"

namespace teishutsu {

std::optional<std::string> ComposedForm(std::string_view utf8) {
    const auto wide = win32::WideFromUtf8(utf8);
    if (!wide) return std::nullopt;
    if (wide->empty()) return std::string();
    if (wide->size() > static_cast<std::size_t>(std::numeric_limits<int>::max() / 4)) {
        return std::nullopt;
    }
    const int inUnits = static_cast<int>(wide->size());
    int capacity = NormalizeString(NormalizationC, wide->data(), inUnits, nullptr, 0);
    // The first answer is an estimate; the system says when it was short.
    for (int attempt = 0; capacity > 0 && attempt < 4; ++attempt) {
        std::wstring composed(static_cast<std::size_t>(capacity), L'\0');
        const int units =
            NormalizeString(NormalizationC, wide->data(), inUnits, composed.data(), capacity);
        if (units > 0) {
            composed.resize(static_cast<std::size_t>(units));
            return win32::Utf8FromWide(composed);
        }
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return std::nullopt;
        capacity = -units;
    }
    return std::nullopt;
}

std::optional<std::string> SimpleUpperCase(std::string_view utf8) {
    const auto wide = win32::WideFromUtf8(utf8);
    if (!wide) return std::nullopt;
    std::wstring upper;
    upper.reserve(wide->size());
    // Code point by code point, one for one: a mapping that would change the
    // length (ß to SS) is left out, as the simple mapping leaves it.
    for (std::size_t i = 0; i < wide->size();) {
        const bool pair = IS_HIGH_SURROGATE((*wide)[i]) && i + 1 < wide->size() &&
                          IS_LOW_SURROGATE((*wide)[i + 1]);
        const int units = pair ? 2 : 1;
        wchar_t mapped[4] = {};
        const int length = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, wide->data() + i,
                                         units, mapped, 4, nullptr, nullptr, 0);
        if (length == units) {
            upper.append(mapped, static_cast<std::size_t>(length));
        } else {
            upper.append(*wide, i, static_cast<std::size_t>(units));
        }
        i += static_cast<std::size_t>(units);
    }
    return win32::Utf8FromWide(upper);
}

}  // namespace teishutsu
