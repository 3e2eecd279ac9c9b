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

// A stream that decodes to more or fewer bytes than expected is told apart
// whether it ends a little past the expected size (within the room the
// decoder is given beyond it), far past it, or short of it; also at the
// capacity itself.
TEST(WholeInflaterTest, AStreamOfAnotherSizeIsToldApartHoweverFarOff) {
    struct Case {
        std::size_t decodedBytes;
        std::size_t expectedBytes;
        WholeInflater::Outcome outcome;
    };
    using Outcome = WholeInflater::Outcome;
    const Case cases[] = {
        {5'000, 5'000, Outcome::kInflated},
        {5'001, 5'000, Outcome::kOutputSizeDiffers},
        {5'300, 5'000, Outcome::kOutputSizeDiffers},
        {9'000, 5'000, Outcome::kOutputSizeDiffers},
        {4'999, 5'000, Outcome::kOutputSizeDiffers},
        {1, 0, Outcome::kOutputSizeDiffers},
        {0, 1, Outcome::kOutputSizeDiffers},
        {100'100, 100'000, Outcome::kOutputSizeDiffers},
        {100'000, 100'000, Outcome::kInflated},
    };
    WholeInflater inflater(100'000);
    for (const Case& c : cases) {
        const std::string text = TextBytes(c.decodedBytes);
        EXPECT_EQ(inflater.Inflate(Bytes(Deflated(text)), c.expectedBytes), c.outcome)
            << c.decodedBytes << " for " << c.expectedBytes;
        if (c.outcome == Outcome::kInflated) {
            const std::span<const std::uint8_t> out = inflater.Output();
            EXPECT_EQ(std::string(out.begin(), out.end()), text);
        } else {
            EXPECT_TRUE(inflater.Output().empty());
        }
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
