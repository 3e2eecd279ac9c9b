// On a real X server: a second copy of the program ends without ever
// creating a window, while the first copy's screen stays up.
#include <xcb/xcb.h>

#include <cstring>
#include <memory>

#include "program_runner.h"
#include "tests/platform/x_server_lock.h"

namespace teishutsu::app_test {
namespace {

using namespace std::chrono_literals;

// A private Xvfb for this test, so that no other program's windows count;
// one that lost its display number to another server is replaced.
class PrivateXServer {
  public:
    PrivateXServer() {
        for (int attempt = 0; attempt < 5 && display_.empty(); ++attempt) Start();
    }
    ~PrivateXServer() { Stop(); }
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    const std::string& display() const { return display_; }

  private:
    void Start() {
        int displayPipe[2];
        if (::pipe(displayPipe) != 0) return;
        server_ = ::fork();
        if (server_ == 0) {
            ::close(displayPipe[0]);
            const std::string fd = std::to_string(displayPipe[1]);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 2);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0",
                     "1024x768x24", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(displayPipe[1]);
        char number[16] = {};
        const ssize_t got = ::read(displayPipe[0], number, sizeof number - 1);
        // Xvfb writes its number again at a later server generation and ends
        // when nobody reads it ("Cannot write display number"), which took
        // the server away in the middle of the test now and then: the pipe
        // stays open as long as the server runs.
        numberPipe_ = displayPipe[0];
        const std::string digits = got > 0 ? std::string(number, std::strcspn(number, "\n")) : "";
        if (!digits.empty() && XServerIsOurs(digits, server_)) {
            display_ = ":" + digits;
        } else {
            Stop();
        }
    }

    void Stop() {
        if (server_ > 0) {
            ::kill(server_, SIGTERM);
            ::waitpid(server_, nullptr, 0);
        }
        server_ = -1;
        if (numberPipe_ >= 0) ::close(numberPipe_);
        numberPipe_ = -1;
    }

    pid_t server_ = -1;
    int numberPipe_ = -1;
    std::string display_;
};

struct ConnectionDeleter {
    void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};

class RootWatcher {
  public:
    explicit RootWatcher(const std::string& display)
        : connection_(xcb_connect(display.c_str(), nullptr)) {
        if (xcb_connection_has_error(connection_.get()) != 0) return;
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_.get())).data->root;
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_.get(), root_, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(connection_.get());
    }

    bool ok() const { return root_ != XCB_WINDOW_NONE; }

    // Top-level windows on view.
    int ViewableWindows() const {
        xcb_connection_t* c = connection_.get();
        std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
            xcb_query_tree_reply(c, xcb_query_tree(c, root_), nullptr), &std::free);
        if (!tree) return -1;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        int viewable = 0;
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
                xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]),
                                                nullptr),
                &std::free);
            if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE) ++viewable;
        }
        return viewable;
    }

    // Windows created or mapped on the root since the last call.
    int NewWindowEvents() {
        xcb_connection_t* c = connection_.get();
        // A round trip, so that every event the server sent before it is in.
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        int count = 0;
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            const std::uint8_t type = event->response_type & 0x7F;
            if (type == XCB_CREATE_NOTIFY || type == XCB_MAP_NOTIFY) ++count;
            std::free(event);
        }
        return count;
    }

  private:
    std::unique_ptr<xcb_connection_t, ConnectionDeleter> connection_;
    xcb_window_t root_ = XCB_WINDOW_NONE;
};

TEST(ProgramOnX11, ASecondCopyOpensNoWindow) {
    ProgramRunner runner;
    ASSERT_TRUE(runner.ready()) << "build the teishutsu target first: " << kProgram;
    PrivateXServer server;
    if (server.display().empty()) GTEST_SKIP() << "Xvfb could not be started";
    RootWatcher watcher(server.display());
    ASSERT_TRUE(watcher.ok());

    const pid_t first = runner.Start("xcb", server.display());
    ASSERT_TRUE(ProgramRunner::WaitUntil([&] { return watcher.ViewableWindows() >= 1; }, 20s))
        << runner.Output(0);
    ASSERT_TRUE(ProgramRunner::WaitUntil([&] { return runner.StartLines() == 1; }, 5s));
    // Let the first copy settle (its shape, its focus) before watching.
    std::this_thread::sleep_for(300ms);
    const int windowsBefore = watcher.ViewableWindows();
    watcher.NewWindowEvents();

    const auto started = Clock::now();
    const pid_t second = runner.Start("xcb", server.display());
    EXPECT_EQ(runner.WaitExit(second, 1s), 0);
    EXPECT_LT(Clock::now() - started, 1s);
    EXPECT_EQ(watcher.NewWindowEvents(), 0);
    EXPECT_EQ(watcher.ViewableWindows(), windowsBefore);
    EXPECT_EQ(runner.Output(1), "");
    EXPECT_EQ(runner.StartLines(), 1);
    EXPECT_EQ(runner.WaitExit(first, 0ms), std::nullopt);
}

}  // namespace
}  // namespace teishutsu::app_test
