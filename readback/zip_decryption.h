// The traditional decryption of the ZIP application note (section 6.1), as
// the read-back check uses it: kept apart from the writer's engine, on
// zlib's CRC table, so that a fault of the one is not shared by the other.
//
// Each byte's key depends on the plaintext byte before it, so one stream
// decrypts no faster than that chain of dependent steps allows (some 27
// cycles a byte). Streams of different entries are independent, and
// DecryptTogether advances several of them in the same loop, so that their
// chains overlap and a byte costs a few cycles instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace teishutsu {

class ZipDecipher {
  public:
    struct Keys {
        std::uint32_t key0 = 0x12345678;
        std::uint32_t key1 = 0x23456789;
        std::uint32_t key2 = 0x34567890;
        friend bool operator==(const Keys&, const Keys&) = default;
    };

    // The keys set up from every byte of `password` (may be empty).
    explicit ZipDecipher(std::string_view password);

    // Decrypts `sizeBytes` bytes in place, carrying the keys across calls.
    void Decrypt(std::uint8_t* data, std::size_t sizeBytes);

    const Keys& keys() const { return keys_; }
    Keys& keys() { return keys_; }

  private:
    Keys keys_;
};

// One stream's bytes to decrypt in place, and the decipher that carries its
// keys (one decipher per run; it is left where its run's last byte left it).
struct DecryptRun {
    ZipDecipher* decipher = nullptr;
    std::uint8_t* data = nullptr;
    std::size_t sizeBytes = 0;
};

// The same as `run.decipher->Decrypt(run.data, run.sizeBytes)` for every run
// in turn, in a fraction of the time when several runs are given. Runs must
// not overlap; empty runs are allowed.
void DecryptTogether(std::span<const DecryptRun> runs);

}  // namespace teishutsu
