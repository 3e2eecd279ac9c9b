// The files of the practical folder that go into the submission file.
#pragma once

#include <string>
#include <vector>

#include "common/file_tree.h"
#include "common/kit_ini.h"
#include "platform/clock.h"
#include "platform/text.h"

namespace teishutsu {

// One file to store: its path below the practical folder in kit form (the
// entry's name is "実技用\" and this) and the name the file system gave it.
struct PracticalFile {
    Text relativePath;
    std::string nativeRelativePath;  // the same below the practical folder, "/"
    std::string nativePath;
};

struct PracticalCollection {
    std::vector<PracticalFile> files;
    // What cannot be stored as it is (common/file_tree.h), hidden files and
    // dangling links aside: the build must refuse it by name, never lose it.
    std::vector<TreeItem> problems;
};

// Appends to `collection` the files below the practical folder of
// `programFolder`, in the order the file system lists them (no sorting), the
// files of a sub-folder at the place where the sub-folder was met. Hidden
// sub-folders are entered; links are followed only within the kit folder.
// Every file met is logged to the kit's log as "TSMain：実技フォルダファイル
// 名：" and its bare name; hidden files (office owner files among them) are
// logged but not collected, and so are dangling links, with a line saying
// so. A practical folder that does not exist gives nothing.
void CollectPracticalFiles(const ProgramFolder& programFolder, PracticalCollection& collection,
                           const Clock& clock = SystemClock());

// Whether the files met are logged: the build logs them, the proctor's
// check, which changes nothing in the kit, does not.
enum class PracticalFileLog { kEachFile, kNone };

// The same with each file to store handed to `onFile` as it is met (a
// kFile item, which it may take apart) instead of collected.
void CollectPracticalFiles(const ProgramFolder& programFolder, const TreeItemVisitor& onFile,
                           std::vector<TreeItem>& problems, const Clock& clock = SystemClock(),
                           PracticalFileLog logging = PracticalFileLog::kEachFile);

}  // namespace teishutsu
