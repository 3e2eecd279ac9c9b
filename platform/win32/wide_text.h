// UTF-8, the native form of paths and arguments in this program, and UTF-16,
// what every Win32 call takes: converted at each call, never through the
// ANSI code page (a narrow call there turns "résumé.txt" into another name
// and cannot name "答案〜.txt" at all under code page 932).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace teishutsu::win32 {

// Nothing when `utf8` is not valid UTF-8.
std::optional<std::wstring> WideFromUtf8(std::string_view utf8);

// Nothing when `wide` holds a lone surrogate.
std::optional<std::string> Utf8FromWide(std::wstring_view wide);

}  // namespace teishutsu::win32
