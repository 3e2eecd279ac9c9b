#include <zlib.h>

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "deflate/deflate_encoder.h"

namespace teishutsu {
namespace {

TEST(Crc32Test, KnownAnswers) {
    const std::string digits = "123456789";
    EXPECT_EQ(Crc32(0, reinterpret_cast<const std::uint8_t*>(digits.data()), digits.size()),
              0xCBF43926U);
    EXPECT_EQ(Crc32(0, nullptr, 0), 0U);
    EXPECT_EQ(Crc32(0x12345678, nullptr, 0), 0x12345678U);
}

// Every length up to a few words and every alignment, whole and continued;
// from 64 bytes on also through the folding (four pieces, one, the tail).
TEST(Crc32Test, EqualsZlibWholeAndInPieces) {
    std::mt19937 random(1);
    std::vector<std::uint8_t> bytes(5000);
    for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random());
    for (std::size_t offset = 0; offset < 16; ++offset) {
        for (const std::size_t size : {0U, 1U, 7U, 8U, 9U, 15U, 16U, 17U, 63U, 64U, 65U, 79U, 80U,
                                       127U, 128U, 143U, 1000U, 4111U, 4984U}) {
            const std::uint8_t* data = bytes.data() + offset;
            const auto expected =
                static_cast<std::uint32_t>(crc32(0, data, static_cast<uInt>(size)));
            EXPECT_EQ(Crc32(0, data, size), expected) << "offset " << offset << " size " << size;
            const std::size_t cut = size / 3;
            EXPECT_EQ(Crc32(Crc32(0, data, cut), data + cut, size - cut), expected);
        }
    }
}

// The joined CRC of every cut of a buffer, the empty ends included, and of a
// second part too long to be walked byte by byte in a join.
TEST(Crc32Test, CombineJoinsTheCrcsOfTwoParts) {
    std::mt19937 random(2);
    std::vector<std::uint8_t> bytes(3 << 20);
    for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random());
    for (const std::size_t size : {0U, 1U, 2U, 9U, 100U, 4097U, 3U << 20}) {
        const std::uint32_t whole = Crc32(0, bytes.data(), size);
        for (const std::size_t cut : {std::size_t{0}, size / 3, size / 2, size - (size > 0)}) {
            const std::uint32_t a = Crc32(0, bytes.data(), cut);
            const std::uint32_t b = Crc32(0, bytes.data() + cut, size - cut);
            EXPECT_EQ(Crc32Combine(a, b, size - cut), whole) << "size " << size << " cut " << cut;
        }
    }
}

}  // namespace
}  // namespace teishutsu
