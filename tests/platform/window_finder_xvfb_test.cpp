// The X11 window finder against real windows of another client. Each test
// starts an Xvfb of its own (with openbox for the window-manager cases): on
// the server that the test run shares, other tests may start a manager or
// take over the ids of windows that are gone. They run where the test run
// provides an X server ($DISPLAY set), as the other X tests do.
#include "platform/window_finder.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

// After gtest: Xlib's None and Bool macros would break its headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace teishutsu {
namespace {

struct WindowSpec {
    std::string instance = "jkp";
    std::string className;
    std::string netTitle;       // _NET_WM_NAME in UTF-8; empty: not set
    std::string compoundTitle;  // WM_NAME as COMPOUND_TEXT; empty: not set
    bool takesDelete = true;    // WM_DELETE_WINDOW in WM_PROTOCOLS
    std::string rawClass;       // WM_CLASS bytes as given, in place of instance and class
    bool mapped = true;         // false: made and never shown, as office suites keep some
    bool iconic = false;        // asks to start minimised (ICCCM initial_state IconicState)
};

WindowSpec Spec(std::string className, std::string netTitle = {}, std::string compoundTitle = {}) {
    WindowSpec spec;
    spec.className = std::move(className);
    spec.netTitle = std::move(netTitle);
    spec.compoundTitle = std::move(compoundTitle);
    return spec;
}

WindowSpec WithoutDelete(WindowSpec spec) {
    spec.takesDelete = false;
    return spec;
}

// The client, in a child process: makes and maps its window, reports the
// window id through `readyFd`, and ends with status 0 when it is asked to
// close through WM_DELETE_WINDOW.
[[noreturn]] void RunWindowClient(const std::string& display, const WindowSpec& spec, int readyFd) {
    std::setlocale(LC_CTYPE, "ja_JP.UTF-8");
    Display* x = nullptr;
    for (int attempt = 0; attempt < 100 && x == nullptr; ++attempt) {
        x = ::XOpenDisplay(display.c_str());
        if (x == nullptr) ::usleep(20000);
    }
    if (x == nullptr) ::_exit(3);
    const Window window = ::XCreateSimpleWindow(x, ::XDefaultRootWindow(x), 0, 0, 120, 80, 0, 0, 0);
    std::string instance = spec.instance;
    std::string className = spec.className;
    if (spec.rawClass.empty()) {
        XClassHint hint{instance.data(), className.data()};
        ::XSetClassHint(x, window, &hint);
    } else {
        ::XChangeProperty(x, window, XA_WM_CLASS, XA_STRING, 8, PropModeReplace,
                          reinterpret_cast<const unsigned char*>(spec.rawClass.data()),
                          static_cast<int>(spec.rawClass.size()));
    }
    if (!spec.netTitle.empty()) {
        ::XChangeProperty(x, window, ::XInternAtom(x, "_NET_WM_NAME", False),
                          ::XInternAtom(x, "UTF8_STRING", False), 8, PropModeReplace,
                          reinterpret_cast<const unsigned char*>(spec.netTitle.data()),
                          static_cast<int>(spec.netTitle.size()));
    }
    if (!spec.compoundTitle.empty()) {
        std::string title = spec.compoundTitle;
        char* list[] = {title.data()};
        XTextProperty property{};
        if (::Xutf8TextListToTextProperty(x, list, 1, XCompoundTextStyle, &property) != Success) {
            ::_exit(4);
        }
        ::XSetWMName(x, window, &property);
        ::XFree(property.value);
    }
    Atom deleteWindow = ::XInternAtom(x, "WM_DELETE_WINDOW", False);
    if (spec.takesDelete) ::XSetWMProtocols(x, window, &deleteWindow, 1);
    if (spec.iconic) {
        XWMHints hints{};
        hints.flags = StateHint;
        hints.initial_state = IconicState;
        ::XSetWMHints(x, window, &hints);
    }
    if (spec.mapped) ::XMapWindow(x, window);
    ::XSync(x, False);
    const auto id = static_cast<std::uint32_t>(window);
    if (::write(readyFd, &id, sizeof id) != sizeof id) ::_exit(5);
    for (;;) {
        XEvent event;
        ::XNextEvent(x, &event);
        if (event.type == ClientMessage &&
            static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow) {
            ::_exit(0);
        }
    }
}

class WindowClient {
  public:
    WindowClient(const std::string& display, const WindowSpec& spec) {
        int ready[2];
        if (::pipe(ready) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            ::close(ready[0]);
            RunWindowClient(display, spec, ready[1]);
        }
        ::close(ready[1]);
        std::uint32_t id = 0;
        if (::read(ready[0], &id, sizeof id) == sizeof id) window_ = id;
        ::close(ready[0]);
        if (window_ == 0)
            ADD_FAILURE() << "the window client ended with "
                          << WaitForExit(std::chrono::seconds(2)).value_or(-1);
    }
    ~WindowClient() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    WindowHandle window() const { return window_; }

