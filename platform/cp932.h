// Conversion between CP932 and UTF-8, the operating system's service (glibc's
// iconv here; the platform's own conversion on Windows).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace teishutsu {

// UTF-8 to CP932, or nothing when a character has no faithful CP932 form.
// A text that has no form as it stands is taken in its composed form (NFC),
// so that a decomposed が gives the bytes of が.
// "¥" (U+00A5) and "‾" (U+203E) count as having none: the converter would
// turn them into 0x5C and 0x7E, and 0x5C would then read as a separator.
std::optional<std::string> Cp932FromUtf8(std::string_view utf8);

// CP932 to UTF-8, or nothing when the bytes are not valid CP932 (a lone lead
// byte at the end included).
std::optional<std::string> Utf8FromCp932(std::string_view cp932);

// CP932 to UTF-8 for display, logs and messages: invalid bytes become U+FFFD.
std::string Utf8ForDisplay(std::string_view cp932);

}  // namespace teishutsu
