// Where the random bytes of the encryption headers come from. The archive
// writer takes a source so that tests can pin the headers; the program uses
// SystemRandom().
#pragma once

#include <cstddef>
#include <cstdint>

namespace teishutsu {

class RandomSource {
  public:
    virtual ~RandomSource() = default;
    // Fills `buffer` with `sizeBytes` random bytes, or raises an Error.
    virtual void Fill(std::uint8_t* buffer, std::size_t sizeBytes) = 0;
};

// The operating system's generator (platform/system_random.h): seeded by the kernel before
// the program starts and unpredictable from one header to the next. The ten
// header bytes are what a known-plaintext attack on the traditional
// encryption leans on when they come from a clock-seeded generator.
RandomSource& SystemRandom();

// A reproducible stream for tests: a 64-bit linear congruential generator
// started at `seed`. Never for real archives.
class SeededRandomSource final : public RandomSource {
  public:
    explicit SeededRandomSource(std::uint64_t seed) : state_(seed) {}
    void Fill(std::uint8_t* buffer, std::size_t sizeBytes) override;

  private:
    std::uint64_t state_;
};

}  // namespace teishutsu
