// IntOrDefault against a reference model built on std::from_chars.
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "common/error.h"
#include "common/int_or_default.h"

namespace {

// Returns nothing for text the parser must refuse. Spaces are skipped only in front; one behind
// the number stops from_chars short of the end, and the text is refused.
std::optional<std::int32_t> Reference(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    std::string_view hex;
    bool isHex = false;
    if (text.front() == '$' || text.front() == 'x' || text.front() == 'X') {
        hex = text.substr(1);
        isHex = true;
    } else if (text.starts_with("0x") || text.starts_with("0X")) {
        hex = text.substr(2);
        isHex = true;
    }
    if (isHex) {
        if (hex.empty() || hex.size() > 8) return std::nullopt;
        // A sign belongs before the prefix: -$1 is -1, $-1 is refused.
        if (hex.front() == '+' || hex.front() == '-') return std::nullopt;
        std::uint32_t pattern = 0;
        const auto [end, error] = std::from_chars(hex.data(), hex.data() + hex.size(), pattern, 16);
        if (error != std::errc() || end != hex.data() + hex.size()) return std::nullopt;
        // The digits are a 32-bit pattern: $FFFFFFFF is -1, and -$FFFFFFFF is 1. Negating in 64
        // bits keeps -$80000000 from overflowing; it wraps back to -2147483648.
        const std::int64_t signedValue = static_cast<std::int32_t>(pattern);
        return static_cast<std::int32_t>(
            static_cast<std::uint32_t>(negative ? -signedValue : signedValue));
    }
    // Refuses a second sign: without this, +-5 would reach from_chars as -5 and pass.
    if (text.front() < '0' || text.front() > '9') return std::nullopt;
    // The minus goes back on before parsing because -2147483648 fits while 2147483648 alone is out
    // of range.
    const std::string decimal = (negative ? "-" : "") + std::string(text);
    std::int32_t value = 0;
    const auto [end, error] =
        std::from_chars(decimal.data(), decimal.data() + decimal.size(), value);
    if (error != std::errc() || end != decimal.data() + decimal.size()) return std::nullopt;
    return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto expected = Reference(text);
    if (teishutsu::ParseInt32(text) != expected) std::abort();
    if (teishutsu::IntOrDefault(text, 12345) != expected.value_or(12345)) std::abort();
    try {
        // A number returned where the model has none compares unequal to the empty optional, so a
        // missed refusal aborts like a wrong value.
        if (teishutsu::StrToInt(text) != expected) std::abort();
    } catch (const teishutsu::Error&) {
        if (expected) std::abort();
    }
    return 0;
}
