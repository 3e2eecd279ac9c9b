// Whether the X display the program would open can be reached, asked
// without Qt: Qt ends the process with an abort when it cannot connect. And
// whether the desktop is a Wayland session, where XWayland (if any) sees only
// the X clients. Asked of the environment at the moment of the call.
#pragma once

#include <optional>
#include <string>

namespace teishutsu {

// The display named by DISPLAY ("" when unset).
std::string DisplayName();

// True when an X connection to DisplayName() opens; it is closed again.
bool DisplayReachable();

// True when $WAYLAND_DISPLAY names a compositor. Its native clients (GNOME's
// file manager, LibreOffice's GTK windows) are then invisible to the X
// server, even where XWayland serves the X ones.
bool IsWaylandSession();

// The Qt platform plugin to ask for: "xcb" wherever an X server answers,
// XWayland included, since on Wayland a program can neither place its
// windows, keep one on top nor see other programs' windows. Nothing when
// the user chose a platform (`userChoice`, the value of QT_QPA_PLATFORM, is
// not empty) or no X server answers, so that Qt takes its own (Wayland).
std::optional<std::string> PreferredQtPlatform(const std::string& userChoice,
                                               bool xServerReachable);

// What the program decides about its display before Qt opens one.
struct DisplayChoice {
    // Set when no window can open: the display asked for ("DISPLAY=:5", or
    // that DISPLAY is not set), for the one line the program prints instead
    // of Qt's abort. Only the X11 platform is judged: another one
    // (offscreen, a Wayland session) opens its own way.
    std::optional<std::string> unreachable;
    // The Qt platform to ask for (PreferredQtPlatform), when not Qt's own.
    std::optional<std::string> qtPlatform;
    // Set in a Wayland session: whether an X server answers there, which
    // the log records.
    std::optional<bool> waylandSessionWithXServer;
};

// `userPlatform` is the value of QT_QPA_PLATFORM ("" when unset). Windows
// has one desktop per session: nothing to report, nothing to choose.
DisplayChoice ChooseDisplay(const std::string& userPlatform);

}  // namespace teishutsu
