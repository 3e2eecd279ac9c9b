// Paths inside the core: CP932 bytes with "\" as separator, exactly as the
// kit writes them. A 0x5C byte that is the second byte of a double-byte
// character (表 is 0x95 0x5C, ソ is 0x83 0x5C) belongs to that character and
// is never a separator. The platform layer maps these paths to the disk.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/kit_ini.h"

#include "platform/text.h"

namespace teishutsu {

// True when the byte at `index` is a real "\" separator.
bool IsSeparatorAt(std::string_view path, std::size_t index);

// Position of the last real separator, or npos.
std::size_t LastSeparator(std::string_view path);

// Appends "\" unless the path already ends in a real separator; an empty path
// becomes "\". A path ending in ソ or 表 gets its separator like any other.
void AddTrailingBackslash(Text& path);

// The folder part with its trailing separator ("a\b\c.txt" gives "a\b\"), or
// empty when the path has no separator.
Text ExtractFilePath(std::string_view path);

// The folder part without the trailing separator ("a\b\c.txt" gives "a\b").
Text ExtractFileDir(std::string_view path);

// The name after the last separator ("a\b\c.txt" gives "c.txt").
Text ExtractFileName(std::string_view path);

// True when `path` lies below `baseFolder` (compared byte for byte;
// `baseFolder` with or without its trailing separator).
bool IsInsideFolder(std::string_view path, std::string_view baseFolder);

// The program folder for the native folder `nativeFolder`. Its kit form
// (CP932, "?" for a character without a form) is made to stand for the
// native folder itself (MapKitFolder), so every kit path below it reaches
// that folder, whatever the kit form reads back as.
ProgramFolder ProgramFolderFromNative(const std::string& nativeFolder);

}  // namespace teishutsu
