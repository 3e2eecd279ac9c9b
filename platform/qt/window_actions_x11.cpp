// The X11 side of platform/qt/window_actions.h: the window type and the
// Motif hints the window manager reads.
#include "platform/qt/window_actions.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace teishutsu {
namespace {

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection,
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
        nullptr);
    const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

// The 32-bit items of a window's property of `type`.
std::vector<std::uint32_t> Items(xcb_connection_t* connection, xcb_window_t window,
                                 xcb_atom_t property, xcb_atom_t type) {
    std::vector<std::uint32_t> items;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, property, type, 0, 32), nullptr);
    if (reply != nullptr && reply->format == 32) {
        const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
        items.assign(values, values + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return items;
}

// The Motif window manager hints: flags, functions, decorations, input mode,
// status. A set "all" bit means every one but the others given.
enum : std::uint32_t {
    kHintFunctions = 1,
    kHintDecorations = 2,
    kAll = 1,
    kFunctionResize = 2,
    kFunctionMove = 4,
    kFunctionMinimise = 8,
    kFunctionMaximise = 16,
    kFunctionClose = 32,
    kDecorBorder = 2,
    kDecorResizeHandle = 4,
    kDecorTitle = 8,
    kDecorMenu = 16,
    kDecorMinimise = 32,
    kDecorMaximise = 64,
};

std::uint32_t Explicit(std::uint32_t bits, std::uint32_t every) {
    return (bits & kAll) != 0 ? every & ~bits : bits;
}

// Functions and decorations without minimise and maximise. A window whose
// hints name no decorations (Qt's title bar without buttons) gets a border
// and a title stated, since a manager (weston's) otherwise draws every
// button.
void DropMinimiseAndMaximiseFromMotifHints(xcb_connection_t* connection, xcb_window_t window) {
    const xcb_atom_t property = Atom(connection, "_MOTIF_WM_HINTS");
    if (property == XCB_ATOM_NONE) return;
    std::vector<std::uint32_t> hints = Items(connection, window, property, property);
    hints.resize(5, 0);
    const std::uint32_t everyFunction =
        kFunctionResize | kFunctionMove | kFunctionMinimise | kFunctionMaximise | kFunctionClose;
    const std::uint32_t functions =
        (hints[0] & kHintFunctions) != 0 ? Explicit(hints[1], everyFunction) : everyFunction;
    hints[1] = functions & ~(kFunctionMinimise | kFunctionMaximise);
    if ((hints[0] & kHintDecorations) != 0) {
        hints[2] = Explicit(hints[2], kDecorBorder | kDecorResizeHandle | kDecorTitle | kDecorMenu |
                                          kDecorMinimise | kDecorMaximise) &
                   ~(kDecorMinimise | kDecorMaximise);
    } else {
        hints[2] = kDecorBorder | kDecorTitle;
    }
    hints[0] |= kHintFunctions | kHintDecorations;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, property, property, 32,
                        static_cast<std::uint32_t>(hints.size()), hints.data());
}

}  // namespace

// The Motif hints are the standard way to say so (they are rewritten here
// from what Qt set, which can leave the decorations unnamed); openbox reads them only for moving
// and resizing and offers to minimise every window but toolbars and menus (a dialog with its owner
// as well, both then out of sight with no task bar to bring them back). So the window's type list
// begins with the toolbar type, which openbox lists without minimise and maximise, and keeps the
// types Qt gave after it for managers that know no toolbars; openbox still frames the window with
// its title and close button, and gives it the focus.
void OfferNeitherMinimiseNorMaximise(QWidget& window) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->connection() == nullptr) return;
    xcb_connection_t* const connection = x11->connection();
    const auto id = static_cast<xcb_window_t>(window.winId());

    const xcb_atom_t property = Atom(connection, "_NET_WM_WINDOW_TYPE");
    const xcb_atom_t toolbar = Atom(connection, "_NET_WM_WINDOW_TYPE_TOOLBAR");
    if (property == XCB_ATOM_NONE || toolbar == XCB_ATOM_NONE) return;
    std::vector<std::uint32_t> types = Items(connection, id, property, XCB_ATOM_ATOM);
    if (types.empty() || types.front() != toolbar) {
        std::erase(types, toolbar);
        if (types.empty()) types.push_back(Atom(connection, "_NET_WM_WINDOW_TYPE_DIALOG"));
        types.insert(types.begin(), toolbar);
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, property, XCB_ATOM_ATOM, 32,
                            static_cast<std::uint32_t>(types.size()), types.data());
    }
    DropMinimiseAndMaximiseFromMotifHints(connection, id);
    xcb_flush(connection);
}

}  // namespace teishutsu
