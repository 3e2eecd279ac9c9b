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

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "platform/text.h"

namespace teishutsu {

// One key of a section and its value (rule 3 and rule 4 applied).
struct IniKeyValue {
    Text key;
    Text value;
};

// A file's bytes parsed once: every question below is answered from that one
// parse, so a caller that reads many keys of one file pays for the file once.
// Only where the section headers and key lines begin is kept (32-bit offsets;
// blank lines and comments are not kept at all): such a line takes at least
// two bytes with its ending, so the model is at most twice the file's size
// besides the bytes themselves, whatever the file holds.
// The parser's own records of a line and of a section, in ini_text.cpp.
struct IniLine;
struct IniSpan;

class IniText {
  public:
    // Contents of up to 4 GiB less one byte; the file functions take at most
    // 16 MiB.
    explicit IniText(Text contents);

    const Text& bytes() const { return contents_; }

    // The value of `key` in the first section named `section`, or
    // `defaultValue`.
    Text Value(const Text& section, const Text& key, const Text& defaultValue = {}) const;

    // The name of every key line of the first section named `section`, in
    // file order: a repeated key is listed each time, an empty name
    // ("=value") too.
    std::vector<Text> Keys(const Text& section) const;

    // Every key line of the first section named `section` in file order, as
    // Keys lists them, each with the value Value gives for that name with an
    // empty default (a repeated key's first value).
    std::vector<IniKeyValue> Section(const Text& section) const;

    // The same entries one at a time, for a caller that keeps only some of
    // them: nothing the size of the section is built.
    void ForEachInSection(const Text& section,
                          const std::function<void(const IniKeyValue&)>& visit) const;

    // The file after writing one key by rule 6. The value's leading blanks
    // are not written, since a read drops them; writing the value a key
    // already has leaves the file as it is.
    Text WithValue(const Text& section, const Text& key, const Text& value) const;

  private:
    IniLine LineAt(std::uint32_t begin) const;
    bool FindSection(std::string_view name, IniSpan& span) const;
    bool FindKey(const IniSpan& span, std::string_view key, IniLine& found) const;

    Text contents_;
    std::size_t bodyBegin_ = 0;           // after the byte order mark, if any
    std::vector<std::uint32_t> headers_;  // where each section header begins
    std::vector<std::uint32_t> keys_;     // where each key line begins
};

// The functions of IniText on bytes that are parsed for this one question.
Text ReadIniValueFromBytes(const Text& contents, const Text& section, const Text& key,
                           const Text& defaultValue = {});
std::vector<Text> ListIniKeysFromBytes(const Text& contents, const Text& section);
std::vector<IniKeyValue> ReadIniSectionFromBytes(const Text& contents, const Text& section);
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
