// Raw Deflate streams held whole in memory, inflated by libdeflate for the
// read-back check: a decoder that shares no code with our encoder, and one
// that decodes a whole buffer in about 0.6 of the time of zlib's streaming
// inflate (what the check spends most of its CPU on with many small files).
//
// libdeflate only decodes a whole stream into a whole buffer, so each
// reading thread keeps one of these with a buffer of a bounded size; an
// entry whose data would not fit is left to the streaming inflate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

struct libdeflate_decompressor;

namespace teishutsu {

class WholeInflater {
  public:
    // The output buffer grows on demand up to `capacityBytes`: a thread
    // that only meets small entries holds only what they need.
    explicit WholeInflater(std::size_t capacityBytes);
    ~WholeInflater();
    WholeInflater(const WholeInflater&) = delete;
    WholeInflater& operator=(const WholeInflater&) = delete;

    std::size_t CapacityBytes() const { return capacityBytes_; }

    enum class Outcome {
        kInflated,           // exactly one stream, exactly `outputBytes` out
        kBadData,            // not a valid stream, or one cut short
        kInputLeft,          // a valid stream, followed by more bytes
        kOutputSizeDiffers,  // a valid stream of another decoded size
    };

    // Inflates `deflated`, which must be exactly one raw Deflate stream
    // (RFC 1951) decoding to exactly `outputBytes` (at most CapacityBytes()).
    // After kInflated, Output() holds the decoded bytes until the next call.
    Outcome Inflate(std::span<const std::uint8_t> deflated, std::size_t outputBytes);
    std::span<const std::uint8_t> Output() const { return {buffer_.get(), outputBytes_}; }

  private:
    const std::size_t capacityBytes_;
    libdeflate_decompressor* decompressor_ = nullptr;
    std::unique_ptr<std::uint8_t[]> buffer_;
    std::size_t bufferBytes_ = 0;
    std::size_t outputBytes_ = 0;
};

// The CRC-32 of the ZIP application note (4.4.7) of `bytes`, continuing
// from `crc` (0 to start), by libdeflate.
std::uint32_t ReadBackCrc32(std::uint32_t crc, std::span<const std::uint8_t> bytes);

}  // namespace teishutsu
