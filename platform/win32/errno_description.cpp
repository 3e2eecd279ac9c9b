#include "platform/errno_description.h"

#include <cstring>

namespace teishutsu {

std::string ErrnoDescription(int errorNumber) {
    char buffer[256] = {};
    // The run-time's texts are ASCII, so its narrow form is UTF-8 already.
    if (strerror_s(buffer, sizeof(buffer), errorNumber) != 0) return {};
    return buffer;
}

}  // namespace teishutsu
