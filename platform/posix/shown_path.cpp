#include "platform/shown_path.h"

namespace teishutsu {

std::string ShownNativePath(std::string_view nativePath) {
    return std::string(nativePath);
}

}  // namespace teishutsu
