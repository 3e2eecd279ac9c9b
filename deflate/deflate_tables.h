// The fixed tables of RFC 1951 that the parser and the block writer share:
// length and distance symbols with their extra bits (§3.2.5), the fixed code
// lengths (§3.2.6) and the order of the code-length code lengths (§3.2.7).
#pragma once

#include <array>
#include <cstdint>

namespace teishutsu::deflate {

inline constexpr int kMinMatchBytes = 3;
inline constexpr int kMaxMatchBytes = 258;
inline constexpr int kWindowBytes = 32768;

inline constexpr int kLiteralCount = 256;
inline constexpr int kEndOfBlock = 256;
inline constexpr int kFirstLengthSymbol = 257;
inline constexpr int kLitLenSymbols = 286;  // 286 and 287 never occur in a stream
inline constexpr int kDistanceSymbols = 30;
inline constexpr int kCodeLengthSymbols = 19;

inline constexpr int kMaxCodeBits = 15;       // literal/length and distance codes
inline constexpr int kMaxCodeLengthBits = 7;  // the code-length code

// One parsed item of a block: a literal byte (below 256), or a match stored
// as (distance << 8) | (length - 3). A match has distance 1 or more, so every
// match token is 256 or more.
using Token = std::uint32_t;

constexpr Token LiteralToken(std::uint8_t byte) {
    return byte;
}
constexpr Token MatchToken(std::uint32_t lengthBytes, std::uint32_t distanceBytes) {
    return distanceBytes << 8 | (lengthBytes - kMinMatchBytes);
}
constexpr bool IsLiteral(Token token) {
    return token < 256;
}
constexpr std::uint32_t TokenLengthCode(Token token) {
    return token & 0xFF;
}  // length - 3
constexpr std::uint32_t TokenDistance(Token token) {
    return token >> 8;
}

inline constexpr std::array<std::uint16_t, 29> kLengthBase = {
    3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
    31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
inline constexpr std::array<std::uint8_t, 29> kLengthExtraBits = {
    0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
inline constexpr std::array<std::uint16_t, 30> kDistanceBase = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
inline constexpr std::array<std::uint8_t, 30> kDistanceExtraBits = {
    0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
    6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
inline constexpr std::array<std::uint8_t, kCodeLengthSymbols> kCodeLengthOrder = {
    16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

namespace detail {

constexpr std::array<std::uint8_t, 256> MakeLengthSymbols() {
    std::array<std::uint8_t, 256> symbols{};
    for (int index = 0; index < 29; ++index) {
        const int first = kLengthBase[static_cast<std::size_t>(index)] - kMinMatchBytes;
        const int count = 1 << kLengthExtraBits[static_cast<std::size_t>(index)];
        for (int offset = 0; offset < count && first + offset < 256; ++offset) {
            const int code = first + offset;
            symbols[static_cast<std::size_t>(code)] = static_cast<std::uint8_t>(index);
        }
    }
    // 258 has a symbol of its own although 227 + 31 would reach it too.
    symbols[255] = 28;
    return symbols;
}

// Distances up to 256 get a table entry each; beyond that every symbol's
// range starts at a multiple of 128 (after subtracting 1), so the second
// table is indexed by (distance - 1) >> 7.
constexpr std::array<std::uint8_t, 512> MakeDistanceSymbols() {
    std::array<std::uint8_t, 512> symbols{};
    for (int index = 0; index < kDistanceSymbols; ++index) {
        const int first = kDistanceBase[static_cast<std::size_t>(index)] - 1;
        const int count = 1 << kDistanceExtraBits[static_cast<std::size_t>(index)];
        for (int offset = 0; offset < count; ++offset) {
            const int code = first + offset;
            if (code < 256) {
                symbols[static_cast<std::size_t>(code)] = static_cast<std::uint8_t>(index);
            } else {
                const int slot = 256 + (code >> 7);
                symbols[static_cast<std::size_t>(slot)] = static_cast<std::uint8_t>(index);
            }
        }
    }
    return symbols;
}

}  // namespace detail

inline constexpr std::array<std::uint8_t, 256> kLengthSymbolIndex = detail::MakeLengthSymbols();
inline constexpr std::array<std::uint8_t, 512> kDistanceSymbolTable = detail::MakeDistanceSymbols();

// Index 0-28 of the length symbol (symbol 257 + index) for length - 3.
constexpr int LengthSymbolIndex(std::uint32_t lengthCode) {
    return kLengthSymbolIndex[lengthCode];
}

// Distance symbol 0-29 of a distance of 1 to 32768.
constexpr int DistanceSymbol(std::uint32_t distanceBytes) {
    const std::uint32_t code = distanceBytes - 1;
    // One load from a chosen index, which compiles without a branch.
    const std::uint32_t slot = code < 256 ? code : 256 + (code >> 7);
    return kDistanceSymbolTable[slot];
}

// Code lengths of the fixed literal/length code; every fixed distance code has 5 bits.
constexpr int FixedLitLenBits(int symbol) {
    return symbol < 144 ? 8 : symbol < 256 ? 9 : symbol < 280 ? 7 : 8;
}
inline constexpr int kFixedDistanceBits = 5;

}  // namespace teishutsu::deflate
