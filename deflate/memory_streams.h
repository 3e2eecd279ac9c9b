// Byte streams over memory: a source reading a buffer, and a sink appending
// to a vector.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "deflate/byte_stream.h"

namespace teishutsu {

// Both classes borrow the caller's memory and own none of it, so the buffer and the vector must
// outlive them.
class MemorySource final : public ByteSource {
  public:
    MemorySource(const std::uint8_t* data, std::size_t sizeBytes) : data_(data), left_(sizeBytes) {}
    std::size_t Read(std::uint8_t* buffer, std::size_t capacityBytes) override {
        // With 5 bytes left and room for 8 this gives 5, and the next call gives 0, which readers
        // take as the end.
        const std::size_t count = std::min(capacityBytes, left_);
        std::copy_n(data_, count, buffer);
        data_ += count;
        left_ -= count;
        return count;
    }

  private:
    const std::uint8_t* data_;
    std::size_t left_;
};

class VectorSink final : public ByteSink {
  public:
    explicit VectorSink(std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
    void Write(const std::uint8_t* data, std::size_t sizeBytes) override {
        // Bytes already in the vector stay, so a caller reusing one clears it first.
        bytes_.insert(bytes_.end(), data, data + sizeBytes);
    }

  private:
    std::vector<std::uint8_t>& bytes_;
};

}  // namespace teishutsu
