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
//  7. nothing is cached: each call reads or writes the file at that moment
//     (KitIniReader, in common/kit_ini_reader.h, is the one exception, for
//     work that reads many keys in one go).
// Lines beginning with ";" are comments; how lines, sections and repeated
// names are told apart is in common/ini_text.h. Texts are CP932 bytes, passed
// through unchanged.
#pragma once

#include <optional>
#include <vector>

#include "common/ini_text.h"
#include "common/kit_ini.h"
#include "platform/text.h"

namespace teishutsu {

// The file functions take the program folder and a path relative to it: a
// kit's INI file is read and written only inside the kit folder. A missing
// file, or a link that leads out of the kit folder, reads as no file. A file
// that is there but cannot be read as one (a folder, a FIFO or a device in
// its place, a file above 16 MiB, a read the system refuses) raises
// Error("<full path> を読み込めません。<reason>"): it is a damaged kit, and
// defaults in its place would hide that.

// The whole file parsed once, or nothing when there is no file.
std::optional<IniText> ReadIniText(const ProgramFolder& folder, const Text& relativePath);

// The value of `key` in `section`, or `defaultValue` (rule 1).
Text ReadIniValue(const ProgramFolder& folder, const Text& relativePath, const Text& section,
                  const Text& key, const Text& defaultValue = {});

// The names of all keys of `section` in file order; empty when the file or
// section is missing.
std::vector<Text> ListIniKeys(const ProgramFolder& folder, const Text& relativePath,
                              const Text& section);

// The keys of `section` in file order with the values a read of each gives,
// from one reading of the file.
std::vector<IniKeyValue> ReadIniSection(const ProgramFolder& folder, const Text& relativePath,
                                        const Text& section);

// Writes one key (rule 6). The file is replaced atomically (a temporary file
// in the same folder, flushed, renamed over the old one), so a crash never
// leaves a half-written file; a file the user may not write is never replaced
// behind its back. A link is written through only to a file inside the kit
// folder. Throws Error("<full path> に書き込めません") on any failure.
void WriteIniValue(const ProgramFolder& folder, const Text& relativePath, const Text& section,
                   const Text& key, const Text& value);

}  // namespace teishutsu
