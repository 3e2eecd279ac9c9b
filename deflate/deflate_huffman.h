// Prefix codes for Deflate blocks: optimal code lengths under a length limit,
// and the canonical codes of RFC 1951 §3.2.2 for given lengths.
#pragma once

#include <cstdint>

namespace teishutsu::deflate {

// The largest alphabet handled (the literal/length alphabet with its two
// unused symbols).
inline constexpr int kMaxHuffmanSymbols = 288;

// Fills `lengthsBits[0..symbolCount)` with the code lengths of a prefix code
// that is optimal among those of at most `maxBits` bits for `counts`.
// Symbols with a count of 0 get no code, except that the code always has at
// least two symbols (when fewer than two are used, symbols 0 or 1 fill in):
// a code of a single symbol is incomplete, which some decoders refuse for
// the code-length code. Requires symbolCount <= 2^maxBits and <= 288.
void BuildCodeLengths(const std::uint32_t* counts, int symbolCount, int maxBits,
                      std::uint8_t* lengthsBits);

// The canonical code of every symbol with a length, bit-reversed so that it
// can be sent least significant bit first as Deflate packs bits.
void BuildCanonicalCodes(const std::uint8_t* lengthsBits, int symbolCount, std::uint16_t* codes);

}  // namespace teishutsu::deflate
