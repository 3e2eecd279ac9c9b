/*
 * Tells whether a Wayland compositor or an X server is present and picks the Qt platform from the
 * caller's findings.
 */
#include "platform/display_session.h"

#include <xcb/xcb.h>

#include <cstdlib>

namespace teishutsu {

bool IsWaylandSession() {
    const char* socket = std::getenv("WAYLAND_DISPLAY");
    return socket != nullptr && *socket != '\0';
}

bool XServerReachable(const std::string& displayName) {
    const char* display = std::getenv("DISPLAY");
    // Only an empty name falls back on DISPLAY; a given one, such as ":1", is tried even when the
    // variable is unset.
    if (displayName.empty() && (display == nullptr || *display == '\0')) return false;
    xcb_connection_t* connection =
        ::xcb_connect(displayName.empty() ? nullptr : displayName.c_str(), nullptr);
    // A failed connection is still an object that has to be released.
    const bool reachable = ::xcb_connection_has_error(connection) == 0;
    ::xcb_disconnect(connection);
    return reachable;
}

std::optional<std::string> PreferredQtPlatform(const std::string& userChoice,
                                               bool xServerReachable) {
    if (!userChoice.empty() || !xServerReachable) return std::nullopt;
    return "xcb";
}

}  // namespace teishutsu
