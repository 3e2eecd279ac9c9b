#include "platform/system_random.h"

#include <sys/random.h>

#include <cerrno>

namespace teishutsu {

bool FillWithSystemRandom(std::uint8_t* buffer, std::size_t sizeBytes) {
    while (sizeBytes > 0) {
        const ssize_t count = ::getrandom(buffer, sizeBytes, 0);
        if (count < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        buffer += count;
        sizeBytes -= static_cast<std::size_t>(count);
    }
    return true;
}

}  // namespace teishutsu
