// The two stream ends the encoder, the cipher and the archive writer are
// joined by. Failures are Errors (common/error.h) carrying their message.
#pragma once

#include <cstddef>
#include <cstdint>

namespace teishutsu {

class ByteSource {
  public:
    virtual ~ByteSource() = default;
    // Up to `capacityBytes` bytes into `buffer`; 0 only at the end.
    virtual std::size_t Read(std::uint8_t* buffer, std::size_t capacityBytes) = 0;
};

class ByteSink {
  public:
    virtual ~ByteSink() = default;
    // All `sizeBytes` bytes, or an Error. The caller's buffer is not changed.
    virtual void Write(const std::uint8_t* data, std::size_t sizeBytes) = 0;
};

}  // namespace teishutsu
