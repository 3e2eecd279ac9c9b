#include "readback/whole_inflater.h"

#include <libdeflate.h>

#include <algorithm>
#include <cassert>
#include <new>

namespace teishutsu {
namespace {

// The smallest buffer a thread takes: most answer files fit in it, so it is
// seldom grown.
constexpr std::size_t kFirstBufferBytes = std::size_t{64} * 1024;

// Room past the expected size. libdeflate decodes in a fast loop only while
// a whole match and a few words of slack still fit the output space, and
// the last 300 bytes or so in a slower one: with exactly the expected size
// that was a tenth of a small file's bytes. A stream that decodes to more
// than expected still stops within the slack, or reports that it wanted
// more space, and is told apart by its count either way.
constexpr std::size_t kSlackBytes = 512;

}  // namespace

WholeInflater::WholeInflater(std::size_t capacityBytes)
    : capacityBytes_(capacityBytes), decompressor_(libdeflate_alloc_decompressor()) {
    if (decompressor_ == nullptr) throw std::bad_alloc();
}

WholeInflater::~WholeInflater() {
    libdeflate_free_decompressor(decompressor_);
}

WholeInflater::Outcome WholeInflater::Inflate(std::span<const std::uint8_t> deflated,
                                              std::size_t outputBytes) {
    assert(outputBytes <= capacityBytes_);
    if (!buffer_ || bufferBytes_ < outputBytes) {
        // Doubling: a thread meets entries of all sizes in no order, and
        // should not reallocate for each slightly larger one.
        std::size_t grown = std::max(kFirstBufferBytes, bufferBytes_ * 2);
        while (grown < outputBytes) grown *= 2;
        bufferBytes_ = std::min(grown, capacityBytes_);
        buffer_.reset();  // the old one is not kept beside the new
        buffer_ = std::make_unique_for_overwrite<std::uint8_t[]>(bufferBytes_ + kSlackBytes);
    }
    outputBytes_ = 0;
    std::size_t inBytes = 0;
    std::size_t outBytes = 0;
    // The output space is the size expected and the slack: a stream that
    // decodes to more stops there instead of filling a larger buffer.
    const libdeflate_result result = libdeflate_deflate_decompress_ex(
        decompressor_, deflated.data(), deflated.size(), buffer_.get(), outputBytes + kSlackBytes,
        &inBytes, &outBytes);
    switch (result) {
        case LIBDEFLATE_SUCCESS:
            break;
        case LIBDEFLATE_INSUFFICIENT_SPACE:
            return Outcome::kOutputSizeDiffers;
        default:
            return Outcome::kBadData;
    }
    if (inBytes != deflated.size()) return Outcome::kInputLeft;
    if (outBytes != outputBytes) return Outcome::kOutputSizeDiffers;
    outputBytes_ = outBytes;
    return Outcome::kInflated;
}

std::uint32_t ReadBackCrc32(std::uint32_t crc, std::span<const std::uint8_t> bytes) {
    // libdeflate takes a null buffer as a request for the initial value.
    if (bytes.empty()) return crc;
    return libdeflate_crc32(crc, bytes.data(), bytes.size());
}

}  // namespace teishutsu
