#include "platform/display_path.h"

#include <algorithm>

namespace teishutsu {

// The native form is UTF-8, where no byte of a multibyte character is 0x2F,
// so every "/" is a separator.
std::string DisplayPath(const std::string& nativePath) {
    std::string shown = nativePath;
    std::replace(shown.begin(), shown.end(), '/', '\\');
    return shown;
}

}  // namespace teishutsu
