// CRC-32 with the reflected polynomial 0xEDB88320, eight bytes per step
// ("slicing by 8"): table k holds the CRC of a byte followed by k zero bytes,
// so eight lookups fold eight input bytes at once without a data dependency
// between them. About 1.5 GB/s on one core.
//
// Where the processor multiplies without carries (x86-64 with PCLMULQDQ,
// asked at run time), runs of 64 bytes and more are folded instead, at
// several times that speed: the CRC is the remainder of the message
// polynomial, and a 128-bit piece followed by n more bits leaves the same
// remainder as its two halves multiplied by x^(n+64) and x^n modulo the
// polynomial, which is two carry-less products with fixed constants. Four
// pieces are folded 64 bytes ahead at a time, then into one, which the
// table finishes as 16 bytes read from a register of zero. The constants are
// those powers of x for the reflected polynomial (the Intel white paper "Fast
// CRC Computation for Generic Polynomials Using PCLMULQDQ", 2009); the
// result is the same bits as the table's.
//
// Joining two CRCs rests on the CRC being linear over GF(2): the register
// after A then B is A's register times x^(8 |B|) plus B's own, modulo the
// polynomial, and the pre- and post-inversions cancel out of that sum. So the
// CRC of A then B is CRC(A) x^(8 |B|) + CRC(B), where the power comes from
// repeated squaring: some 70 multiplications for any size of B.
#include <array>

#include "deflate/deflate_encoder.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define TEISHUTSU_CRC_FOLDING 1
#endif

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

// The register (inverted CRC) after `data`, from `state`, by the tables.
std::uint32_t TableState(std::uint32_t state, const std::uint8_t* data, std::size_t sizeBytes) {
    while (sizeBytes >= 8) {
        const std::uint32_t low = LoadLe32(data) ^ state;
        const std::uint32_t high = LoadLe32(data + 4);
        state = kTables[7][low & 0xFF] ^ kTables[6][(low >> 8) & 0xFF] ^
                kTables[5][(low >> 16) & 0xFF] ^ kTables[4][low >> 24] ^ kTables[3][high & 0xFF] ^
                kTables[2][(high >> 8) & 0xFF] ^ kTables[1][(high >> 16) & 0xFF] ^
                kTables[0][high >> 24];
        data += 8;
        sizeBytes -= 8;
    }
    while (sizeBytes-- > 0) state = (state >> 8) ^ kTables[0][(state ^ *data++) & 0xFF];
    return state;
}

#ifdef TEISHUTSU_CRC_FOLDING
constexpr std::size_t kFoldingMinBytes = 64;

bool FoldingAvailable() {
    static const bool available = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("pclmul") != 0;
    }();
    return available;
}

// `piece` carried 128 bits further, plus `next`: the low half times the
// constant in the low half of `constants`, the high half times the other.
__attribute__((target("pclmul"))) __m128i Fold(__m128i piece, __m128i constants, __m128i next) {
    const __m128i low = _mm_clmulepi64_si128(piece, constants, 0x00);
    const __m128i high = _mm_clmulepi64_si128(piece, constants, 0x11);
    return _mm_xor_si128(_mm_xor_si128(low, high), next);
}

__m128i LoadPiece(const std::uint8_t* data) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(data));
}

// The register after `data` (a multiple of 16 bytes, at least 64) from `state`.
__attribute__((target("pclmul"))) std::uint32_t FoldedState(std::uint32_t state,
                                                            const std::uint8_t* data,
                                                            std::size_t sizeBytes) {
    // x^(512+64) and x^512, then x^(128+64) and x^128, modulo the
    // polynomial, bit-reflected and shifted as the products need them.
    const __m128i byFour = _mm_set_epi64x(0x1C6E41596, 0x154442BD4);
    const __m128i byOne = _mm_set_epi64x(0x0CCAA009E, 0x1751997D0);
    __m128i piece0 = _mm_xor_si128(LoadPiece(data), _mm_cvtsi32_si128(static_cast<int>(state)));
    __m128i piece1 = LoadPiece(data + 16);
    __m128i piece2 = LoadPiece(data + 32);
    __m128i piece3 = LoadPiece(data + 48);
    data += 64;
    sizeBytes -= 64;
    for (; sizeBytes >= 64; data += 64, sizeBytes -= 64) {
        piece0 = Fold(piece0, byFour, LoadPiece(data));
        piece1 = Fold(piece1, byFour, LoadPiece(data + 16));
        piece2 = Fold(piece2, byFour, LoadPiece(data + 32));
        piece3 = Fold(piece3, byFour, LoadPiece(data + 48));
    }
    piece0 = Fold(piece0, byOne, piece1);
    piece0 = Fold(piece0, byOne, piece2);
    piece0 = Fold(piece0, byOne, piece3);
    for (; sizeBytes >= 16; data += 16, sizeBytes -= 16) {
        piece0 = Fold(piece0, byOne, LoadPiece(data));
    }
    alignas(16) std::array<std::uint8_t, 16> rest;
    _mm_store_si128(reinterpret_cast<__m128i*>(rest.data()), piece0);
    return TableState(0, rest.data(), rest.size());
}
#endif

}  // namespace

std::uint32_t Crc32Combine(std::uint32_t crcA, std::uint32_t crcB, std::uint64_t sizeBBytes) {
    return MultiplyModulo(PowerOfXForBytes(sizeBBytes), crcA) ^ crcB;
}

std::uint32_t Crc32(std::uint32_t crc, const std::uint8_t* data, std::size_t sizeBytes) {
    std::uint32_t state = ~crc;
#ifdef TEISHUTSU_CRC_FOLDING
    if (sizeBytes >= kFoldingMinBytes && FoldingAvailable()) {
        const std::size_t foldedBytes = sizeBytes & ~std::size_t{15};
        state = FoldedState(state, data, foldedBytes);
        data += foldedBytes;
        sizeBytes -= foldedBytes;
    }
#endif
    return ~TableState(state, data, sizeBytes);
}

}  // namespace teishutsu
