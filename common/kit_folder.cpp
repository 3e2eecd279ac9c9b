/*
 * Turns a folder name from a command line into a program folder by making it absolute, converting
 * it, and only then checking the disk through the converted path; each failure yields the same
 * message with the name as it was given.
 */
#include "common/kit_folder.h"

#include <algorithm>

#include "common/kit_path.h"
#include "platform/file_system.h"

namespace teishutsu {
namespace {

bool IsSystemName(std::string_view name) {
    constexpr std::string_view kSystem = "system";
    // Equal lengths keep kSystem[i] in range below. Only A to Z is folded, so 'S' (83) becomes 's'
    // (115).
    if (name.size() != kSystem.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c =
            (name[i] >= 'A' && name[i] <= 'Z') ? static_cast<char>(name[i] + 32) : name[i];
        if (c != kSystem[i]) return false;
    }
    return true;
}

KitFolderArgument Problem(const char* what, const std::string& nativePath) {
    return {std::nullopt, std::string(what) + ": " + nativePath};
}

constexpr const char* kNotAKit = "キットのフォルダーではありません";

}  // namespace

bool HoldsSystemFolder(const ProgramFolder& folder) {
    return std::ranges::any_of(ListDirectory(folder.path), [](const DirectoryEntry& entry) {
        return (entry.attributes & attr::kDirectory) != 0 && IsSystemName(entry.nativeName);
    });
}

KitFolderArgument KitFolderFromArgument(const std::string& nativePath, bool requireSystemFolder) {
    const std::optional<std::string> absolute = AbsoluteNativePath(nativePath);
    if (!absolute) return Problem(kNotAKit, nativePath);
    // Used by its native name: its kit form need not lead back to it.
    const ProgramFolder folder = ProgramFolderFromNative(*absolute);
    // With `requireSystemFolder` false the short circuit skips the directory listing, and
    // existence alone decides.
    if (!DirectoryExists(folder.path) || (requireSystemFolder && !HoldsSystemFolder(folder))) {
        return Problem(kNotAKit, nativePath);
    }
    return {folder, {}};
}

}  // namespace teishutsu
