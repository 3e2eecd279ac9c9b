/*
 * Sorts what a walk of one subfolder finds into files and problems, appending to the caller's
 * collection and logging the name of each item that is not a folder. If either path has no native
 * form, it returns with nothing collected or logged.
 */
#include "package/practical_files.h"

#include <string_view>

#include "common/app_log.h"
#include "common/messages.h"
#include "common/native_name.h"
#include "platform/file_system.h"

namespace teishutsu {

void CollectPracticalFiles(const ProgramFolder& programFolder, PracticalCollection& collection,
                           const Clock& clock) {
    const auto root = NativePath(programFolder.Join(Sjis("実技用")));
    const auto kit = NativePath(programFolder.path);
    if (!root || !kit) return;
    const auto log = [&](const Text& line) {
        AppendLog(programFolder, line, {}, "log.txt", clock);
    };
    for (TreeItem& item : WalkFileTree(*root, *kit)) {
        if (item.isFolder) {
            collection.problems.push_back(std::move(item));
            continue;
        }
        const std::size_t slash = item.nativeRelativePath.find_last_of('/');
        // A view into item, so it must be used before the moves below; "a/b.txt" gives "b.txt".
        const std::string_view bareName = std::string_view(item.nativeRelativePath)
                                              .substr(slash == std::string::npos ? 0 : slash + 1);
        log(log_lines::TSMainPracticalFileName(DisplayFormsOf(bareName).cp932));
        // Tested before the state, so a hidden dangling link or unusable item is dropped with only
        // its name logged.
        if ((item.attributes & attr::kHidden) != 0) continue;
        if (item.state == TreeItemState::kDanglingLink) {
            log(log_lines::TSMainDanglingLinkSkipped(item.relativePath));
            continue;
        }
        if (item.state != TreeItemState::kFile) {
            collection.problems.push_back(std::move(item));
            continue;
        }
        collection.files.push_back({std::move(item.relativePath),
                                    std::move(item.nativeRelativePath),
                                    std::move(item.nativePath)});
    }
}

}  // namespace teishutsu
