// The kit's INI files for one run of work that reads many keys of them in one
// go (a build, a survey, a check): each file is read and parsed on its first
// use, and every later key of it is answered from that parse, by the rules of
// common/ini_file.h. A 16 MiB file read afresh for each key took seconds per
// build.
//
// So unlike ReadIniValue it does not see a file change after its first read.
// Keep one for the length of one such run, never across a write of a file it
// has read, and never where the program reads a key again because it may have
// changed.
#pragma once

#include <map>
#include <optional>
#include <vector>

#include "common/ini_text.h"
#include "common/kit_ini.h"
#include "platform/text.h"

namespace teishutsu {

class KitIniReader {
  public:
    explicit KitIniReader(ProgramFolder folder) : folder_(std::move(folder)) {}

    const ProgramFolder& folder() const { return folder_; }

    // As ReadIniValue, ListIniKeys and ReadIniSection on the program folder,
    // and raising as they do. A file that cannot be read is not remembered:
    // each later question about it reads it again and raises again.
    Text Read(const Text& relativePath, const Text& section, const Text& key,
              const Text& defaultValue = {});
    std::vector<Text> ListKeys(const Text& relativePath, const Text& section);
    std::vector<IniKeyValue> ReadSection(const Text& relativePath, const Text& section);

  private:
    // The parsed file, or null when there is none.
    const IniText* File(const Text& relativePath);

    ProgramFolder folder_;
    // By the relative path as asked for: callers name each file one way.
    std::map<Text, std::optional<IniText>> files_;
};

}  // namespace teishutsu
