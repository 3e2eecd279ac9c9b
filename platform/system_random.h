// Random bytes from the operating system's generator: seeded before the
// program starts and unpredictable from one call to the next (getrandom on
// Linux, BCryptGenRandom on Windows).
#pragma once

#include <cstddef>
#include <cstdint>

namespace teishutsu {

// Fills `buffer` with `sizeBytes` random bytes; false when the system
// refuses, and then nothing in `buffer` is to be used.
[[nodiscard]] bool FillWithSystemRandom(std::uint8_t* buffer, std::size_t sizeBytes);

}  // namespace teishutsu
