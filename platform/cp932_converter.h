// The system's own code page 932 converter, which platform/cp932.cpp wraps
// in the rules both systems share: glibc's iconv on POSIX, Windows' code
// page functions there. Each gives the exact form or nothing, never a
// look-alike.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace teishutsu {

std::optional<std::string> SystemCp932FromUtf8(std::string_view utf8);
std::optional<std::string> SystemUtf8FromCp932(std::string_view cp932);

}  // namespace teishutsu
