// The X11 window finder against real windows of another client, on the X
// server of the test run ($DISPLAY) and, for the window-manager cases, on a
// private Xvfb with openbox so that the shared server keeps no manager.
#include "platform/window_finder.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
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
    Display* x = ::XOpenDisplay(display.c_str());
    if (x == nullptr) ::_exit(3);
    const Window window = ::XCreateSimpleWindow(x, ::XDefaultRootWindow(x), 0, 0, 120, 80, 0, 0, 0);
    std::string instance = spec.instance;
    std::string className = spec.className;
    XClassHint hint{instance.data(), className.data()};
    ::XSetClassHint(x, window, &hint);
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
    ::XMapWindow(x, window);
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

// Polls for what a window manager does in its own time.
template <typename Predicate>
bool Eventually(Predicate predicate) {
    for (int i = 0; i < 300; ++i) {
        if (predicate()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

std::string SharedDisplay() {
    const char* display = std::getenv("DISPLAY");
    return display != nullptr ? display : "";
}

// A private Xvfb with openbox on it, for as long as the object lives.
class ManagedServer {
  public:
    ManagedServer() {
        int displayPipe[2];
        if (::pipe(displayPipe) != 0) return;
        server_ = ::fork();
        if (server_ == 0) {
            ::close(displayPipe[0]);
            const std::string fd = std::to_string(displayPipe[1]);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 2);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0",
                     "640x480x24", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(displayPipe[1]);
        char number[16] = {};
        const ssize_t got = ::read(displayPipe[0], number, sizeof number - 1);
        ::close(displayPipe[0]);
        if (got <= 0) return;
        display_ = ":" + std::string(number, std::strcspn(number, "\n"));
        manager_ = ::fork();
        if (manager_ == 0) {
            ::setenv("DISPLAY", display_.c_str(), 1);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::dup2(null, 2);
            ::execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    ~ManagedServer() {
        for (pid_t pid : {manager_, server_}) {
            if (pid > 0) {
                ::kill(pid, SIGTERM);
                ::waitpid(pid, nullptr, 0);
            }
        }
    }

    const std::string& display() const { return display_; }

    // True once the manager manages new windows. openbox announces itself
    // before it watches the root window, and a window mapped in between is
    // never managed; so a window of our own is mapped until one is.
    bool WaitForManager() const {
        if (!Eventually([&] { return !RootWindowList("_NET_SUPPORTING_WM_CHECK").empty(); })) {
            return false;
        }
        Display* x = ::XOpenDisplay(display_.c_str());
        if (x == nullptr) return false;
        bool managed = false;
        for (int attempt = 0; attempt < 20 && !managed; ++attempt) {
            const Window probe =
                ::XCreateSimpleWindow(x, ::XDefaultRootWindow(x), 0, 0, 10, 10, 0, 0, 0);
            ::XMapWindow(x, probe);
            ::XSync(x, False);
            for (int i = 0; i < 25 && !managed; ++i) {
                const auto clients = RootWindowList("_NET_CLIENT_LIST");
                managed = std::find(clients.begin(), clients.end(), probe) != clients.end();
                if (!managed) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            ::XDestroyWindow(x, probe);
            ::XSync(x, False);
        }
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
    EXPECT_FALSE(finder.HasWindowOfClass("XLMAIN"));
    EXPECT_TRUE(finder.FindWindowsByTitle("site").empty());
    EXPECT_FALSE(finder.RequestClose(0x400001));
}

// Xvfb resets itself when its last client leaves and refuses connections
// while it does; the fixture stays connected so that the clients and the
// finder's short connections never meet a reset.
class SharedServerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (SharedDisplay().empty()) GTEST_SKIP() << "no X server ($DISPLAY is not set)";
        ASSERT_TRUE(Eventually([&] {
            keeper_ = ::XOpenDisplay(SharedDisplay().c_str());
            return keeper_ != nullptr;
        }));
    }
    void TearDown() override {
        if (keeper_ != nullptr) ::XCloseDisplay(keeper_);
    }

    Display* keeper_ = nullptr;
};

TEST_F(SharedServerTest, FindsAWindowByTheClassPartOfWmClass) {
    const X11WindowFinder finder;
    const std::string className = "JkpMain" + std::to_string(::getpid());
    {
        WindowClient client(SharedDisplay(), [&] {
            WindowSpec spec = Spec(className);
            spec.instance = "jkpinstance";
            return spec;
        }());
        ASSERT_NE(client.window(), 0U);
        EXPECT_TRUE(finder.HasWindowOfClass(className));
        EXPECT_TRUE(finder.HasWindowOfClass("jkpmain" + std::to_string(::getpid())));
        EXPECT_FALSE(finder.HasWindowOfClass("jkpinstance"));  // the instance part is not the class
        EXPECT_FALSE(finder.HasWindowOfClass(className + "X"));
        EXPECT_FALSE(finder.HasWindowOfClass(""));
    }
    EXPECT_TRUE(Eventually([&] { return !finder.HasWindowOfClass(className); }));
}

TEST_F(SharedServerTest, FindsWindowsByTheirWholeTitleInEitherProperty) {
    const X11WindowFinder finder;
    const std::string tag = std::to_string(::getpid());
    const std::string netTitle = "/home/user" + tag + "/実技用/site";
    const std::string compoundTitle = "/home/user" + tag + "/実技用/material";
    WindowClient modern(SharedDisplay(), Spec("JkpTitle", netTitle));
    WindowClient legacy(SharedDisplay(), Spec("JkpTitle", {}, compoundTitle));
    ASSERT_NE(modern.window(), 0U);
    ASSERT_NE(legacy.window(), 0U);

    EXPECT_EQ(finder.FindWindowsByTitle(netTitle), std::vector<WindowHandle>{modern.window()});
    EXPECT_EQ(finder.FindWindowsByTitle(compoundTitle), std::vector<WindowHandle>{legacy.window()});
    EXPECT_EQ(finder.FindWindowsByTitle("/HOME/USER" + tag + "/実技用/MATERIAL"),
              std::vector<WindowHandle>{legacy.window()});
    EXPECT_TRUE(finder.FindWindowsByTitle("/home/user" + tag + "/実技用").empty());
}

TEST_F(SharedServerTest, ACloseRequestReachesTheClientAsWmDeleteWindow) {
    const X11WindowFinder finder;
    WindowClient client(SharedDisplay(), Spec("JkpClose"));
    ASSERT_NE(client.window(), 0U);
    EXPECT_TRUE(finder.RequestClose(client.window()));
    EXPECT_EQ(client.WaitForExit(std::chrono::seconds(5)), 0);
    // Neither a window that is gone nor one that takes no WM_DELETE_WINDOW
    // on a server without a manager can be asked.
    EXPECT_FALSE(finder.RequestClose(client.window()));
    WindowClient stubborn(SharedDisplay(), WithoutDelete(Spec("JkpStubborn")));
    ASSERT_NE(stubborn.window(), 0U);
    EXPECT_FALSE(finder.RequestClose(stubborn.window()));
}

TEST(X11WindowFinderWithManager, FindsManagedWindowsAndClosesThroughTheManager) {
    if (SharedDisplay().empty()) GTEST_SKIP() << "X tests run only where an X server is expected";
    if (std::system("command -v Xvfb >/dev/null && command -v openbox >/dev/null") != 0) {
        GTEST_SKIP() << "needs Xvfb and openbox";
    }
    ManagedServer server;
    ASSERT_FALSE(server.display().empty());
    ASSERT_TRUE(server.WaitForManager());
    const X11WindowFinder finder(server.display());

    WindowClient client(server.display(), Spec("JkpManaged", "管理下の窓"));
    ASSERT_NE(client.window(), 0U);
    // openbox puts the client into a frame and lists it in _NET_CLIENT_LIST.
    ASSERT_TRUE(server.WaitUntilManaged(client.window()));
    EXPECT_TRUE(finder.HasWindowOfClass("JkpManaged"));
    EXPECT_EQ(finder.FindWindowsByTitle("管理下の窓"), std::vector<WindowHandle>{client.window()});
    EXPECT_TRUE(finder.RequestClose(client.window()));
    EXPECT_EQ(client.WaitForExit(std::chrono::seconds(5)), 0);

    // Without WM_DELETE_WINDOW the request goes to the manager, which closes
    // the window its own way.
    WindowClient stubborn(server.display(), WithoutDelete(Spec("JkpStubborn")));
    ASSERT_NE(stubborn.window(), 0U);
    ASSERT_TRUE(server.WaitUntilManaged(stubborn.window()));
    EXPECT_TRUE(finder.HasWindowOfClass("JkpStubborn"));
    EXPECT_TRUE(finder.RequestClose(stubborn.window()));
    EXPECT_TRUE(Eventually([&] { return !finder.HasWindowOfClass("JkpStubborn"); }));
}

}  // namespace
}  // namespace teishutsu
