#include "platform/window_finder.h"

#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>
#include <xcb/xcb_icccm.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/display_probe.h"
#include "platform/file_manager_titles.h"
#include "platform/window_matching.h"

namespace teishutsu {
namespace {

std::string Latin1ToUtf8(const char* bytes, std::size_t size) {
    std::string utf8;
    utf8.reserve(size);
    for (std::size_t i = 0; i < size; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80) {
            utf8 += static_cast<char>(c);
        } else {
            utf8 += static_cast<char>(0xC0 | (c >> 6));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return utf8;
}

// Properties are read up to 64 KiB; a longer title or class is no one's.
constexpr std::uint32_t kMaxPropertyWords = 16384;

// One connection to the X server for one question. Xlib opens it (its text
// conversion needs a Display) and xcb speaks over it.
class XSession {
  public:
    explicit XSession(const std::string& displayName) {
        display_ = ::XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str());
        if (display_ == nullptr) return;
        connection_ = ::XGetXCBConnection(display_);
        if (connection_ == nullptr || ::xcb_connection_has_error(connection_) != 0) return;
        screenNumber_ = ::XDefaultScreen(display_);
        xcb_intern_atom_cookie_t* cookies = ::xcb_ewmh_init_atoms(connection_, &ewmh_);
        ewmhReady_ = ::xcb_ewmh_init_atoms_replies(&ewmh_, cookies, nullptr) != 0;
        if (!ewmhReady_ || screenNumber_ < 0 || screenNumber_ >= ewmh_.nb_screens) return;
        root_ = ewmh_.screens[screenNumber_]->root;
        deleteWindow_ = InternAtom("WM_DELETE_WINDOW");
        compoundText_ = InternAtom("COMPOUND_TEXT");
        wmState_ = InternAtom("WM_STATE");
        ready_ = true;
    }

    ~XSession() {
        if (ewmhReady_) ::xcb_ewmh_connection_wipe(&ewmh_);
        if (display_ != nullptr) ::XCloseDisplay(display_);
    }

    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    bool ready() const { return ready_; }

    // The windows a user would call top-level: a window manager's client
    // list where one runs, else the children of the root window. Below a
    // manager that reparents without keeping a client list, a child without
    // WM_CLASS is a frame, and its own children are looked at instead.
    std::vector<xcb_window_t> TopLevelWindows() {
        if (ManagerRunning()) {
            xcb_ewmh_get_windows_reply_t clients{};
            if (::xcb_ewmh_get_client_list_reply(&ewmh_,
                                                 ::xcb_ewmh_get_client_list(&ewmh_, screenNumber_),
                                                 &clients, nullptr) != 0) {
                std::vector<xcb_window_t> windows(clients.windows_len);
                std::copy_n(clients.windows, clients.windows_len, windows.begin());
                ::xcb_ewmh_get_windows_reply_wipe(&clients);
                if (!windows.empty()) return windows;
            }
        }
        std::vector<xcb_window_t> windows;
        for (xcb_window_t child : Children(root_)) {
            if (WindowClass(child)) {
                windows.push_back(child);
            } else {
                const auto inner = Children(child);
                windows.insert(windows.end(), inner.begin(), inner.end());
                if (inner.empty()) windows.push_back(child);
            }
        }
        return windows;
    }

    // Both parts of WM_CLASS: the instance, then the class, each ended by a
    // NUL. Read here rather than through xcb-icccm, whose parser runs strlen
    // past a value that lacks its final NUL, which any client may set.
    std::optional<WindowClassParts> WindowClass(xcb_window_t window) {
        std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
            ::xcb_get_property_reply(connection_,
                                     ::xcb_get_property(connection_, 0, window, XCB_ATOM_WM_CLASS,
                                                        XCB_ATOM_STRING, 0, kMaxPropertyWords),
                                     nullptr),
            &std::free);
        if (!reply || reply->type != XCB_ATOM_STRING || reply->format != 8) return std::nullopt;
        const std::string_view value(
            static_cast<const char*>(::xcb_get_property_value(reply.get())),
            static_cast<std::size_t>(std::max(0, ::xcb_get_property_value_length(reply.get()))));
        const std::size_t instanceEnd = value.find('\0');
        if (instanceEnd == std::string_view::npos) return std::nullopt;
        const std::string_view rest = value.substr(instanceEnd + 1);
        return WindowClassParts{std::string(value.substr(0, instanceEnd)),
                                std::string(rest.substr(0, rest.find('\0')))};
    }

