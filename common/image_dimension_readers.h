// The header readers behind GetImageDimension (common/image_dimension.h), one
// per format, over a source of bytes that a file or a memory block provides.
// Every read is bounds-checked: a file shorter than what a reader needs, or an
// offset beyond its end, is an invalid file of that kind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/text.h"

namespace teishutsu {

// Random access to the bytes of one picture file.
class ImageSource {
  public:
    virtual ~ImageSource() = default;
    // Exactly `sizeBytes` bytes at `offset` into `buffer`; false when the
    // file ends before them. A read failure of the system raises an Error.
    virtual bool ReadAt(std::uint64_t offset, std::uint8_t* buffer, std::size_t sizeBytes) = 0;
    virtual std::uint64_t SizeBytes() const = 0;
};

struct ImageSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// Raises the invalid-file error: path " \r\n" "不正な " kind " ファイルです。".
[[noreturn]] void RaiseInvalidImage(const Text& path, std::string_view kind);

// The exclusive-or of the ten 16-bit little-endian words of the first 20
// bytes of a placeable metafile header.
std::uint16_t WmfHeaderChecksum(const std::uint8_t* header);

ImageSize ReadBmpSize(ImageSource& source, const Text& path);
ImageSize ReadJpegSize(ImageSource& source, const Text& path);
ImageSize ReadWmfSize(ImageSource& source, const Text& path);
ImageSize ReadEmfSize(ImageSource& source, const Text& path);
ImageSize ReadGifSize(ImageSource& source, const Text& path);
ImageSize ReadPngSize(ImageSource& source, const Text& path);
ImageSize ReadPsdSize(ImageSource& source, const Text& path);
ImageSize ReadTiffSize(ImageSource& source, const Text& path);

}  // namespace teishutsu
