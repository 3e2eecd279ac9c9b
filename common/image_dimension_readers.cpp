#include "common/image_dimension_readers.h"

#include <array>
#include <cstring>

#include "common/error.h"

namespace teishutsu {
namespace {

std::uint16_t Le16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
std::uint16_t Be16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}
std::uint32_t Le32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint32_t Be32(const std::uint8_t* p) {
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | static_cast<std::uint32_t>(p[3]);
}

bool BytesAre(const std::uint8_t* p, std::string_view expected) {
    return std::memcmp(p, expected.data(), expected.size()) == 0;
}

// Reads of one file for one reader: any read that the file cannot satisfy
// makes the file an invalid one of the reader's kind.
class HeaderReader {
  public:
    HeaderReader(ImageSource& source, const Text& path, std::string_view kind)
        : source_(source), path_(path), kind_(kind) {}

    template <std::size_t N>
    std::array<std::uint8_t, N> Bytes(std::uint64_t offset) {
        std::array<std::uint8_t, N> bytes{};
        if (!source_.ReadAt(offset, bytes.data(), N)) Invalid();
        return bytes;
    }

    std::uint64_t SizeBytes() const { return source_.SizeBytes(); }

    [[noreturn]] void Invalid() const { RaiseInvalidImage(path_, kind_); }

  private:
    ImageSource& source_;
    const Text& path_;
    std::string_view kind_;
};

// TIFF numbers in the byte order the file declares.
struct TiffByteOrder {
    bool bigEndian;
    std::uint16_t U16(const std::uint8_t* p) const { return bigEndian ? Be16(p) : Le16(p); }
    std::uint32_t U32(const std::uint8_t* p) const { return bigEndian ? Be32(p) : Le32(p); }
};

// The value of one directory entry: SHORT (3) is the first two bytes of the
// value field, LONG (4) all four. Any other type leaves `target` alone, which
// for a size tag ends in the zero-size error.
void ReadTiffTagValue(const TiffByteOrder& order, std::uint16_t type, const std::uint8_t* value,
                      std::uint32_t& target) {
    if (type == 3) {
        target = order.U16(value);
    } else if (type == 4) {
        target = order.U32(value);
    }
}

constexpr std::uint16_t kTiffImageWidth = 256;
constexpr std::uint16_t kTiffImageLength = 257;

}  // namespace

void RaiseInvalidImage(const Text& path, std::string_view kind) {
    throw Error(path + " \r\n" + Sjis("不正な ") + Text(kind) + Sjis(" ファイルです。"));
}

std::uint16_t WmfHeaderChecksum(const std::uint8_t* header) {
    std::uint16_t checksum = 0;
    for (std::size_t offset = 0; offset < 20; offset += 2) checksum ^= Le16(header + offset);
    return checksum;
}

ImageSize ReadBmpSize(ImageSource& source, const Text& path) {
    HeaderReader reader(source, path, "BMP");
    const auto header = reader.Bytes<18>(0);
    if (!BytesAre(header.data(), "BM")) reader.Invalid();
    // The size of the bitmap header that follows the file header.
    const std::uint32_t infoSize = Le32(header.data() + 14);
    if (infoSize == 12) {
        // The old core header: 16-bit fields.
        const auto fields = reader.Bytes<4>(18);
        return {Le16(fields.data()), Le16(fields.data() + 2)};
    }
    if (infoSize < 12) reader.Invalid();
    // Taken as stored: a top-down bitmap's negative height is not made positive.
    const auto fields = reader.Bytes<8>(18);
    return {Le32(fields.data()), Le32(fields.data() + 4)};
}

ImageSize ReadJpegSize(ImageSource& source, const Text& path) {
    HeaderReader reader(source, path, "JPG");
    if (Be16(reader.Bytes<2>(0).data()) != 0xFFD8) reader.Invalid();
    const std::uint64_t fileSize = reader.SizeBytes();
    // Each turn moves on by at least four bytes, so the walk ends within the
    // file. Fill bytes and markers without a length are not told apart: every
    // other marker is taken to have a length, as the kit's pictures do.
    std::uint64_t position = 2;
    for (;;) {
        const std::uint16_t marker = Be16(reader.Bytes<2>(position).data());
        position += 2;
        const bool startOfFrame = marker >= 0xFFC0 && marker <= 0xFFCF && marker != 0xFFC4 &&
                                  marker != 0xFFC8 && marker != 0xFFCC;
        if (startOfFrame) break;
        if (marker == 0xFFD9) reader.Invalid();  // the image ends before any frame
        if (position + 2 > fileSize) reader.Invalid();
        const std::uint16_t length = Be16(reader.Bytes<2>(position).data());
        // The length counts its own two bytes; less cannot be.
        if (length < 2) reader.Invalid();
        position += length;
        if (position + 2 > fileSize) reader.Invalid();
    }
    // Frame header: length (2), sample precision (1), lines (2), samples per line (2).
    const auto frame = reader.Bytes<7>(position);
    return {Be16(frame.data() + 5), Be16(frame.data() + 3)};
}

