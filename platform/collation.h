// The order of file lists: the collation of the user's language with letter
// case folded, as the system's own file lists sort names.
#pragma once

#include <string>
#include <string_view>

namespace teishutsu {

// The sort key of `text` (code points): two keys compared as wide strings
// give the order of their texts, equal for texts that differ only in letter
// case. A NUL stands for U+FFFD (no file name holds one).
std::wstring FoldedCollationKey(std::u32string_view text);

// The locale whose collation the order follows, chosen once per process. On
// POSIX the user's (LC_ALL, LC_COLLATE, LANG, the first one set) when it
// names a language, else "ja_JP.UTF-8", else "C.UTF-8", else "C"; on Windows
// the user's locale name ("ja-JP"), else "ja-JP".
const std::string& CollationName();

}  // namespace teishutsu
