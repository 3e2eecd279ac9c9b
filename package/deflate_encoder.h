// Raw Deflate (RFC 1951) of one stream, with the archive writer's settings.
// Any input gives a valid stream; memory per call is fixed whatever the size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "package/byte_stream.h"
#include "package/deflate_settings.h"

namespace teishutsu {

struct DeflateResult {
    std::uint32_t crc32 = 0;  // CRC-32 of the source bytes
    std::uint64_t inSizeBytes = 0;
    std::uint64_t outSizeBytes = 0;
};

// Reads `source` to its end and writes the raw Deflate stream to `sink`.
// Errors of either stream pass through unchanged; the encoder has none of its
// own. About 700 KiB of working memory, whatever the size of the source.
DeflateResult DeflateStream(ByteSource& source, ByteSink& sink);

// The same with other settings than the archive writer's (tests, tuning).
DeflateResult DeflateStream(ByteSource& source, ByteSink& sink, const DeflateSettings& settings);

// Raw Deflate of a buffer into a new buffer; `result` receives the figures.
std::vector<std::uint8_t> DeflateBytes(const std::uint8_t* data, std::size_t sizeBytes,
                                       const DeflateSettings& settings = kNormalDeflate,
                                       DeflateResult* result = nullptr);

// CRC-32 (ISO 3309, as ZIP and gzip use it), continued from `crc`; start at 0.
std::uint32_t Crc32(std::uint32_t crc, const std::uint8_t* data, std::size_t sizeBytes);

}  // namespace teishutsu