    // Mapped by its client (an unmapped frame or another desktop may still
    // hide it), or minimised: ICCCM's WM_STATE is then IconicState while the
    // manager keeps the client unmapped.
    bool IsShown(xcb_window_t window) {
        std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
            ::xcb_get_window_attributes_reply(
                connection_, ::xcb_get_window_attributes(connection_, window), nullptr),
            &std::free);
        if (!attributes) return false;
        if (attributes->map_state != XCB_MAP_STATE_UNMAPPED) return true;
        std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> state(
            ::xcb_get_property_reply(
                connection_, ::xcb_get_property(connection_, 0, window, wmState_, wmState_, 0, 2),
                nullptr),
            &std::free);
        constexpr std::uint32_t kIconicState = 3;
        return state && state->format == 32 && ::xcb_get_property_value_length(state.get()) >= 4 &&
               *static_cast<const std::uint32_t*>(::xcb_get_property_value(state.get())) ==
                   kIconicState;
    }

    std::optional<std::string> Title(xcb_window_t window) {
        xcb_ewmh_get_utf8_strings_reply_t netName{};
        if (::xcb_ewmh_get_wm_name_reply(&ewmh_, ::xcb_ewmh_get_wm_name(&ewmh_, window), &netName,
                                         nullptr) != 0) {
            std::string title(netName.strings, netName.strings_len);
            ::xcb_ewmh_get_utf8_strings_reply_wipe(&netName);
            // Some toolkits end the value with a NUL.
            while (!title.empty() && title.back() == '\0') title.pop_back();
            return title;
        }
        xcb_icccm_get_text_property_reply_t name{};
        if (::xcb_icccm_get_wm_name_reply(connection_, ::xcb_icccm_get_wm_name(connection_, window),
                                          &name, nullptr) == 0) {
            return std::nullopt;
        }
        std::optional<std::string> title = DecodeText(name);
        ::xcb_icccm_get_text_property_reply_wipe(&name);
        return title;
    }

    bool RequestClose(xcb_window_t window) {
        xcb_icccm_get_wm_protocols_reply_t protocols{};
        bool takesDelete = false;
        const auto cookie = ::xcb_icccm_get_wm_protocols(connection_, window, ewmh_.WM_PROTOCOLS);
        if (::xcb_icccm_get_wm_protocols_reply(connection_, cookie, &protocols, nullptr) != 0) {
            takesDelete = std::find(protocols.atoms, protocols.atoms + protocols.atoms_len,
                                    deleteWindow_) != protocols.atoms + protocols.atoms_len;
            ::xcb_icccm_get_wm_protocols_reply_wipe(&protocols);
        } else if (!WindowExists(window)) {
            return false;
        }
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        if (takesDelete) {
            event.type = ewmh_.WM_PROTOCOLS;
            event.data.data32[0] = deleteWindow_;
            event.data.data32[1] = XCB_CURRENT_TIME;
            return Send(window, XCB_EVENT_MASK_NO_EVENT, event);
        }
        if (!ManagerRunning()) return false;
        // EWMH: sent to the root window; source indication 2 says a pager
        // or similar tool asks on the user's behalf.
        event.type = ewmh_._NET_CLOSE_WINDOW;
        event.data.data32[0] = XCB_CURRENT_TIME;
        event.data.data32[1] = XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER;
        return Send(root_,
                    XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                    event);
    }

