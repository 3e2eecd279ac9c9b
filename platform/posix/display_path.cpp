/*
 * Gives a native path back unchanged as the text to show.
 */
#include "platform/display_path.h"

namespace teishutsu {

std::string DisplayPath(const std::string& nativePath) {
    return nativePath;
}

}  // namespace teishutsu
