// CRC-32 with the reflected polynomial 0xEDB88320, eight bytes per step
// ("slicing by 8"): table k holds the CRC of a byte followed by k zero bytes,
// so eight lookups fold eight input bytes at once without a data dependency
// between them. About 1.5 GB/s on one core, small next to the encoder.
//
// Joining two CRCs rests on the CRC being linear over GF(2): the register
// after A then B is A's register times x^(8 |B|) plus B's own, modulo the
// polynomial, and the pre- and post-inversions cancel out of that sum. So the
// CRC of A then B is CRC(A) x^(8 |B|) + CRC(B), where the power comes from
// repeated squaring: some 70 multiplications for any size of B.
#include <array>

#include "package/deflate_encoder.h"

namespace teishutsu {
namespace {

using CrcTables = std::array<std::array<std::uint32_t, 256>, 8>;

constexpr CrcTables MakeTables() {
    CrcTables tables{};
    for (std::uint32_t byte = 0; byte < 256; ++byte) {
        std::uint32_t crc = byte;
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ ((crc & 1) != 0 ? 0xEDB88320U : 0U);
        tables[0][byte] = crc;
    }
    for (std::size_t k = 1; k < 8; ++k) {
        for (std::size_t byte = 0; byte < 256; ++byte) {
            const std::uint32_t previous = tables[k - 1][byte];
            tables[k][byte] = (previous >> 8) ^ tables[0][previous & 0xFF];
        }
    }
    return tables;
}

constexpr CrcTables kTables = MakeTables();

std::uint32_t LoadLe32(const std::uint8_t* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

constexpr std::uint32_t kPolynomial = 0xEDB88320U;
// In the reflected order the CRC uses, the top bit holds the coefficient of x^0.
constexpr std::uint32_t kOne = 0x80000000U;

// a b modulo the polynomial.
std::uint32_t MultiplyModulo(std::uint32_t a, std::uint32_t b) {
    std::uint32_t product = 0;
    for (std::uint32_t bit = kOne; bit != 0; bit >>= 1) {
        if ((a & bit) != 0) product ^= b;
        // b times x: one place towards the high powers, reduced.
        b = (b & 1U) != 0 ? (b >> 1) ^ kPolynomial : b >> 1;
    }
    return product;
}

// x^(8 sizeBytes) modulo the polynomial.
std::uint32_t PowerOfXForBytes(std::uint64_t sizeBytes) {
    std::uint32_t power = kOne;
    std::uint32_t square = kOne >> 8;  // x^8, one byte
    for (; sizeBytes != 0; sizeBytes >>= 1) {
        if ((sizeBytes & 1U) != 0) power = MultiplyModulo(power, square);
        square = MultiplyModulo(square, square);
    }
    return power;
}

}  // namespace

std::uint32_t Crc32Combine(std::uint32_t crcA, std::uint32_t crcB, std::uint64_t sizeBBytes) {
    return MultiplyModulo(PowerOfXForBytes(sizeBBytes), crcA) ^ crcB;
}

std::uint32_t Crc32(std::uint32_t crc, const std::uint8_t* data, std::size_t sizeBytes) {
    crc = ~crc;
    while (sizeBytes >= 8) {
        const std::uint32_t low = LoadLe32(data) ^ crc;
        const std::uint32_t high = LoadLe32(data + 4);
        crc = kTables[7][low & 0xFF] ^ kTables[6][(low >> 8) & 0xFF] ^
              kTables[5][(low >> 16) & 0xFF] ^ kTables[4][low >> 24] ^ kTables[3][high & 0xFF] ^
              kTables[2][(high >> 8) & 0xFF] ^ kTables[1][(high >> 16) & 0xFF] ^
              kTables[0][high >> 24];
        data += 8;
        sizeBytes -= 8;
    }
    while (sizeBytes-- > 0) crc = (crc >> 8) ^ kTables[0][(crc ^ *data++) & 0xFF];
    return ~crc;
}

}  // namespace teishutsu
