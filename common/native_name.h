// Names as the file system gives them (UTF-8 on Linux, though any bytes but
// "/" and NUL), and what the kit can make of them: the kit is read on
// Windows, in Shift_JIS, so a name must have a CP932 form, hold none of
// the characters Windows keeps out of names and be a name Windows can
// create at all.
#pragma once

#include <string>
#include <string_view>

#include "platform/text.h"

namespace teishutsu {

enum class NameProblem {
    kNone,
    kNoShiftJisForm,    // a character (or a byte) without a CP932 form
    kWindowsCharacter,  // \ / : * ? " < > | or a control character
    // A name Windows cannot create: one that ends in a space or a dot (the
    // system drops them), or a device name (CON, PRN, AUX, NUL, COM1 to
    // COM9, LPT1 to LPT9, any case) alone or before an extension.
    kWindowsName,
};

// What keeps `nativeName` (one name, no separators) out of the kit.
NameProblem ProblemOfName(std::string_view nativeName);

// The form under which the receiving side's file system (NTFS, through the
// Windows name rules) tells the CP932 name `kitName` from others: read back
// as Windows reads it, trailing spaces and dots dropped, every letter in its
// simple upper case. Two names of one folder with the same form are one
// name there, and one file would overwrite the other.
std::string ReceivingSideForm(const Text& kitName);

// A native name or path in the two forms messages and lines are made of.
struct DisplayForms {
    std::string utf8;  // well-formed: every ill-formed byte is U+FFFD
    Text cp932;        // "?" for every character without a CP932 form
};
DisplayForms DisplayFormsOf(std::string_view native);

// A CP932 text of the kit (a message's fixed wording) in both forms.
DisplayForms DisplayFormsOfKitText(const Text& cp932);

inline DisplayForms& operator+=(DisplayForms& text, const DisplayForms& more) {
    text.utf8 += more.utf8;
    text.cp932 += more.cp932;
    return text;
}
inline DisplayForms operator+(DisplayForms text, const DisplayForms& more) {
    text += more;
    return text;
}

}  // namespace teishutsu
