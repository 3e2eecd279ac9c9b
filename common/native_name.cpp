#include "common/native_name.h"

#include <algorithm>
#include <array>

#include "common/utf8.h"
#include "platform/cp932.h"
#include "platform/unicode_name.h"

namespace teishutsu {
namespace {

char AsciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
    }
    return true;
}

// Windows takes the part before the first dot, less the spaces before that
// dot, for the device name: "CON.tar.gz" and "con .txt" open the console.
// COM0 and LPT0 are not devices.
bool IsDeviceName(std::string_view name) {
    std::string_view base = name.substr(0, name.find('.'));
    while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
    static constexpr std::array<std::string_view, 4> kDevices = {"CON", "PRN", "AUX", "NUL"};
    if (std::any_of(kDevices.begin(), kDevices.end(), [&](std::string_view device) {
            return EqualsIgnoringAsciiCase(base, device);
        })) {
        return true;
    }
    return base.size() == 4 &&
           (EqualsIgnoringAsciiCase(base.substr(0, 3), "COM") ||
            EqualsIgnoringAsciiCase(base.substr(0, 3), "LPT")) &&
           base[3] >= '1' && base[3] <= '9';
}

}  // namespace

NameProblem ProblemOfName(std::string_view nativeName) {
    // Checked on the native bytes: in UTF-8 an ASCII byte is always that
    // character, never part of another.
    for (const char c : nativeName) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos) {
            return NameProblem::kWindowsCharacter;
        }
    }
    if (!Cp932FromUtf8(nativeName)) return NameProblem::kNoShiftJisForm;
    if (!nativeName.empty() && (nativeName.back() == ' ' || nativeName.back() == '.')) {
        return NameProblem::kWindowsName;
    }
    if (IsDeviceName(nativeName)) return NameProblem::kWindowsName;
    return NameProblem::kNone;
}

std::string ReceivingSideForm(const Text& kitName) {
    std::string name = Utf8FromCp932(kitName).value_or(kitName);
    while (!name.empty() && (name.back() == ' ' || name.back() == '.')) name.pop_back();
    return SimpleUpperCase(name).value_or(name);
}

DisplayForms DisplayFormsOf(std::string_view native) {
    DisplayForms forms;
    if (auto whole = Cp932FromUtf8(native)) {
        forms.utf8 = std::string(native);
        forms.cp932 = std::move(*whole);
        return forms;
    }
    for (std::size_t i = 0; i < native.size();) {
        const auto character = DecodeUtf8At(native, i);
        if (!character) {
            forms.utf8 += "\xEF\xBF\xBD";
            forms.cp932 += '?';
            // Skipping a single byte lets decoding resume right after it: "a\xFFb" becomes "a?b"
            // in CP932.
            ++i;
            continue;
        }
        const std::string_view piece = native.substr(i, character->lengthBytes);
        forms.utf8 += piece;
        forms.cp932 += Cp932FromUtf8(piece).value_or("?");
        i += character->lengthBytes;
    }
    return forms;
}

DisplayForms DisplayFormsOfKitText(const Text& cp932) {
    return {Utf8ForDisplay(cp932), cp932};
}

}  // namespace teishutsu
