#include "zip/zip_encryption.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "deflate/deflate_encoder.h"

namespace teishutsu {
namespace {

// The cipher's CRC step uses the same table as the entry CRC-32, without the
// pre- and post-inversion. One Crc32 call over a single byte from the
// all-ones state gives the inverted table entry, so the table is taken from
// the shared CRC rather than written out a second time. The second table
// is the step over a byte followed by a zero byte: the CRC is linear in its
// input, so two steps become one look-up in each table (see EncodeTwo).
// The last is the key-stream byte of every key2: it depends on bits 2 to 15
// alone (bit 1 is set, and bit 0 only picks t or t - 1 of the pair
// t (t + 1)), so a look-up of 16 KiB replaces a multiply and the operations
// around it; the loop is bound by its count of instructions as much as by
// its chains.
struct CrcTables {
    std::array<std::uint32_t, 256> entries{};
    std::array<std::uint32_t, 256> twoSteps{};
    std::array<std::uint8_t, 1U << 14> streamBytes{};
    CrcTables() {
        for (std::uint32_t i = 0; i < 256; ++i) {
            const auto byte = static_cast<std::uint8_t>(i);
            entries[i] = ~Crc32(0xFFFFFFFFU, &byte, 1);
        }
        for (std::uint32_t i = 0; i < 256; ++i) {
            twoSteps[i] = entries[entries[i] & 0xFFU] ^ (entries[i] >> 8);
        }
        for (std::uint32_t i = 0; i < streamBytes.size(); ++i) {
            const std::uint32_t t = ((i << 2) & 0xFFFFU) | 2U;
            streamBytes[i] = static_cast<std::uint8_t>(((t * (t ^ 1U)) >> 8) & 0xFFU);
        }
    }
};

const CrcTables& Tables() {
    static const CrcTables tables;
    return tables;
}

const std::array<std::uint32_t, 256>& Table() {
    return Tables().entries;
}

inline std::uint32_t CrcStep(const std::array<std::uint32_t, 256>& table, std::uint32_t crc,
                             std::uint8_t byte) {
    return table[(crc ^ byte) & 0xFFU] ^ (crc >> 8);
}

inline void UpdateKeys(const std::array<std::uint32_t, 256>& table, ZipEncryptEngine::Keys& keys,
                       std::uint8_t plain) {
    keys.key0 = CrcStep(table, keys.key0, plain);
    keys.key1 = (keys.key1 + (keys.key0 & 0xFFU)) * 134775813U + 1U;
    keys.key2 = CrcStep(table, keys.key2, static_cast<std::uint8_t>(keys.key1 >> 24));
}

inline std::uint8_t KeyStreamByte(const ZipEncryptEngine::Keys& keys) {
    const std::uint32_t t = (keys.key2 & 0xFFFFU) | 2U;
    return static_cast<std::uint8_t>(((t * (t ^ 1U)) >> 8) & 0xFFU);
}

inline std::uint8_t Encode(const std::array<std::uint32_t, 256>& table,
                           ZipEncryptEngine::Keys& keys, std::uint8_t plain) {
    const std::uint8_t k = KeyStreamByte(keys);
    UpdateKeys(table, keys, plain);
    return static_cast<std::uint8_t>(plain ^ k);
}

// Two bytes at a time, the same as two calls of Encode. Each key is a chain
// through every byte, some 8 cycles a byte for the two CRC keys (a table
// look-up and the operations around it); their step over two bytes takes
// one look-up more in parallel, not one after the other, which nearly
// halves the chains. The key states after the first byte, which the key
// stream and the middle key need, are worked out beside the chains.
inline void EncodeTwo(const CrcTables& tables, ZipEncryptEngine::Keys& keys, std::uint8_t* bytes) {
    const auto& table = tables.entries;
    const std::uint8_t plain0 = bytes[0];
    const std::uint8_t plain1 = bytes[1];

    const std::uint32_t index0 = (keys.key0 ^ plain0) & 0xFFU;
    const std::uint32_t key0Middle = table[index0] ^ (keys.key0 >> 8);
    const std::uint32_t key0 =
        tables.twoSteps[index0] ^ table[((keys.key0 >> 8) ^ plain1) & 0xFFU] ^ (keys.key0 >> 16);

    const std::uint32_t key1Middle = (keys.key1 + (key0Middle & 0xFFU)) * 134775813U + 1U;
    const std::uint32_t key1 = (key1Middle + (key0 & 0xFFU)) * 134775813U + 1U;

    const std::uint32_t index2 = (keys.key2 ^ (key1Middle >> 24)) & 0xFFU;
    const std::uint32_t key2Middle = table[index2] ^ (keys.key2 >> 8);
    const std::uint32_t key2 = tables.twoSteps[index2] ^
                               table[((keys.key2 >> 8) ^ (key1 >> 24)) & 0xFFU] ^ (keys.key2 >> 16);

    bytes[0] = static_cast<std::uint8_t>(plain0 ^ tables.streamBytes[(keys.key2 >> 2) & 0x3FFFU]);
    bytes[1] = static_cast<std::uint8_t>(plain1 ^ tables.streamBytes[(key2Middle >> 2) & 0x3FFFU]);
    keys = {key0, key1, key2};
}

// Encrypts `count` bytes in place from `keys`, leaving them past the last.
inline void EncodeBytes(const CrcTables& tables, ZipEncryptEngine::Keys& keys, std::uint8_t* bytes,
                        std::size_t count) {
    std::size_t i = 0;
    for (; i + 2 <= count; i += 2) EncodeTwo(tables, keys, bytes + i);
    if (i < count) bytes[i] = Encode(tables.entries, keys, bytes[i]);
}

}  // namespace

ZipEncryptEngine::Keys ZipEncryptEngine::KeysForPassword(std::string_view password) {
    const auto& table = Table();
    Keys keys;
    for (const char c : password) UpdateKeys(table, keys, static_cast<std::uint8_t>(c));
    return keys;
}

std::array<std::uint8_t, kEncryptionHeaderBytes> ZipEncryptEngine::CreateHeader(
    std::string_view password, std::uint32_t checkValue, RandomSource& random) {
    assert(!password.empty());
    return CreateHeader(KeysForPassword(password), checkValue, random);
}

std::array<std::uint8_t, kEncryptionHeaderBytes> ZipEncryptEngine::CreateHeader(
    const Keys& passwordKeys, std::uint32_t checkValue, RandomSource& random) {
    const CrcTables& tables = Tables();
    std::array<std::uint8_t, kEncryptionHeaderBytes> header{};
    random.Fill(header.data(), 10);

    // The random bytes go through the cipher twice, the first time only to
    // whiten them; readers never look at them.
    Keys keys = passwordKeys;
    EncodeBytes(tables, keys, header.data(), 10);
    keys = passwordKeys;
    header[10] = static_cast<std::uint8_t>((checkValue >> 16) & 0xFFU);
    header[11] = static_cast<std::uint8_t>((checkValue >> 24) & 0xFFU);
    EncodeBytes(tables, keys, header.data(), header.size());
    keys_ = keys;
    ready_ = true;
    return header;
}

void ZipEncryptEngine::EncodeBuffer(std::uint8_t* buffer, std::size_t count) {
    assert(ready_);
    Keys keys = keys_;  // a local copy stays in registers across the loop
    EncodeBytes(Tables(), keys, buffer, count);
    keys_ = keys;
}

EncryptStream::EncryptStream(ByteSink& target, std::string_view password, std::uint32_t checkValue,
                             RandomSource& random)
    : target_(target) {
    const auto header = engine_.CreateHeader(password, checkValue, random);
    target_.Write(header.data(), header.size());
}

EncryptStream::EncryptStream(ByteSink& target, const ZipEncryptEngine::Keys& passwordKeys,
                             std::uint32_t checkValue, RandomSource& random)
    : target_(target) {
    const auto header = engine_.CreateHeader(passwordKeys, checkValue, random);
    target_.Write(header.data(), header.size());
}

void EncryptStream::Write(const std::uint8_t* data, std::size_t sizeBytes) {
    // Large writes are encrypted piece by piece, so the scratch buffer stays
    // small whatever the caller hands over.
    constexpr std::size_t kMaxPieceBytes = std::size_t{64} * 1024;
    while (sizeBytes > 0) {
        const std::size_t piece = std::min(sizeBytes, kMaxPieceBytes);
        if (scratch_.size() < piece) scratch_.resize(piece);
        std::memcpy(scratch_.data(), data, piece);
        engine_.EncodeBuffer(scratch_.data(), piece);
        target_.Write(scratch_.data(), piece);
        data += piece;
        sizeBytes -= piece;
    }
}

}  // namespace teishutsu
