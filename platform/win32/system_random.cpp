#include "platform/system_random.h"

#include <windows.h>
// windows.h first: bcrypt.h uses its types.
#include <bcrypt.h>

#include <algorithm>
#include <limits>

namespace teishutsu {

bool FillWithSystemRandom(std::uint8_t* buffer, std::size_t sizeBytes) {
    while (sizeBytes > 0) {
        const ULONG count =
            static_cast<ULONG>(std::min<std::size_t>(sizeBytes, std::numeric_limits<ULONG>::max()));
        if (!BCRYPT_SUCCESS(
                BCryptGenRandom(nullptr, buffer, count, BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
            return false;
        }
        buffer += count;
        sizeBytes -= count;
    }
    return true;
}

}  // namespace teishutsu
