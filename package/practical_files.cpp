#include "package/practical_files.h"

#include "common/app_log.h"
#include "common/kit_path.h"
#include "common/messages.h"
#include "package/zip_names.h"
#include "platform/file_system.h"

namespace teishutsu {
namespace {

// A name read from the disk that holds a real "\" would be split there by
// every kit path operation, so it has no faithful kit form either.
bool HasSeparator(const Text& name) {
    for (std::size_t i = 0; i < name.size(); i += CharacterWidthAt(name, i)) {
        if (name[i] == '\\') return true;
    }
    return false;
}

}  // namespace

void CollectPracticalFiles(const ProgramFolder& programFolder, const Text& folder,
                           std::vector<Text>& files, std::vector<std::string>* unconvertible,
                           const Clock& clock) {
    Text base = folder;
    AddTrailingBackslash(base);
    for (const DirectoryEntry& entry : ListDirectory(base)) {
        const bool isFolder = (entry.attributes & attr::kDirectory) != 0;
        const bool hidden = (entry.attributes & attr::kHidden) != 0;
        const bool hasKitName = entry.hasKitName && !HasSeparator(entry.name);
        if (!hasKitName) {
            if (!isFolder) {
                AppendLog(programFolder,
                          log_lines::TSMainPracticalFileName(zip::LossyCp932(entry.nativeName)), {},
                          "log.txt", clock);
            }
            if ((isFolder || !hidden) && unconvertible != nullptr) {
                std::string native = NativePath(base).value_or(std::string());
                unconvertible->push_back(native + entry.nativeName);
            }
            continue;
        }
        if (isFolder) {
            CollectPracticalFiles(programFolder, base + entry.name, files, unconvertible, clock);
            continue;
        }
        AppendLog(programFolder, log_lines::TSMainPracticalFileName(entry.name), {}, "log.txt",
                  clock);
        if (hidden) continue;
        files.push_back(base + entry.name);
    }
}

}  // namespace teishutsu