  private:
    xcb_atom_t InternAtom(const char* name) {
        const auto cookie =
            ::xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            ::xcb_intern_atom_reply(connection_, cookie, nullptr), &std::free);
        return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    }

    std::vector<xcb_window_t> Children(xcb_window_t window) {
        std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
            ::xcb_query_tree_reply(connection_, ::xcb_query_tree(connection_, window), nullptr),
            &std::free);
        if (!tree) return {};
        const xcb_window_t* children = ::xcb_query_tree_children(tree.get());
        return {children, children + ::xcb_query_tree_children_length(tree.get())};
    }

    bool WindowExists(xcb_window_t window) {
        std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> reply(
            ::xcb_get_window_attributes_reply(
                connection_, ::xcb_get_window_attributes(connection_, window), nullptr),
            &std::free);
        return reply != nullptr;
    }

    // A manager advertises itself by a child window that names itself in
    // _NET_SUPPORTING_WM_CHECK, both on the root and on that child.
    bool ManagerRunning() {
        xcb_window_t check = XCB_WINDOW_NONE;
        if (::xcb_ewmh_get_supporting_wm_check_reply(
                &ewmh_, ::xcb_ewmh_get_supporting_wm_check(&ewmh_, root_), &check, nullptr) == 0) {
            return false;
        }
        xcb_window_t self = XCB_WINDOW_NONE;
        return ::xcb_ewmh_get_supporting_wm_check_reply(
                   &ewmh_, ::xcb_ewmh_get_supporting_wm_check(&ewmh_, check), &self, nullptr) !=
                   0 &&
               self == check;
    }

    std::optional<std::string> DecodeText(const xcb_icccm_get_text_property_reply_t& property) {
        if (property.format != 8) return std::nullopt;
        if (property.encoding == XCB_ATOM_STRING)
            return Latin1ToUtf8(property.name, property.name_len);
        if (property.encoding == ewmh_.UTF8_STRING || property.encoding != compoundText_) {
            return std::string(property.name, property.name_len);
        }
        // COMPOUND_TEXT switches character sets with ISO 2022 escapes. Xlib's
        // UTF-8 conversion of it does not depend on the process's locale.
        XTextProperty text{};
        text.value = reinterpret_cast<unsigned char*>(const_cast<char*>(property.name));
        text.encoding = property.encoding;
        text.format = 8;
        text.nitems = property.name_len;
        char** list = nullptr;
        int count = 0;
        if (::Xutf8TextPropertyToTextList(display_, &text, &list, &count) < Success ||
            list == nullptr) {
            return std::nullopt;
        }
        std::string utf8;
        for (int i = 0; i < count; ++i) utf8 += list[i];
        ::XFreeStringList(list);
        return utf8;
    }

    bool Send(xcb_window_t destination, std::uint32_t mask,
              const xcb_client_message_event_t& event) {
        const auto cookie = ::xcb_send_event_checked(connection_, 0, destination, mask,
                                                     reinterpret_cast<const char*>(&event));
        std::unique_ptr<xcb_generic_error_t, decltype(&std::free)> error(
            ::xcb_request_check(connection_, cookie), &std::free);
        return error == nullptr;
    }

    Display* display_ = nullptr;
    xcb_connection_t* connection_ = nullptr;
    xcb_ewmh_connection_t ewmh_{};
    bool ewmhReady_ = false;
    bool ready_ = false;
    int screenNumber_ = 0;
    xcb_window_t root_ = XCB_WINDOW_NONE;
    xcb_atom_t deleteWindow_ = XCB_ATOM_NONE;
    xcb_atom_t compoundText_ = XCB_ATOM_NONE;
    xcb_atom_t wmState_ = XCB_ATOM_NONE;
};

}  // namespace

bool X11WindowFinder::HasShownWindowOfClass(const std::vector<std::string>& classNames) const {
    if (classNames.empty()) return false;
    XSession session(displayName_);
    if (!session.ready()) return false;
    for (xcb_window_t window : session.TopLevelWindows()) {
        const auto found = session.WindowClass(window);
        if (found && ClassIsOneOf(*found, classNames) && session.IsShown(window)) return true;
    }
    return false;
}

bool X11WindowFinder::SeesEveryWindow() const {
    return !IsWaylandSession();
}

std::vector<WindowHandle> X11WindowFinder::FindWindowsByTitle(const std::string& title) const {
    std::vector<WindowHandle> matches;
    if (title.empty()) return matches;
    XSession session(displayName_);
    if (!session.ready()) return matches;
    for (xcb_window_t window : session.TopLevelWindows()) {
        const auto found = session.Title(window);
        if (found && EqualsIgnoringAsciiCase(*found, title)) matches.push_back(window);
    }
    return matches;
}

std::vector<WindowHandle> X11WindowFinder::FindFolderWindows(const std::string& folderTitle) const {
    if (folderTitle.empty()) return {};
    XSession session(displayName_);
    if (!session.ready()) return {};
    std::vector<TitledWindow> windows;
    for (xcb_window_t window : session.TopLevelWindows()) {
        if (auto title = session.Title(window)) windows.push_back({window, std::move(*title)});
    }
    return FirstWindowOfEachFolderTitle(windows, folderTitle);
}

bool X11WindowFinder::RequestClose(WindowHandle window) const {
    XSession session(displayName_);
    return session.ready() && session.RequestClose(window);
}

}  // namespace teishutsu
