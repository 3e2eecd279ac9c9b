// Whole numbers in the kit's texts. A text converts when it is any number of
// leading spaces, an optional "+" or "-", and then either decimal digits or a
// hexadecimal prefix ("$", "x", "X", "0x", "0X") followed by one to eight
// hexadecimal digits of either case, with nothing after them. Decimal values
// must lie in the signed 32-bit range; hexadecimal digits are the 32-bit
// pattern ("$FFFFFFFF" is -1), and a "-" negates either.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/text.h"

namespace teishutsu {

// The value of the text, or nothing when it does not convert.
std::optional<std::int32_t> ParseInt32(std::string_view text);

// The value of the text, or `defaultValue` when it does not convert.
std::int32_t IntOrDefault(std::string_view text, std::int32_t defaultValue);

// The value of the text; throws Error("'<text>' は有効な整数値ではありません。")
// when it does not convert.
std::int32_t StrToInt(const Text& text);

}  // namespace teishutsu
