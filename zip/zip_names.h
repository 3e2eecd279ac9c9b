// The archive writer's rules for masks, paths and stored names. They test
// bytes such as ":", "\" and ".." character by character: the second byte of
// a double-byte character (the 0x5C of 表 or ソ) is never taken for a
// separator, as the platform's own path functions never take it for one.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/text.h"

namespace teishutsu::zip {

// ASCII letters of single-byte characters upper-cased; trail bytes (which
// may have the codes of "a" to "z") are left alone.
Text UpperCaseAscii(std::string_view text);

// The ELF hash of `upperCaseName` (h = (h << 4) + byte, the top four bits
// folded back in and cleared).
std::uint32_t ElfHash(std::string_view upperCaseName);

// "name1; name2;..." split at ";", each part trimmed of blanks and its "/"
// read as "\". Empty parts are dropped.
std::vector<Text> SplitMasks(std::string_view masks);

bool HasWildcards(std::string_view mask);

// The writer's own wildcard rule, letter case aside: "*" matches any run of
// characters (none included), "?" exactly one character, anything else
// itself. A pattern of "*" or "*.*" matches every name. A double-byte
// character counts as one character.
bool WildcardMatch(std::string_view pattern, std::string_view name);

// The same rule over UTF-8 names of the disk that have no CP932 form.
bool WildcardMatchUtf8(std::string_view pattern, std::string_view name);

// A path is absolute when it holds a ":" or two separators in a row, or
// begins with "\" (a root of the POSIX file system).
bool IsAbsolutePath(std::string_view path);

// One trailing "\" dropped, unless the text is a single character or the
// separator follows a ":" (a drive root keeps it).
Text NormalizeBaseDirectory(std::string_view folder);

// `path` made absolute against `currentFolder` (ignored when `path` is
// already absolute), with "." and ".." parts resolved and runs of separators
// joined. A trailing "\" is kept.
Text ExpandPath(std::string_view path, std::string_view currentFolder);

// `folder` and `name` joined by one separator.
Text JoinPath(std::string_view folder, std::string_view name);

struct StoreOptions {
    bool soStripDrive = true;  // drive ("C:\") or share ("\\server\share\") and a leading "\"
    bool soRemoveDots = true;  // leading "..\" parts
};

// The stored name of a found path: prefixes removed by `options`, the rest
// kept byte for byte (separators stay "\").
Text StoredNameFor(std::string_view path, const StoreOptions& options);

// A UTF-8 text in CP932 for messages, "?" for every character without a
// CP932 form.
Text LossyCp932(std::string_view utf8);

}  // namespace teishutsu::zip
