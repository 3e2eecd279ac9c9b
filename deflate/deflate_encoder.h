// Raw Deflate (RFC 1951) of one stream, with the archive writer's settings.
// Any input gives a valid stream; memory per call is fixed whatever the size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "deflate/byte_stream.h"
#include "deflate/deflate_settings.h"

namespace teishutsu {

// Where the normal level's adjustment for text-like data stands: not yet
// decided, or decided for doubled limits or for the limits as set. A stream
// decides once; its pieces hand the state on (DeflatePiece).
enum class TextAdjustment : std::uint8_t { kUndecided, kDoubled, kKept };

struct DeflateResult {
    std::uint32_t crc32 = 0;  // CRC-32 of the source bytes
    std::uint64_t inSizeBytes = 0;
    std::uint64_t outSizeBytes = 0;
    TextAdjustment textAdjustment = TextAdjustment::kUndecided;  // at the end
};

// Reads `source` to its end and writes the raw Deflate stream to `sink`.
// Errors of either stream pass through unchanged; the encoder has none of its
// own. About 700 KiB of working memory, whatever the size of the source.
DeflateResult DeflateStream(ByteSource& source, ByteSink& sink);

// The same with other settings than the archive writer's (tests, tuning).
DeflateResult DeflateStream(ByteSource& source, ByteSink& sink, const DeflateSettings& settings);

// One piece of a longer raw Deflate stream: `source` read to its end, with
// the `dictionaryBytes` before it in the stream (at most 32 KiB, the window)
// as history that matches may reach back into. A piece that is not `final`
// ends on a byte boundary (its last block, then an empty stored block)
// without ending the stream, so pieces deflated apart, even on different
// threads, join one after the other into one valid stream when each is
// given the bytes before it as history. The piece starts with the text
// adjustment as `textAdjustment` says, which for the stream's rule to hold
// once for all of it is where the first piece left it (its result's).
// The figures count the piece's own bytes only; the CRC-32s of the pieces
// join with Crc32Combine.
DeflateResult DeflatePiece(const std::uint8_t* dictionary, std::size_t dictionaryBytes,
                           ByteSource& source, ByteSink& sink, bool final,
                           TextAdjustment textAdjustment,
                           const DeflateSettings& settings = kNormalDeflate);

// The encoder's workspaces in the process at this moment, in a run or kept
// by a thread for its next one: for a caller choosing how many threads to
// add, each with a workspace of its own.
int DeflateWorkspacesHeld();

// Raw Deflate of a buffer into a new buffer; `result` receives the figures.
std::vector<std::uint8_t> DeflateBytes(const std::uint8_t* data, std::size_t sizeBytes,
                                       const DeflateSettings& settings = kNormalDeflate,
                                       DeflateResult* result = nullptr);

// CRC-32 (ISO 3309, as ZIP and gzip use it), continued from `crc`; start at 0.
std::uint32_t Crc32(std::uint32_t crc, const std::uint8_t* data, std::size_t sizeBytes);

// The CRC-32 of A followed by B, from the CRC-32 of A, that of B and B's size.
std::uint32_t Crc32Combine(std::uint32_t crcA, std::uint32_t crcB, std::uint64_t sizeBBytes);

}  // namespace teishutsu
