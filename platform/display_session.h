// The desktop the program runs on, as far as it matters to the window
// questions: an X server, a Wayland compositor, or both (XWayland). Asked of
// the environment at the moment of the call, as the window finder asks for
// $DISPLAY.
#pragma once

#include <optional>
#include <string>

namespace teishutsu {

// True when $WAYLAND_DISPLAY names a compositor. Its native clients (GNOME's
// file manager, LibreOffice's GTK windows) are then invisible to the X
// server, even where XWayland serves the X ones.
bool IsWaylandSession();

// True when an X server takes a connection at `displayName` (empty: $DISPLAY).
bool XServerReachable(const std::string& displayName = {});

// The Qt platform plugin to ask for: "xcb" wherever an X server answers,
// XWayland included, since on Wayland a program can neither place its
// windows, keep one on top nor see other programs' windows. Nothing when
// the user chose a platform (`userChoice`, the value of QT_QPA_PLATFORM, is
// not empty) or no X server answers, so that Qt takes its own (Wayland).
std::optional<std::string> PreferredQtPlatform(const std::string& userChoice,
                                               bool xServerReachable);

}  // namespace teishutsu
