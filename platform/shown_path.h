// A native path (platform/file_system.h) in the form the system's own
// programs show a person: the examinee compares it with what the file
// manager's address bar says.
#pragma once

#include <string>
#include <string_view>

namespace teishutsu {

// On Windows with "\" between the names ("C:\exam\site"), as Explorer writes
// it; elsewhere as it is.
std::string ShownNativePath(std::string_view nativePath);

}  // namespace teishutsu
