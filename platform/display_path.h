// A path as this system's users read and type it. The native form of the
// Windows build writes "/" between names ("C:/exam/kit"), which no proctor
// expects there; what a program prints goes through this.
#pragma once

#include <string>

namespace teishutsu {

// `nativePath` in the form the system's own programs show: on Windows with
// "\" ("C:\exam\kit"); on POSIX as it is, "\" being a character of names there.
std::string DisplayPath(const std::string& nativePath);

}  // namespace teishutsu
