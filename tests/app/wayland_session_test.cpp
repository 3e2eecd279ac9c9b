// The program in a Wayland session: weston's headless backend with XWayland
// stands in for the examinee's GNOME desktop. Where an X server answers, the
// program takes Qt's xcb platform by itself, so that its windows live on
// XWayland (where they can be placed, kept on top and see other programs'
// windows); and it says once, in the log, what it cannot see there.
#include <signal.h>
#include <sys/prctl.h>

#include "common/messages.h"
#include "platform/cp932.h"
#include "platform/display_probe.h"
#include "platform/window_finder.h"
#include "program_runner.h"

namespace teishutsu::app_test {
namespace {

using namespace std::chrono_literals;

TEST(PreferredQtPlatform, XcbWhereAnXServerAnswersUnlessTheUserChose) {
    EXPECT_EQ(PreferredQtPlatform("", true), "xcb");
    EXPECT_EQ(PreferredQtPlatform("", false), std::nullopt);
    EXPECT_EQ(PreferredQtPlatform("wayland", true), std::nullopt);
    EXPECT_EQ(PreferredQtPlatform("offscreen", false), std::nullopt);
}

// weston on its headless backend with XWayland, in a process group of its
// own (weston starts its shell, its keyboard and Xwayland) that ends with it.
class Weston {
  public:
    explicit Weston(const fs::path& folder) {
        socket_ = folder / "wayland-test";
        log_ = folder / "weston.log";
        pid_ = ::fork();
        if (pid_ == 0) {
            ::setpgid(0, 0);
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
            ::unsetenv("WAYLAND_DISPLAY");
            ::unsetenv("DISPLAY");
            const int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, STDIN_FILENO);
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
            const std::string socket = "--socket=" + socket_.filename().string();
            const std::string log = "--log=" + log_.string();
            ::execlp("weston", "weston", "--backend=headless-backend.so", "--xwayland",
                     "--idle-time=0", socket.c_str(), log.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        if (pid_ < 0) return;
        // "xserver listening on display :N" once XWayland's socket is up.
        const std::string mark = "xserver listening on display ";
        ProgramRunner::WaitUntil(
            [&] {
                std::ifstream in(log_);
                const std::string text(std::istreambuf_iterator<char>(in), {});
                const std::size_t at = text.find(mark);
                if (at == std::string::npos) return false;
                const std::size_t end = text.find_first_of("\r\n", at);
                if (end == std::string::npos) return false;
                display_ = text.substr(at + mark.size(), end - at - mark.size());
                return true;
            },
            15s);
    }
    ~Weston() {
        if (pid_ <= 0) return;
        ::kill(-pid_, SIGTERM);
        if (!ProgramRunner::WaitUntil([&] { return ::waitpid(pid_, nullptr, WNOHANG) == pid_; },
                                      5s)) {
            ::kill(-pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    Weston(const Weston&) = delete;
    Weston& operator=(const Weston&) = delete;

    const std::string& display() const { return display_; }  // XWayland's, ":N"
    std::string socket() const { return socket_.string(); }
    std::string Log() const {
        std::ifstream in(log_);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

  private:
    pid_t pid_ = -1;
    fs::path socket_;
    fs::path log_;
    std::string display_;
};

bool OnPath(const char* program) {
    return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

TEST(WaylandSession, WithXWaylandTheProgramRunsOnXcbAndSaysWhatItCannotSee) {
    if (!OnPath("weston") || !OnPath("Xwayland")) {
        GTEST_SKIP() << "needs weston and Xwayland (Debian weston, xwayland)";
    }
    ProgramRunner runner;
    ASSERT_TRUE(runner.ready()) << "build the teishutsu target first: " << kProgram;
    const fs::path compositorFolder = runner.root() / "weston";
    fs::create_directories(compositorFolder);
    fs::permissions(compositorFolder, fs::perms::owner_all);
    const Weston weston(compositorFolder);
    if (weston.display().empty()) {
        GTEST_SKIP() << "weston's headless backend with XWayland did not start: " << weston.Log();
    }

    // The session as GNOME gives it: both names set and the session type,
    // from which Qt alone would take its Wayland platform.
    const std::string waylandDisplay = "WAYLAND_DISPLAY=" + weston.socket();
    const pid_t program =
        runner.Start("", weston.display(), {waylandDisplay, "XDG_SESSION_TYPE=wayland"});
    // Its registration screen maps on XWayland's X server.
    const X11WindowFinder xwayland(weston.display());
    EXPECT_TRUE(ProgramRunner::WaitUntil(
        [&] { return xwayland.HasShownWindowOfClass({"teishutsu"}); }, 20s))
        << runner.Output(0);
    // Painted, line edits included, without the crash of Qt's Wayland client
    // under a compositor without a seat.
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(runner.WaitExit(program, 0ms), std::nullopt) << runner.Output(0);

    std::ifstream in(runner.kit() / "system" / "log.txt", std::ios::binary);
    const std::string log(std::istreambuf_iterator<char>(in), {});
    const Text said = log_lines::TSMainWaylandSession(true);
    EXPECT_NE(log.find(said), std::string::npos);
    EXPECT_EQ(log.find(said), log.rfind(said)) << "said once";
}

}  // namespace
}  // namespace teishutsu::app_test
