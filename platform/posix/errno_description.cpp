#include "platform/errno_description.h"

#include <cstring>

namespace teishutsu {

std::string ErrnoDescription(int errorNumber) {
    char buffer[256] = {};
    // The GNU strerror_r returns its text, which need not be in `buffer`.
    return ::strerror_r(errorNumber, buffer, sizeof(buffer));
}

}  // namespace teishutsu
