#include "platform/display_probe.h"

namespace teishutsu {

// Windows has one desktop per session and no display to name or reach: a
// program started in the examinee's session draws on it.
std::string DisplayName() {
    return {};
}

bool DisplayReachable() {
    return true;
}

bool IsWaylandSession() {
    return false;
}

std::optional<std::string> PreferredQtPlatform(const std::string&, bool) {
    return std::nullopt;
}

DisplayChoice ChooseDisplay(const std::string&) {
    return {};
}

}  // namespace teishutsu
