// Decoding of UTF-8, the form names take on disk. Names from disk need not be
// well-formed, so every caller decides what a bad byte stands for.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace teishutsu {

struct Utf8Character {
    char32_t code = 0;
    std::size_t lengthBytes = 0;
};

// The character that begins at `index`, or nothing when the bytes there do not
// begin a well-formed sequence: a stray continuation byte, a cut sequence, an
// overlong form, a surrogate or a value past U+10FFFF.
constexpr std::optional<Utf8Character> DecodeUtf8At(std::string_view text, std::size_t index) {
    const auto lead = static_cast<unsigned char>(text[index]);
    if (lead < 0x80) return Utf8Character{lead, 1};
    std::size_t length = 0;
    char32_t code = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1FU;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0FU;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07U;
    } else {
        return std::nullopt;
    }
    if (index + length > text.size()) return std::nullopt;
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[index + k]);
        if ((next & 0xC0U) != 0x80U) return std::nullopt;
        code = (code << 6) | (next & 0x3FU);
    }
    constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        return std::nullopt;
    }
    return Utf8Character{code, length};
}

}  // namespace teishutsu
