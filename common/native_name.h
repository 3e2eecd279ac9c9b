// Names as the file system gives them (UTF-8 on Linux, though any bytes but
// "/" and NUL), and what the kit can make of them: the kit is read on
// Windows, in Shift_JIS, so a name must have a CP932 form and hold none of
// the characters Windows keeps out of names.
#pragma once

#include <string>
#include <string_view>

#include "platform/text.h"

namespace teishutsu {

enum class NameProblem {
    kNone,
    kNoShiftJisForm,    // a character (or a byte) without a CP932 form
    kWindowsCharacter,  // \ / : * ? " < > | or a control character
};

// What keeps `nativeName` (one name, no separators) out of the kit.
NameProblem ProblemOfName(std::string_view nativeName);

// A native name or path in the two forms messages and lines are made of.
struct DisplayForms {
    std::string utf8;  // well-formed: every ill-formed byte is U+FFFD
    Text cp932;        // "?" for every character without a CP932 form
};
DisplayForms DisplayFormsOf(std::string_view native);

}  // namespace teishutsu
