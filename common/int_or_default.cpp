/*
 * Turns decimal or hexadecimal text into a signed 32-bit integer. ParseInt32 does all the parsing
 * and yields nothing for text that is malformed or out of range; IntOrDefault answers that with
 * the caller's default, StrToInt with an Error quoting the text.
 */
#include "common/int_or_default.h"

#include "common/error.h"

namespace teishutsu {
namespace {

constexpr int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Eight digits fill 32 bits, so the shift never pushes out a set bit; leading zeros count towards
// the eight.
constexpr std::size_t kMaxHexDigits = 8;
constexpr std::uint64_t kNegativeLimit = 2147483648U;  // |INT32_MIN|

}  // namespace

std::optional<std::int32_t> ParseInt32(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const std::string_view rest = text.substr(i);
    if (rest.empty()) return std::nullopt;

    std::size_t prefix = 0;
    // The sign comes before the prefix: "-$10" gives -16, while "$-10" fails on its "-".
    if (rest[0] == '$' || rest[0] == 'x' || rest[0] == 'X') {
        prefix = 1;
    } else if (rest.size() >= 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')) {
        prefix = 2;
    }

    if (prefix != 0) {
        const std::string_view digits = rest.substr(prefix);
        if (digits.empty() || digits.size() > kMaxHexDigits) return std::nullopt;
        std::uint32_t pattern = 0;
        for (const char c : digits) {
            const int digit = HexDigitValue(c);
            if (digit < 0) return std::nullopt;
            pattern = (pattern << 4) | static_cast<std::uint32_t>(digit);
        }
        // Unsigned negation wraps, so "-$80000000" stays the 32-bit pattern.
        if (negative) pattern = 0U - pattern;
        // Patterns from 80000000 up come out negative: "$FFFFFFFF" gives -1.
        return static_cast<std::int32_t>(pattern);
    }

    std::uint64_t magnitude = 0;
    for (const char c : rest) {
        // Blanks are skipped only in front, so "12 " is refused.
        if (c < '0' || c > '9') return std::nullopt;
        magnitude = magnitude * 10 + static_cast<std::uint64_t>(c - '0');
        // Leading zeros may be many, so the range is checked on the value.
        if (magnitude > kNegativeLimit) return std::nullopt;
    }
    // Negated in 64 bits, because 2147483648 has no positive 32-bit form.
    if (negative) return static_cast<std::int32_t>(-static_cast<std::int64_t>(magnitude));
    if (magnitude == kNegativeLimit) return std::nullopt;
    return static_cast<std::int32_t>(magnitude);
}

// A result equal to the default does not show whether the text parsed.
std::int32_t IntOrDefault(std::string_view text, std::int32_t defaultValue) {
    return ParseInt32(text).value_or(defaultValue);
}

std::int32_t StrToInt(const Text& text) {
    if (auto value = ParseInt32(text)) return *value;
    throw Error("'" + text + Sjis("' は有効な整数値ではありません。"));
}

}  // namespace teishutsu
