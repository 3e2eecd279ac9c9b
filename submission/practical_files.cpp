/*
 * Walks the practical folder and sorts each item it is handed into one of three ends: a callback
 * for files to store, a problem list for what cannot be stored, or nothing more than a log line.
 * One overload does the walk; the other calls it with a callback that fills a collection, so both
 * apply the same tests. The order of those tests decides where an item with several odd properties
 * ends up.
 */
#include "submission/practical_files.h"

#include <optional>
#include <string_view>

#include "common/app_log.h"
#include "common/messages.h"
#include "common/native_name.h"
#include "platform/file_system.h"

namespace teishutsu {

void CollectPracticalFiles(const ProgramFolder& programFolder, PracticalCollection& collection,
                           const Clock& clock) {
    CollectPracticalFiles(
        programFolder,
        [&](TreeItem& item) {
            // The strings can be moved out because the visitor below does not touch the item again
            // after onFile.
            collection.files.push_back({std::move(item.relativePath),
                                        std::move(item.nativeRelativePath),
                                        std::move(item.nativePath)});
        },
        collection.problems, clock);
}

void CollectPracticalFiles(const ProgramFolder& programFolder, const TreeItemVisitor& onFile,
                           std::vector<TreeItem>& problems, const Clock& clock,
                           PracticalFileLog logging) {
    const auto root = NativePath(programFolder.Join(Sjis("実技用")));
    const auto kit = NativePath(programFolder.path);
    if (!root || !kit) return;
    std::optional<KitLog> kitLog;
    if (logging == PracticalFileLog::kEachFile)
        kitLog.emplace(programFolder, Text{}, "log.txt", clock);
    // Held and written some at a time: all of them are in the log when the
    // walk returns, before the save reads the log into the archive.
    const auto log = [&](const Text& line) {
        if (kitLog) kitLog->Hold(line);
    };
    WalkFileTree(*root, *kit, [&](TreeItem& item) {
        // Tested before the hidden attribute, so a hidden folder handed over here still counts as
        // a problem.
        if (item.isFolder) {
            problems.push_back(std::move(item));
            return;
        }
        const std::size_t slash = item.nativeRelativePath.find_last_of('/');
        // "a/b.txt" has its slash at 1 and gives "b.txt". The view points into the item, so it
        // must be used before the item is moved.
        const std::string_view bareName = std::string_view(item.nativeRelativePath)
                                              .substr(slash == std::string::npos ? 0 : slash + 1);
        log(log_lines::TSMainPracticalFileName(DisplayFormsOf(bareName).cp932));
        // Comes before the state tests, so a hidden item is logged but never becomes a problem,
        // whatever its state.
        if ((item.attributes & attr::kHidden) != 0) return;
        if (item.state == TreeItemState::kDanglingLink) {
            log(log_lines::TSMainDanglingLinkSkipped(item.relativePath));
            return;
        }
        if (item.state != TreeItemState::kFile) {
            problems.push_back(std::move(item));
            return;
        }
        onFile(item);
    });
}

}  // namespace teishutsu
