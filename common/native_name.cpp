/*
 * Tests a native name against the characters Windows forbids and against CP932, and renders any
 * name or path for display, replacing what cannot be converted instead of failing.
 */
#include "common/native_name.h"

#include "common/utf8.h"
#include "platform/cp932.h"

namespace teishutsu {

NameProblem ProblemOfName(std::string_view nativeName) {
    // Checked on the native bytes: in UTF-8 an ASCII byte is always that
    // character, never part of another.
    for (const char c : nativeName) {
        // Where char is signed, bytes from 0x80 up would be negative without this cast and fall
        // below 0x20, so every Japanese name would count as holding a control character.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos) {
            return NameProblem::kWindowsCharacter;
        }
    }
    if (!Cp932FromUtf8(nativeName)) return NameProblem::kNoShiftJisForm;
    return NameProblem::kNone;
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

}  // namespace teishutsu
