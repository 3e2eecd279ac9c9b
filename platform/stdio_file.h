// C streams on files named by native paths (UTF-8): fopen and remove on
// Linux; on Windows the wide calls, with the path converted to UTF-16 at the
// call (the narrow ones read it in the ANSI code page).
#pragma once

#include <cstdio>
#include <string>

namespace teishutsu {

// std::fopen's answer for `mode` ("rb", "wb", ...): nullptr with errno set
// when the file cannot be opened (EINVAL for a path that is not UTF-8).
std::FILE* OpenStdioFile(const std::string& nativePath, const char* mode);

// Removes the file; false with errno set when it cannot.
bool RemoveStdioFile(const std::string& nativePath);

// True when `nativePath` names the file `open` was opened on (by device and
// inode, or by volume serial and file index): the same file under another
// name counts. False when `nativePath` does not exist or cannot be asked.
bool IsSameFile(std::FILE* open, const std::string& nativePath);

}  // namespace teishutsu
