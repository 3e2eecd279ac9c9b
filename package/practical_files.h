// The files of the practical folder that go into the submission file.
#pragma once

#include <string>
#include <vector>

#include "common/kit_ini.h"
#include "platform/clock.h"
#include "platform/text.h"

namespace teishutsu {

// Appends to `files` the full kit paths of the files below `folder`, in the
// order the file system lists them (no sorting), the files of a sub-folder
// at the place where the sub-folder was met. Hidden sub-folders are entered;
// links to folders are not followed. Every file met is logged to the kit's
// log of `programFolder` as "TSMain：実技フォルダファイル名：" and its bare
// name; hidden files are logged but not collected. A folder that does not
// exist gives nothing.
//
// A file or folder whose name has no form in the kit's code page (or holds
// a "\", which the kit would read as a separator) cannot be collected; its
// native path is added to `unconvertible` when that is given, so that the
// caller can refuse the build instead of losing the file. A folder stands
// there for its contents. Hidden files are not among them: they are never
// collected.
void CollectPracticalFiles(const ProgramFolder& programFolder, const Text& folder,
                           std::vector<Text>& files,
                           std::vector<std::string>* unconvertible = nullptr,
                           const Clock& clock = SystemClock());

}  // namespace teishutsu