ImageSize ReadWmfSize(ImageSource& source, const Text& path) {
    HeaderReader reader(source, path, "WMF");
    const auto header = reader.Bytes<22>(0);
    if (Le32(header.data()) != 0x9AC6CDD7U ||
        WmfHeaderChecksum(header.data()) != Le16(header.data() + 20)) {
        reader.Invalid();
    }
    // The right and bottom edges of the bounding box, sign-extended; the left
    // and top edges are not subtracted.
    const auto right = static_cast<std::int16_t>(Le16(header.data() + 10));
    const auto bottom = static_cast<std::int16_t>(Le16(header.data() + 12));
    return {static_cast<std::uint32_t>(static_cast<std::int32_t>(right)),
            static_cast<std::uint32_t>(static_cast<std::int32_t>(bottom))};
}

ImageSize ReadEmfSize(ImageSource& source, const Text& path) {
    HeaderReader reader(source, path, "EMF");
    const auto header = reader.Bytes<44>(0);
    if (Le32(header.data()) != 1 || !BytesAre(header.data() + 40, " EMF")) reader.Invalid();
    // The right and bottom of the bounds are inclusive. Unsigned arithmetic:
    // a bound of 0xFFFFFFFF wraps to 0 and ends in the zero-size error.
    return {Le32(header.data() + 16) + 1U, Le32(header.data() + 20) + 1U};
}

ImageSize ReadGifSize(ImageSource& source, const Text& path) {
    HeaderReader reader(source, path, "GIF");
    const auto header = reader.Bytes<10>(0);
    if (!BytesAre(header.data(), "GIF87a") && !BytesAre(header.data(), "GIF89a")) reader.Invalid();
    // The logical screen size.
    return {Le16(header.data() + 6), Le16(header.data() + 8)};
}

ImageSize ReadPngSize(ImageSource& source, const Text& path) {
    HeaderReader reader(source, path, "PNG");
    const auto signature = reader.Bytes<8>(0);
    if (!BytesAre(signature.data(), "\x89PNG\r\n\x1A\n")) reader.Invalid();
    // The first chunk must be IHDR; its length field is not looked at.
    const auto chunk = reader.Bytes<16>(8);
    if (!BytesAre(chunk.data() + 4, "IHDR")) reader.Invalid();
    return {Be32(chunk.data() + 8), Be32(chunk.data() + 12)};
}

ImageSize ReadPsdSize(ImageSource& source, const Text& path) {
    HeaderReader reader(source, path, "PSD");
    const auto header = reader.Bytes<22>(0);
    // Version 2 is the large document format, whose header differs.
    if (!BytesAre(header.data(), "8BPS") || Be16(header.data() + 4) != 1) reader.Invalid();
    return {Be32(header.data() + 18), Be32(header.data() + 14)};
}

ImageSize ReadTiffSize(ImageSource& source, const Text& path) {
    HeaderReader reader(source, path, "TIF");
    const auto header = reader.Bytes<8>(0);
    TiffByteOrder order{false};
    if (BytesAre(header.data(), "II\x2A\x00")) {
        order.bigEndian = false;
    } else if (BytesAre(header.data(), "MM\x00\x2A")) {
        order.bigEndian = true;
    } else {
        reader.Invalid();
    }
    // Only the first image file directory is read; an offset beyond the end
    // fails the read of its entry count.
    const std::uint64_t directory = order.U32(header.data() + 4);
    const std::uint16_t entryCount = order.U16(reader.Bytes<2>(directory).data());
    ImageSize size;
    int needed = 2;
    for (std::uint32_t i = 0; i < entryCount; ++i) {
        const auto entry = reader.Bytes<12>(directory + 2 + 12ULL * i);
        const std::uint16_t tag = order.U16(entry.data());
        const std::uint16_t type = order.U16(entry.data() + 2);
        // Every size tag counts, whatever its type, a repeated one too.
        if (tag == kTiffImageWidth) {
            ReadTiffTagValue(order, type, entry.data() + 8, size.width);
            --needed;
        } else if (tag == kTiffImageLength) {
            ReadTiffTagValue(order, type, entry.data() + 8, size.height);
            --needed;
        }
        if (needed == 0) return size;
    }
    throw Error(path + " \r\n" + Sjis("サイズの取得に失敗しました。"));
}

}  // namespace teishutsu
