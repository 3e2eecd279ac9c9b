// The recursive file search every file list of the system is made with.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text.h"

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
// UTF-8 paths) when it is given, never silently lost: a file that would be
// listed, and a folder that would be searched (its contents cannot be named,
// so the folder stands for them). That list is sorted in the same order.
// The pattern is matched on folders too, as the file system's search does, so
// a pattern other than "*.*" also limits which sub-folders are searched.
// Links to folders are never followed (platform/file_system.h).
void ListFiles(const Text& folder, std::uint16_t attributeMask, bool acceptPlainFiles,
               const Text& pattern, std::vector<Text>& result, bool searchSubFolders,
               bool clearReadOnlyAndHidden, std::vector<std::string>* unconvertible = nullptr);

// The locale-aware, case-insensitive order of the sort above (ties broken
// byte-wise so the order is total).
bool FileListLess(const Text& left, const Text& right);

// True when a file with these attributes and this size passes the attribute
// test of ListFiles above.
bool PassesAttributeTest(std::uint32_t attributes, std::uint64_t sizeBytes,
                         std::uint32_t attributeMask, bool acceptPlainFiles);

// The key of FileListLess for one path (CP932): keys compare as the paths do,
// but for ties, which FileListLess breaks by the bytes.
std::wstring FileListSortKey(const Text& path);

// Sorts `paths` (CP932) ascending in the order of FileListLess.
void SortFileList(std::vector<Text>& paths);

// The locale whose collation the order follows (CollationName of
// platform/collation.h): on Linux "ja_JP.UTF-8" unless the user's names
// another language. Chosen once per process.
const std::string& FileListCollationName();

// True when the name `name` matches `pattern` (both CP932) as the file
// system's search does: "*" matches any run of characters, "?" one character
// (a double-byte character counts as one), ASCII letters match without regard
// to case, and a pattern ending in ".*" also matches the names that match it
// without that ending, so "*.*" matches every name, one without a dot too.
bool MatchesFilePattern(const Text& name, const Text& pattern);

}  // namespace teishutsu
