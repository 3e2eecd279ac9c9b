// The Unicode services names need and glibc lacks: the composed form (NFC)
// and the letter case the receiving side's file system folds. libutf8proc
// here; the Windows build has NormalizeString and its own upper-case table.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace teishutsu {

// The canonical composed form (NFC) of a UTF-8 text: が written as か and
// U+3099, as macOS and some copy tools write names, becomes U+304C. Nothing
// when the bytes are not well-formed UTF-8.
std::optional<std::string> ComposedForm(std::string_view utf8);

// Every code point replaced by its simple upper-case mapping (one code point
// for one, Unicode's UnicodeData.txt field 12), the way NTFS compares names:
// "a" and "A", "ａ" and "Ａ", "α" and "Α" fold into one. Nothing when the
// bytes are not well-formed UTF-8. (libutf8proc maps ß to ẞ, which the
// table does not; neither has a CP932 form, so no kit name meets it.)
std::optional<std::string> SimpleUpperCase(std::string_view utf8);

}  // namespace teishutsu
