// Texts of the kit: byte strings in code page 932 (Shift_JIS as Windows
// writes it). Lengths and positions count bytes. Conversion to and from UTF-8
// happens only at the edges (cp932.h): the file system, the screens
// and the tools.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace teishutsu {

// A CP932 byte string. A plain alias keeps the standard algorithms at hand;
// the name says which encoding the bytes are in.
using Text = std::string;

// True for the first byte of a double-byte character (0x81-0x9F, 0xE0-0xFC).
constexpr bool IsLeadByte(char byte) {
    const auto b = static_cast<unsigned char>(byte);
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// Width in bytes of the character that begins at `index`: 2 for a lead byte
// with a byte after it, else 1.
constexpr std::size_t CharacterWidthAt(std::string_view text, std::size_t index) {
    return (IsLeadByte(text[index]) && index + 1 < text.size()) ? 2 : 1;
}

// True when the byte at `index` begins a character, that is, it is not the
// second byte of a double-byte character. Scans from the start, because a
// trail byte can take any value (0x40-0xFC, 0x5C "\" included).
constexpr bool IsCharacterStart(std::string_view text, std::size_t index) {
    std::size_t position = 0;
    while (position < index) position += CharacterWidthAt(text, position);
    return position == index;
}

// The longest prefix of at most `maxBytes` bytes that does not end inside a
// double-byte character.
std::string_view CutAtBytes(std::string_view text, std::size_t maxBytes);

// The system's literals are written in UTF-8 in the sources and used as
// CP932. Every literal given here is convertible; one that is not is a
// programming error and aborts.
Text Sjis(std::string_view utf8Literal);

}  // namespace teishutsu
