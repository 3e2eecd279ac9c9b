// An independent model of the traditional cipher of the application note,
// on zlib's CRC table, to check what the writer's engine produced. A header
// of its own: the cipher's tests build where the rest of the archive tests'
// support (child processes, the readers' command lines) does not.
#pragma once

#include <cstdint>
#include <string>

#include <zlib.h>

namespace teishutsu::testing {

class ReferenceCipher {
  public:
    explicit ReferenceCipher(const std::string& password) {
        for (const char c : password) Update(static_cast<std::uint8_t>(c));
    }
    std::uint8_t Decrypt(std::uint8_t cipher) {
        const auto plain = static_cast<std::uint8_t>(cipher ^ StreamByte());
        Update(plain);
        return plain;
    }
    std::uint8_t Encrypt(std::uint8_t plain) {
        const auto cipher = static_cast<std::uint8_t>(plain ^ StreamByte());
        Update(plain);
        return cipher;
    }
    std::string Decrypt(const std::string& cipher) {
        std::string plain = cipher;
        for (char& c : plain) c = static_cast<char>(Decrypt(static_cast<std::uint8_t>(c)));
        return plain;
    }
    std::uint32_t k0 = 0x12345678, k1 = 0x23456789, k2 = 0x34567890;

  private:
    static std::uint32_t Crc(std::uint32_t c, std::uint8_t b) {
        return static_cast<std::uint32_t>(get_crc_table()[(c ^ b) & 0xFF]) ^ (c >> 8);
    }
    void Update(std::uint8_t b) {
        k0 = Crc(k0, b);
        k1 = (k1 + (k0 & 0xFF)) * 134775813U + 1U;
        k2 = Crc(k2, static_cast<std::uint8_t>(k1 >> 24));
    }
    std::uint8_t StreamByte() const {
        const std::uint32_t t = (k2 & 0xFFFF) | 2;
        return static_cast<std::uint8_t>((t * (t ^ 1)) >> 8);
    }
};

}  // namespace teishutsu::testing
