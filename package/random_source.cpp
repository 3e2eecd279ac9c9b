/*
 * Supplies random bytes behind one interface, either from the kernel through a single shared
 * object or from a generator whose output depends only on its seed and the bytes already drawn.
 */
#include "package/random_source.h"

#include <sys/random.h>

#include <cerrno>

#include "common/error.h"

namespace teishutsu {
namespace {

class KernelRandomSource final : public RandomSource {
  public:
    void Fill(std::uint8_t* buffer, std::size_t sizeBytes) override {
        while (sizeBytes > 0) {
            // The call may deliver fewer bytes than asked, so the loop moves on by what came.
            const ssize_t count = ::getrandom(buffer, sizeBytes, 0);
            if (count < 0) {
                if (errno == EINTR) continue;
                throw Error("Cannot obtain random bytes for the encryption header");
            }
            buffer += count;
            sizeBytes -= static_cast<std::size_t>(count);
        }
    }
};

}  // namespace

RandomSource& SystemRandom() {
    static KernelRandomSource source;
    return source;
}

void SeededRandomSource::Fill(std::uint8_t* buffer, std::size_t sizeBytes) {
    // One step per byte: filling 4 and then 6 bytes gives the same stream as filling 10.
    for (std::size_t i = 0; i < sizeBytes; ++i) {
        // Knuth's MMIX constants; the high byte is the best-mixed one.
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        buffer[i] = static_cast<std::uint8_t>(state_ >> 56);
    }
}

}  // namespace teishutsu
