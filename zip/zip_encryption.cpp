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
// the shared CRC rather than written out a second time.
struct CrcTable {
    std::array<std::uint32_t, 256> entries{};
    CrcTable() {
        for (std::uint32_t i = 0; i < 256; ++i) {
            const auto byte = static_cast<std::uint8_t>(i);
            entries[i] = ~Crc32(0xFFFFFFFFU, &byte, 1);
        }
    }
};

const std::array<std::uint32_t, 256>& Table() {
    static const CrcTable table;
    return table.entries;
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
    const auto& table = Table();
    std::array<std::uint8_t, kEncryptionHeaderBytes> header{};
    random.Fill(header.data(), 10);

    // The random bytes go through the cipher twice, the first time only to
    // whiten them; readers never look at them.
    keys_ = KeysForPassword(password);
    for (std::size_t i = 0; i < 10; ++i) header[i] = Encode(table, keys_, header[i]);
    keys_ = KeysForPassword(password);
    for (std::size_t i = 0; i < 10; ++i) header[i] = Encode(table, keys_, header[i]);
    header[10] = Encode(table, keys_, static_cast<std::uint8_t>((checkValue >> 16) & 0xFFU));
    header[11] = Encode(table, keys_, static_cast<std::uint8_t>((checkValue >> 24) & 0xFFU));
    ready_ = true;
    return header;
}

void ZipEncryptEngine::EncodeBuffer(std::uint8_t* buffer, std::size_t count) {
    assert(ready_);
    const auto& table = Table();
    Keys keys = keys_;  // a local copy stays in registers across the loop
    for (std::size_t i = 0; i < count; ++i) buffer[i] = Encode(table, keys, buffer[i]);
    keys_ = keys;
}

EncryptStream::EncryptStream(ByteSink& target, std::string_view password, std::uint32_t checkValue,
                             RandomSource& random)
    : target_(target) {
    const auto header = engine_.CreateHeader(password, checkValue, random);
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
