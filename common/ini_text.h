// The parse and write rules of the kit's INI files (common/ini_file.h) on
// bytes in memory, for the file functions and for the fuzz target. A file is
// a sequence of lines, each ended by CR LF, LF or a lone CR (or by the end of
// the file); a UTF-8 byte order mark before the first line is skipped. The
// lines before the first section header form a section without a name. Where
// a section name stands twice, only the first section of that name is read
// and written, as the platform does. A line of text without "=" is, to the
// platform, a key without a value: it reads as the default, hides a later key
// of its name, is not listed, and a write of that key gives it its value.
#pragma once

#include <vector>

#include "platform/text.h"

namespace teishutsu {

// The value of `key` in the first section named `section`, or `defaultValue`.
Text ReadIniValueFromBytes(const Text& contents, const Text& section, const Text& key,
                           const Text& defaultValue = {});

// The name of every key line of the first section named `section`, in file
// order: a repeated key is listed each time, an empty name ("=value") too.
std::vector<Text> ListIniKeysFromBytes(const Text& contents, const Text& section);

// One key of a section and its value (rule 3 and rule 4 applied).
struct IniKeyValue {
    Text key;
    Text value;
};

// Every key line of the first section named `section` in file order, as
// ListIniKeysFromBytes lists them, each with the value ReadIniValueFromBytes
// gives for that name with an empty default (a repeated key's first value),
// from one parse.
std::vector<IniKeyValue> ReadIniSectionFromBytes(const Text& contents, const Text& section);

// The file after writing one key by rule 6. The value's leading blanks are
// not written, since a read drops them; writing the value a key already has
// leaves the file as it is.
Text WriteIniValueToBytes(const Text& contents, const Text& section, const Text& key,
                          const Text& value);

// False when the entry cannot be stored faithfully, and WriteIniValue fails:
// a line break or a NUL in any of the three (a line break would add lines of
// its own, so an entry could add keys or sections; a NUL ends the text for
// every other reader), an empty key, "=" in the key or a key beginning with
// "[", ";" or the bytes of a UTF-8 byte order mark, "]" in the section name or
// a section name that ends in the first byte of a double-byte character.
bool CanStoreIniValue(const Text& section, const Text& key, const Text& value);

}  // namespace teishutsu