    // The exit status once the client has ended within the time given.
    std::optional<int> WaitForExit(std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (pid_ > 0 && std::chrono::steady_clock::now() < end) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return std::nullopt;
    }

  private:
    pid_t pid_ = -1;
    WindowHandle window_ = 0;
};

// Polls for what a window manager or the server does in its own time; ten
// seconds at most, for a loaded machine.
template <typename Predicate>
bool Eventually(Predicate predicate) {
    for (int i = 0; i < 1000; ++i) {
        if (predicate()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

bool HasShown(const X11WindowFinder& finder, const std::string& className) {
    return finder.HasShownWindowOfClass({className});
}

std::string SharedDisplay() {
    const char* display = std::getenv("DISPLAY");
    return display != nullptr ? display : "";
}

// A private Xvfb, with openbox on it when asked, for as long as the object
// lives. -noreset: the server would otherwise reset whenever its last
// client leaves, and refuse connections while it does.
//
// Xvfb's own choice of a free display (-displayfd) races with servers that
// start at the same moment (it may report a number and then lose it), so
// the number is chosen here, spread by the process id, and the server is
// known to be ours by a screen width no other one has.
class PrivateServer {
  public:
    explicit PrivateServer(bool withManager) {
        const int width = 600 + static_cast<int>(::getpid() % 400);
        for (int attempt = 0; attempt < 20 && display_.empty(); ++attempt) {
            const int number = 1000 + static_cast<int>((::getpid() * 7 + attempt * 131) % 30000);
            if (Start(":" + std::to_string(number), width)) display_ = ":" + std::to_string(number);
        }
        if (display_.empty()) return;
        if (!withManager) return;
        manager_ = ::fork();
        if (manager_ == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            ::setenv("DISPLAY", display_.c_str(), 1);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::dup2(null, 2);
            ::execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    ~PrivateServer() {
        for (pid_t pid : {manager_, server_}) {
            if (pid > 0) {
                ::kill(pid, SIGTERM);
                ::waitpid(pid, nullptr, 0);
            }
        }
    }

    const std::string& display() const { return display_; }

  private:
    // Starts Xvfb on `display`; true once it takes connections. False when
    // it ends first (the number is taken) or another server answers there.
    bool Start(const std::string& display, int width) {
        const std::string screen = std::to_string(width) + "x480x24";
        const pid_t server = ::fork();
        if (server == 0) {
            // Ends with the test however it ends, and keeps none of its
            // output pipes, which would keep a test runner waiting.
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::dup2(null, 2);
            ::execlp("Xvfb", "Xvfb", display.c_str(), "-nolisten", "tcp", "-noreset", "-screen",
                     "0", screen.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        if (server < 0) return false;
        bool ours = false;
        bool ended = false;
        Eventually([&] {
            ended = ::waitpid(server, nullptr, WNOHANG) == server;  // the number was taken
            if (ended) return true;
            Display* x = ::XOpenDisplay(display.c_str());
            if (x == nullptr) return false;
            ours = ::XDisplayWidth(x, 0) == width;
            ::XCloseDisplay(x);
            return true;
        });
        if (ours) {
            server_ = server;
            return true;
        }
        if (!ended) {
            ::kill(server, SIGTERM);
            ::waitpid(server, nullptr, 0);
        }
        return false;
    }

  public:
    // True once the manager manages new windows. openbox announces itself
    // before it watches the root window, and a window mapped in between is
    // never managed; so a window of our own is mapped again until it is.
    bool WaitForManager() const {
        Display* x = ::XOpenDisplay(display_.c_str());
        if (x == nullptr) return false;
        const Window probe =
            ::XCreateSimpleWindow(x, ::XDefaultRootWindow(x), 0, 0, 10, 10, 0, 0, 0);
        bool managed = false;
        for (int attempt = 0; attempt < 60 && !managed; ++attempt) {
            ::XUnmapWindow(x, probe);
            ::XMapWindow(x, probe);
            ::XSync(x, False);
            for (int i = 0; i < 50 && !managed; ++i) {
                const auto clients = RootWindowList("_NET_CLIENT_LIST");
                managed = std::find(clients.begin(), clients.end(), probe) != clients.end();
                if (!managed) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        ::XDestroyWindow(x, probe);
        ::XCloseDisplay(x);
        return managed;
    }

    // True once the manager lists the window as one of its clients.
    bool WaitUntilManaged(WindowHandle window) const {
        return Eventually([&] {
            const auto clients = RootWindowList("_NET_CLIENT_LIST");
            return std::find(clients.begin(), clients.end(), window) != clients.end();
        });
    }

  private:
    std::vector<WindowHandle> RootWindowList(const char* property) const {
        std::vector<WindowHandle> windows;
        Display* x = ::XOpenDisplay(display_.c_str());
        if (x == nullptr) return windows;
        Atom type = 0;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        if (::XGetWindowProperty(x, ::XDefaultRootWindow(x), ::XInternAtom(x, property, False), 0,
                                 1024, False, XA_WINDOW, &type, &format, &count, &after,
                                 &data) == Success &&
            format == 32 && data != nullptr) {
            // Xlib hands 32-bit items back as longs.
            const auto* items = reinterpret_cast<const unsigned long*>(data);
            for (unsigned long i = 0; i < count; ++i)
                windows.push_back(static_cast<WindowHandle>(items[i]));
        }
        if (data != nullptr) ::XFree(data);
        ::XCloseDisplay(x);
        return windows;
    }

    pid_t server_ = -1;
    pid_t manager_ = -1;
    std::string display_;
};

TEST(X11WindowFinder, FindsNothingWithoutAServer) {
    const X11WindowFinder finder(":97531");
    EXPECT_FALSE(HasShown(finder, "XLMAIN"));
    EXPECT_TRUE(finder.FindWindowsByTitle("site").empty());
    EXPECT_FALSE(finder.RequestClose(0x400001));
}

bool XvfbAvailable() {
    return std::system("command -v Xvfb >/dev/null") == 0;
}

class PrivateServerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (SharedDisplay().empty())
            GTEST_SKIP() << "X tests run only where an X server is expected";
        if (!XvfbAvailable()) GTEST_SKIP() << "needs Xvfb";
        server_ = std::make_unique<PrivateServer>(false);
        ASSERT_FALSE(server_->display().empty());
    }

    const std::string& display() const { return server_->display(); }

    std::unique_ptr<PrivateServer> server_;
};

TEST_F(PrivateServerTest, FindsAShownWindowByEitherPartOfWmClass) {
    const X11WindowFinder finder(display());
    const std::string tag = std::to_string(::getpid());
    const std::string className = "JkpMain" + tag;
    {
        WindowClient client(display(), [&] {
            WindowSpec spec = Spec(className);
            spec.instance = "jkpinstance" + tag;
            return spec;
        }());
        ASSERT_NE(client.window(), 0U);
        EXPECT_TRUE(HasShown(finder, className));
        EXPECT_TRUE(HasShown(finder, "jkpmain" + tag));
        EXPECT_TRUE(HasShown(finder, "JKPINSTANCE" + tag));
        EXPECT_TRUE(finder.HasShownWindowOfClass({"XLMAIN", "", className}));
        EXPECT_FALSE(HasShown(finder, className + "X"));
        EXPECT_FALSE(HasShown(finder, ""));
        EXPECT_FALSE(finder.HasShownWindowOfClass({}));
    }
    EXPECT_TRUE(Eventually([&] { return !HasShown(finder, className); }));

    // A window that is made and never mapped is no main window.
    WindowSpec hidden = Spec("JkpHidden" + tag);
    hidden.mapped = false;
    WindowClient never(display(), hidden);
    ASSERT_NE(never.window(), 0U);
    EXPECT_FALSE(HasShown(finder, hidden.className));
}

TEST_F(PrivateServerTest, AWmClassWithoutItsFinalNulIsReadWithinItsBytes) {
    // Regression: xcb-icccm's parser ran strlen past such a value.
    const X11WindowFinder finder(display());
    const std::string className = "JkpRaw" + std::to_string(::getpid());
    WindowSpec unterminated;
    unterminated.rawClass = "inst" + std::string(1, '\0') + className;
    WindowSpec instanceOnly;
    instanceOnly.rawClass = "JkpLone" + std::to_string(::getpid());
    WindowClient first(display(), unterminated);
    WindowClient second(display(), instanceOnly);
    ASSERT_NE(first.window(), 0U);
    ASSERT_NE(second.window(), 0U);
    EXPECT_TRUE(HasShown(finder, className));
    // Without the NUL that ends the instance there is no class either.
    EXPECT_FALSE(HasShown(finder, instanceOnly.rawClass));
}

TEST_F(PrivateServerTest, TheWaylandSessionHidesNativeWindows) {
    const X11WindowFinder finder(display());
    const char* before = std::getenv("WAYLAND_DISPLAY");
    const std::string saved = before != nullptr ? before : "";
    ::unsetenv("WAYLAND_DISPLAY");
    EXPECT_TRUE(finder.SeesEveryWindow());
    ::setenv("WAYLAND_DISPLAY", "wayland-0", 1);
    EXPECT_FALSE(finder.SeesEveryWindow());
    if (before != nullptr) {
        ::setenv("WAYLAND_DISPLAY", saved.c_str(), 1);
    } else {
        ::unsetenv("WAYLAND_DISPLAY");
    }
}

TEST_F(PrivateServerTest, FindsWindowsByTheirWholeTitleInEitherProperty) {
    const X11WindowFinder finder(display());
    const std::string tag = std::to_string(::getpid());
    const std::string netTitle = "/home/user" + tag + "/実技用/site";
    const std::string compoundTitle = "/home/user" + tag + "/実技用/material";
    WindowClient modern(display(), Spec("JkpTitle", netTitle));
    WindowClient legacy(display(), Spec("JkpTitle", {}, compoundTitle));
    ASSERT_NE(modern.window(), 0U);
    ASSERT_NE(legacy.window(), 0U);

    EXPECT_EQ(finder.FindWindowsByTitle(netTitle), std::vector<WindowHandle>{modern.window()});
    EXPECT_EQ(finder.FindWindowsByTitle(compoundTitle), std::vector<WindowHandle>{legacy.window()});
    EXPECT_EQ(finder.FindWindowsByTitle("/HOME/USER" + tag + "/実技用/MATERIAL"),
              std::vector<WindowHandle>{legacy.window()});
    EXPECT_TRUE(finder.FindWindowsByTitle("/home/user" + tag + "/実技用").empty());
}

TEST_F(PrivateServerTest, ACloseRequestReachesTheClientAsWmDeleteWindow) {
    const X11WindowFinder finder(display());
    WindowClient client(display(), Spec("JkpClose"));
    ASSERT_NE(client.window(), 0U);
    EXPECT_TRUE(finder.RequestClose(client.window()));
    EXPECT_EQ(client.WaitForExit(std::chrono::seconds(5)), 0);
    // Neither a window that is gone nor one that takes no WM_DELETE_WINDOW
    // on a server without a manager can be asked.
    EXPECT_TRUE(Eventually([&] { return !finder.RequestClose(client.window()); }));
    WindowClient stubborn(display(), WithoutDelete(Spec("JkpStubborn")));
    ASSERT_NE(stubborn.window(), 0U);
    EXPECT_FALSE(finder.RequestClose(stubborn.window()));
}

TEST(X11WindowFinderWithManager, FindsManagedWindowsAndClosesThroughTheManager) {
    if (SharedDisplay().empty()) GTEST_SKIP() << "X tests run only where an X server is expected";
    if (!XvfbAvailable() || std::system("command -v openbox >/dev/null") != 0) {
        GTEST_SKIP() << "needs Xvfb and openbox";
    }
    PrivateServer server(true);
    ASSERT_FALSE(server.display().empty());
    ASSERT_TRUE(server.WaitForManager());
    const X11WindowFinder finder(server.display());

    WindowClient client(server.display(), Spec("JkpManaged", "管理下の窓"));
    ASSERT_NE(client.window(), 0U);
    // openbox puts the client into a frame and lists it in _NET_CLIENT_LIST.
    ASSERT_TRUE(server.WaitUntilManaged(client.window()));
    EXPECT_TRUE(HasShown(finder, "JkpManaged"));
    EXPECT_EQ(finder.FindWindowsByTitle("管理下の窓"), std::vector<WindowHandle>{client.window()});
    EXPECT_TRUE(finder.RequestClose(client.window()));
    EXPECT_EQ(client.WaitForExit(std::chrono::seconds(5)), 0);

    // Without WM_DELETE_WINDOW the request goes to the manager, which closes
    // the window its own way.
    WindowClient stubborn(server.display(), WithoutDelete(Spec("JkpStubborn")));
    ASSERT_NE(stubborn.window(), 0U);
    ASSERT_TRUE(server.WaitUntilManaged(stubborn.window()));
    EXPECT_TRUE(HasShown(finder, "JkpStubborn"));
    EXPECT_TRUE(finder.RequestClose(stubborn.window()));
    EXPECT_TRUE(Eventually([&] { return !HasShown(finder, "JkpStubborn"); }));

    // Minimised, the manager unmaps the client and marks it iconic: still
    // the application's main window.
    WindowSpec minimised = Spec("JkpMinimised");
    minimised.iconic = true;
    WindowClient iconic(server.display(), minimised);
    ASSERT_NE(iconic.window(), 0U);
    ASSERT_TRUE(server.WaitUntilManaged(iconic.window()));
    Display* x = ::XOpenDisplay(server.display().c_str());
    ASSERT_NE(x, nullptr);
    XWindowAttributes attributes{};
    ::XGetWindowAttributes(x, iconic.window(), &attributes);
    ::XCloseDisplay(x);
    EXPECT_EQ(attributes.map_state, IsUnmapped);
    EXPECT_TRUE(HasShown(finder, "JkpMinimised"));
}

}  // namespace
}  // namespace teishutsu
