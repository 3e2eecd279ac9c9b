/*
 * Chooses the Qt platform from the user's wish, the environment and a trial connection to the X
 * server, or tells why no display can be used.
 */
#include "platform/display_probe.h"

#include <xcb/xcb.h>

#include <cstdlib>

namespace teishutsu {

std::string DisplayName() {
    const char* display = std::getenv("DISPLAY");
    return display != nullptr ? display : "";
}

bool DisplayReachable() {
    if (DisplayName().empty()) return false;
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool reachable = xcb_connection_has_error(connection) == 0;
    // xcb_connect returns an object even when it fails, and that too must be released here.
    xcb_disconnect(connection);
    return reachable;
}

bool IsWaylandSession() {
    const char* socket = std::getenv("WAYLAND_DISPLAY");
    return socket != nullptr && *socket != '\0';
}

std::optional<std::string> PreferredQtPlatform(const std::string& userChoice,
                                               bool xServerReachable) {
    // No value means no preference: a platform the user named is left alone.
    if (!userChoice.empty() || !xServerReachable) return std::nullopt;
    return "xcb";
}

DisplayChoice ChooseDisplay(const std::string& userPlatform) {
    DisplayChoice choice;
    const bool waylandSession = IsWaylandSession();
    // The rfind at 0 tests for a prefix. With no choice made, X11 is required only outside
    // Wayland; in a Wayland session a reachable X server still leads to "xcb" below.
    const bool x11 = userPlatform.rfind("xcb", 0) == 0 || (userPlatform.empty() && !waylandSession);
    const bool xServerReachable = DisplayReachable();
    if (x11 && !xServerReachable) {
        const std::string display = DisplayName();
        choice.unreachable = display.empty() ? "DISPLAY がありません" : "DISPLAY=" + display;
        return choice;
    }
    choice.qtPlatform = PreferredQtPlatform(userPlatform, xServerReachable);
    if (waylandSession) choice.waylandSessionWithXServer = xServerReachable;
    return choice;
}

}  // namespace teishutsu
