/*
 * Provides two byte sources: one asks the operating system and raises an Error if that fails, the
 * other computes its bytes from a seed.
 */
#include "zip/random_source.h"

#include "common/error.h"
#include "platform/system_random.h"

namespace teishutsu {
namespace {

class KernelRandomSource final : public RandomSource {
  public:
    void Fill(std::uint8_t* buffer, std::size_t sizeBytes) override {
        if (!FillWithSystemRandom(buffer, sizeBytes)) {
            throw Error("Cannot obtain random bytes for the encryption header");
        }
    }
};

}  // namespace

RandomSource& SystemRandom() {
    // Created on the first call and shared by all callers.
    static KernelRandomSource source;
    return source;
}

void SeededRandomSource::Fill(std::uint8_t* buffer, std::size_t sizeBytes) {
    // Each byte advances the state once, so two calls for 5 bytes give the same stream as one for
    // 10.
    for (std::size_t i = 0; i < sizeBytes; ++i) {
        // Knuth's MMIX constants; the high byte is the best-mixed one.
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        buffer[i] = static_cast<std::uint8_t>(state_ >> 56);
    }
}

}  // namespace teishutsu
