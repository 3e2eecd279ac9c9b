// The two questions the kit-path mapping (platform/file_system.cpp) asks of
// the system, which each system answers in its own file.
#pragma once

#include <string>
#include <vector>

namespace teishutsu {

// True when an entry of that name exists (a link itself, not followed).
bool NativeNameExists(const std::string& nativePath);

// The names of the entries of a native folder ("" is the current one),
// without "." and ".."; none when it cannot be read.
std::vector<std::string> NamesInNativeFolder(const std::string& nativeFolder);

}  // namespace teishutsu
