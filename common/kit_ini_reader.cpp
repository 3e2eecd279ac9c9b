/*
 * Answers a key, a key list or a section from a parse kept per path, with one shared lookup that
 * fills the cache on first use.
 */
#include "common/kit_ini_reader.h"

#include <utility>

#include "common/ini_file.h"

namespace teishutsu {

const IniText* KitIniReader::File(const Text& relativePath) {
    auto known = files_.find(relativePath);
    if (known == files_.end()) {
        // A nullopt result is stored too, so that file stays absent for this reader even if it is
        // created later. An exception leaves before emplace and stores nothing.
        std::optional<IniText> file = ReadIniText(folder_, relativePath);
        known = files_.emplace(relativePath, std::move(file)).first;
    }
    // Nodes of a std::map do not move, so the pointer outlasts later insertions.
    return known->second ? &*known->second : nullptr;
}

Text KitIniReader::Read(const Text& relativePath, const Text& section, const Text& key,
                        const Text& defaultValue) {
    const IniText* file = File(relativePath);
    return file != nullptr ? file->Value(section, key, defaultValue) : defaultValue;
}

std::vector<Text> KitIniReader::ListKeys(const Text& relativePath, const Text& section) {
    const IniText* file = File(relativePath);
    return file != nullptr ? file->Keys(section) : std::vector<Text>{};
}

std::vector<IniKeyValue> KitIniReader::ReadSection(const Text& relativePath, const Text& section) {
    const IniText* file = File(relativePath);
    return file != nullptr ? file->Section(section) : std::vector<IniKeyValue>{};
}

}  // namespace teishutsu
