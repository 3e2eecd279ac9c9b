// The kit's INI files, read and written by the rules of the Windows
// private-profile functions that the kit's other programs use:
//  1. a missing file, section or key reads as the caller's default;
//  2. section and key names match without regard to ASCII letter case,
//     everything else byte for byte;
//  3. the value is the text after the first "=", blanks trimmed, one pair of
//     enclosing double or single quotes removed;
//  4. a value is read up to 2047 bytes (cut there, never inside a character);
//  5. the keys of a section can be listed in file order;
//  6. a write replaces a key in place, or adds it at the end of its section,
//     or adds the section at the end of the file, or creates the file; every
//     other line stays byte for byte (its line ending kept);
//  7. nothing is cached: each call reads or writes the file at that moment.
// Lines beginning with ";" are comments; how lines, sections and repeated
// names are told apart is in common/ini_text.h. Texts are CP932 bytes, passed
// through unchanged. Paths are full kit paths (common/kit_path.h).
#pragma once

#include <vector>

#include "common/ini_text.h"
#include "platform/text.h"

namespace teishutsu {

// The value of `key` in `section`, or `defaultValue` (rule 1). Never fails.
Text ReadIniValue(const Text& fullPath, const Text& section, const Text& key,
                  const Text& defaultValue = {});

// The names of all keys of `section` in file order; empty when the file or
// section is missing.
std::vector<Text> ListIniKeys(const Text& fullPath, const Text& section);

// Writes one key (rule 6). The file is replaced atomically (a temporary file
// in the same folder, flushed, renamed over the old one), so a crash never
// leaves a half-written file; a file the user may not write is never replaced
// behind its back. Throws Error("<full path> に書き込めません") on any failure.
void WriteIniValue(const Text& fullPath, const Text& section, const Text& key, const Text& value);

}  // namespace teishutsu
