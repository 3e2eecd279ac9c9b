#include "platform/qt/window_actions.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWidget>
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

std::vector<xcb_atom_t> WindowTypes(xcb_connection_t* connection, xcb_window_t window,
                                    xcb_atom_t property) {
    std::vector<xcb_atom_t> types;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, property, XCB_ATOM_ATOM, 0, 32),
        nullptr);
    if (reply != nullptr && reply->format == 32) {
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        types.assign(atoms, atoms + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return types;
}

}  // namespace

// The Motif hints Qt sets (functions without minimise and maximise) are the
// standard way to say so; openbox reads them only for moving and resizing
// and offers to minimise every window but toolbars and menus (a dialog with
// its owner as well, both then out of sight with no task bar to bring them
// back). So the window's type list begins with the toolbar type, which
// openbox lists without minimise and maximise, and keeps the types Qt gave
// after it for managers that know no toolbars; openbox still frames the
// window with its title and close button, and gives it the focus.
void OfferNeitherMinimiseNorMaximise(QWidget& window) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->connection() == nullptr) return;
    xcb_connection_t* const connection = x11->connection();
    const auto id = static_cast<xcb_window_t>(window.winId());

    const xcb_atom_t property = Atom(connection, "_NET_WM_WINDOW_TYPE");
    const xcb_atom_t toolbar = Atom(connection, "_NET_WM_WINDOW_TYPE_TOOLBAR");
    if (property == XCB_ATOM_NONE || toolbar == XCB_ATOM_NONE) return;
    std::vector<xcb_atom_t> types = WindowTypes(connection, id, property);
    if (!types.empty() && types.front() == toolbar) return;
    std::erase(types, toolbar);
    if (types.empty()) types.push_back(Atom(connection, "_NET_WM_WINDOW_TYPE_DIALOG"));
    types.insert(types.begin(), toolbar);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, property, XCB_ATOM_ATOM, 32,
                        static_cast<std::uint32_t>(types.size()), types.data());
    xcb_flush(connection);
}

}  // namespace teishutsu
