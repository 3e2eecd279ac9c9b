#include "platform/shown_path.h"

#include <algorithm>

namespace teishutsu {

// The native form keeps "/" for the layers above (platform/win32/native_path.h);
// in UTF-8 no byte of another character is a "/".
std::string ShownNativePath(std::string_view nativePath) {
    std::string shown(nativePath);
    std::replace(shown.begin(), shown.end(), '/', '\\');
    return shown;
}

}  // namespace teishutsu
