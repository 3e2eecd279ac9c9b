// The recursive file search every file list of the system is made with.
#pragma once

#include <cstdint>
#include <vector>

#include "common/text.h"

namespace teishutsu {

// Adds to `result` the paths of the files below `folder` (CP932 kit paths)
// that match `pattern` ("*.*" matches every name) and pass the attribute test,
// then sorts the whole list ascending, locale-aware and without regard to
// letter case. A file is a candidate when its attributes share a bit with
// `attributeMask`, or `acceptPlainFiles` is set and its attributes are 0, or
// exactly the normal bit (0x80) with a size above 0; hidden candidates are left
// out. Folders are never added; with `searchSubFolders` they are searched,
// hidden ones too. With `clearReadOnlyAndHidden` each entry's read-only and
// hidden bits are cleared on disk. A missing folder adds nothing; no failure is
// raised. Names without a CP932 form are added to `unconvertible` (native
// UTF-8 paths) when it is given, never silently lost.
void ListFiles(const Text& folder, std::uint16_t attributeMask, bool acceptPlainFiles,
               const Text& pattern, std::vector<Text>& result, bool searchSubFolders,
               bool clearReadOnlyAndHidden, std::vector<std::string>* unconvertible = nullptr);

// The locale-aware, case-insensitive order of the sort above (ties broken
// byte-wise so the order is total).
bool FileListLess(const Text& left, const Text& right);

}  // namespace teishutsu
