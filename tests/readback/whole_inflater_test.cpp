#include "readback/whole_inflater.h"

#include <zlib.h>

#include <string>

#include <gtest/gtest.h>

#include "zip/zip_test_support.h"

namespace teishutsu {
namespace {

using testing::RandomBytes;
using testing::TextBytes;

std::span<const std::uint8_t> Bytes(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

std::string Deflated(const std::string& bytes) {
    uLongf sizeBytes = compressBound(static_cast<uLong>(bytes.size()));
    std::string zlibStream(sizeBytes, '\0');
    EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(zlibStream.data()), &sizeBytes,
                        reinterpret_cast<const Bytef*>(bytes.data()),
                        static_cast<uLong>(bytes.size()), 6),
              Z_OK);
    // The zlib wrapper's two header bytes and four check bytes off: raw Deflate.
    return zlibStream.substr(2, sizeBytes - 6);
}

// Entries of growing and shrinking sizes, up to the capacity itself, decode
// through the one buffer as it grows.
TEST(WholeInflaterTest, InflatesStreamsOfAnySizeUpToItsCapacity) {
    WholeInflater inflater(300'000);
    for (const std::size_t sizeBytes : {0UL, 5'000UL, 200'000UL, 70'000UL, 300'000UL, 1UL}) {
        const std::string text = TextBytes(sizeBytes);
        ASSERT_EQ(inflater.Inflate(Bytes(Deflated(text)), sizeBytes),
                  WholeInflater::Outcome::kInflated)
            << sizeBytes;
        const std::span<const std::uint8_t> out = inflater.Output();
        EXPECT_EQ(std::string(out.begin(), out.end()), text) << sizeBytes;
    }
}

// The zlib reference value of the standard check string, any split of the
// bytes, and empty pieces (which libdeflate alone would answer with 0).
TEST(WholeInflaterTest, Crc32IsTheZipOneAcrossPieces) {
    EXPECT_EQ(ReadBackCrc32(0, Bytes("123456789")), 0xCBF43926U);
    const std::string bytes = RandomBytes(100'000, 11);
    const auto whole = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
    std::uint32_t crc = ReadBackCrc32(0, Bytes(bytes.substr(0, 33'333)));
    crc = ReadBackCrc32(crc, {});
    crc = ReadBackCrc32(crc, Bytes(bytes.substr(33'333)));
    EXPECT_EQ(crc, whole);
}

}  // namespace
}  // namespace teishutsu
