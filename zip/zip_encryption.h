// The traditional encryption of the ZIP application note (section "Traditional
// PKWARE Encryption"): three 32-bit keys set up from the password, a 12-byte
// header of ten random bytes and two check bytes, then every data byte XORed
// with a key-stream byte. Any reader with this standard encryption opens the
// entries with the same password.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "deflate/byte_stream.h"
#include "zip/random_source.h"

namespace teishutsu {

inline constexpr std::size_t kEncryptionHeaderBytes = 12;

class ZipEncryptEngine {
  public:
    struct Keys {
        std::uint32_t key0 = 0x12345678;
        std::uint32_t key1 = 0x23456789;
        std::uint32_t key2 = 0x34567890;
        friend bool operator==(const Keys&, const Keys&) = default;
    };

    // The 12 header bytes for `password` (its bytes, all of them, in the ANSI
    // code page; must not be empty). The last two carry bits 16-23 and 24-31
    // of `checkValue`: the writer passes the entry's DOS time shifted left by
    // 16, as entries with a data descriptor (flag bit 3) want. The ten random
    // bytes come from `random`. Afterwards the engine is ready and its keys
    // stand where the header left them.
    std::array<std::uint8_t, kEncryptionHeaderBytes> CreateHeader(std::string_view password,
                                                                  std::uint32_t checkValue,
                                                                  RandomSource& random);
    // The same from the password's keys (KeysForPassword of a password that
    // is not empty), which a writer works out once for all its entries.
    std::array<std::uint8_t, kEncryptionHeaderBytes> CreateHeader(const Keys& passwordKeys,
                                                                  std::uint32_t checkValue,
                                                                  RandomSource& random);

    // Encrypts `count` bytes in place, carrying the keys across calls. Only
    // after CreateHeader.
    void EncodeBuffer(std::uint8_t* buffer, std::size_t count);

    bool ready() const { return ready_; }
    const Keys& keys() const { return keys_; }

    // The keys after the initial values were updated with every password byte.
    static Keys KeysForPassword(std::string_view password);

  private:
    Keys keys_;
    bool ready_ = false;
};

// A write-only stream that encrypts what goes through it into `target`.
// Creating it writes the 12 header bytes to the target at once. The caller's
// bytes are copied before they are encrypted and stay unchanged; splitting a
// write into pieces gives the same bytes as one write.
class EncryptStream final : public ByteSink {
  public:
    EncryptStream(ByteSink& target, std::string_view password, std::uint32_t checkValue,
                  RandomSource& random);
    // The same from the password's keys (ZipEncryptEngine::KeysForPassword).
    EncryptStream(ByteSink& target, const ZipEncryptEngine::Keys& passwordKeys,
                  std::uint32_t checkValue, RandomSource& random);
    void Write(const std::uint8_t* data, std::size_t sizeBytes) override;

  private:
    ByteSink& target_;
    ZipEncryptEngine engine_;
    // Grows to the largest write seen (at most a chunk of the caller's), so
    // that a stream of any length needs no more.
    std::vector<std::uint8_t> scratch_;
};

}  // namespace teishutsu
