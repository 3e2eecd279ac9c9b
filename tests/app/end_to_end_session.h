// The pieces of the end-to-end test: external tools run without a shell, a
// private X server with openbox on it, the real program started in a staged
// kit, and its windows found and driven with xdotool as a person would drive
// them (XTEST key presses and clicks on the real windows).
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <X11/Xlib.h>

namespace teishutsu::end_to_end {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

struct ToolResult {
    int exitCode = -1;  // -1: did not start, ended by a signal or timed out
    std::string output;
};

// Runs `command` (argv[0] looked up on PATH) with `environment` entries
// ("NAME=value") added, and collects its standard output; its standard
// error is kept too when `withErrors`. Killed after `timeout`.
inline ToolResult RunTool(const std::vector<std::string>& command,
                          const std::vector<std::string>& environment = {},
                          std::chrono::milliseconds timeout = 30s, bool withErrors = false) {
    ToolResult result;
    int out[2];
    if (command.empty() || ::pipe(out) != 0) return result;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(withErrors ? out[1] : null, STDERR_FILENO);
        ::dup2(null, STDIN_FILENO);
        ::close(out[0]);
        for (const std::string& entry : environment) ::putenv(const_cast<char*>(entry.c_str()));
        std::vector<char*> argv;
        for (const std::string& argument : command)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    if (pid < 0) {
        ::close(out[0]);
        return result;
    }
    const auto deadline = Clock::now() + timeout;
    bool timedOut = false;
    for (;;) {
        pollfd ready{out[0], POLLIN, 0};
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
        char buffer[4096];
        const ssize_t got = ::read(out[0], buffer, sizeof buffer);
        if (got <= 0) break;
        result.output.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(out[0]);
    if (timedOut) ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!timedOut && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    return result;
}

inline bool OnPath(const std::string& program) {
    return RunTool({"sh", "-c", "command -v \"$0\"", program}).exitCode == 0;
}

// A child process started from a program file, its output in a file.
class ChildProcess {
  public:
    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess() { Kill(); }

    bool Start(const std::vector<std::string>& command, const std::vector<std::string>& environment,
               const fs::path& outputFile, const fs::path& workingFolder = "/") {
        pid_ = ::fork();
        if (pid_ == 0) {
            const int outFd = ::open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(outFd, STDOUT_FILENO);
            ::dup2(outFd, STDERR_FILENO);
            const int null = ::open("/dev/null", O_RDONLY);
            ::dup2(null, STDIN_FILENO);
            for (const std::string& entry : environment) ::putenv(const_cast<char*>(entry.c_str()));
            if (::chdir(workingFolder.c_str()) != 0) ::_exit(126);
            std::vector<char*> argv;
            for (const std::string& argument : command)
                argv.push_back(const_cast<char*>(argument.c_str()));
            argv.push_back(nullptr);
            ::execvp(argv[0], argv.data());
            ::_exit(127);
        }
        return pid_ > 0;
    }

    pid_t pid() const { return pid_; }
    bool running() const { return pid_ > 0; }

    // The exit code once the process has ended within `timeout`; nothing
    // when it still runs or ended by a signal.
    std::optional<int> Wait(std::chrono::milliseconds timeout) {
        const auto deadline = Clock::now() + timeout;
        while (pid_ > 0) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                if (WIFEXITED(status)) return WEXITSTATUS(status);
                return std::nullopt;
            }
            if (Clock::now() >= deadline) return std::nullopt;
            std::this_thread::sleep_for(10ms);
        }
        return std::nullopt;
    }

    void Terminate() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        if (!Wait(3s)) Kill();
    }

    void Kill() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

  private:
    pid_t pid_ = -1;
};

inline std::string ReadWholeFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Polls until `condition` holds or `timeout` passes.
inline bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (!condition()) {
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

// A top-level window as xdotool reports it.
struct WindowInfo {
    std::string id;
    std::string title;  // UTF-8
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// A private Xvfb with openbox managing it: the examinee's desktop. The
// program's windows, its topmost result screen and its message boxes meet a
// real window manager there, and nothing shows on the display of the run.
class XSession {
  public:
    static constexpr int kWidth = 1280;
    static constexpr int kHeight = 1024;

    XSession(const fs::path& logFolder) {
        int fds[2];
        if (::pipe(fds) != 0) return;
        const pid_t server = ::fork();
        if (server == 0) {
            ::close(fds[0]);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
            const std::string fd = std::to_string(fds[1]);
            const std::string screen =
                std::to_string(kWidth) + "x" + std::to_string(kHeight) + "x24";
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(),
                     "-noreset", "-nolisten", "tcp", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        server_ = server;
        ::close(fds[1]);
        std::string number;
        char c = 0;
        while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(fds[0]);
        if (number.empty()) {
            why_ = "Xvfb did not start";
            return;
        }
        display_ = ":" + number;
        if (!manager_.Start({"openbox", "--sm-disable"}, {"DISPLAY=" + display_},
                            logFolder / "openbox.log")) {
            why_ = "openbox did not start";
            return;
        }
        if (!WaitForManager()) {
            why_ = "openbox does not manage windows";
            return;
        }
        ready_ = true;
    }
    ~XSession() {
        manager_.Terminate();
        if (server_ > 0) {
            ::kill(server_, SIGTERM);
            ::waitpid(server_, nullptr, 0);
        }
    }
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    bool ready() const { return ready_; }
    const std::string& why() const { return why_; }
    const std::string& display() const { return display_; }

    ToolResult Run(std::vector<std::string> command) const {
        return RunTool(command, {"DISPLAY=" + display_}, 20s);
    }

    // The visible top-level windows of process `pid`.
    std::vector<WindowInfo> WindowsOf(pid_t pid) const {
        std::vector<WindowInfo> windows;
        const ToolResult ids =
            Run({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid)});
        std::istringstream lines(ids.output);
        std::string id;
        while (std::getline(lines, id)) {
            if (id.empty()) continue;
            WindowInfo window;
            window.id = id;
            if (!Describe(window)) continue;
            windows.push_back(window);
        }
        return windows;
    }

    // Reads the window's title and geometry again; false once it is gone.
    bool Describe(WindowInfo& window) const {
        const ToolResult geometry = Run({"xdotool", "getwindowgeometry", "--shell", window.id});
        if (geometry.exitCode != 0) return false;
        std::istringstream fields(geometry.output);
        std::string field;
        while (std::getline(fields, field)) {
            const std::size_t equals = field.find('=');
            if (equals == std::string::npos) continue;
            const std::string name = field.substr(0, equals);
            const int value = std::atoi(field.c_str() + equals + 1);
            if (name == "X") window.x = value;
            if (name == "Y") window.y = value;
            if (name == "WIDTH") window.width = value;
            if (name == "HEIGHT") window.height = value;
        }
        ToolResult title = Run({"xdotool", "getwindowname", window.id});
        if (!title.output.empty() && title.output.back() == '\n') title.output.pop_back();
        window.title = title.output;
        return true;
    }

    // A left click at (x, y) of the window, through the pointer.
    void Click(const WindowInfo& window, int x, int y) const {
        Run({"xdotool", "mousemove", "--window", window.id, std::to_string(x), std::to_string(y),
             "click", "1"});
    }
    void Activate(const WindowInfo& window) const {
        Run({"xdotool", "windowactivate", "--sync", window.id});
    }
    // Text typed into the focused control, key by key.
    void Type(const std::string& text) const { Run({"xdotool", "type", "--delay", "40", text}); }
    void Keys(const std::vector<std::string>& keys) const {
        std::vector<std::string> command = {"xdotool", "key", "--delay", "60"};
        command.insert(command.end(), keys.begin(), keys.end());
        Run(command);
    }

    // The whole display as a PNG in $TEISHUTSU_SCREENSHOT_DIR, when set.
    void Screenshot(const std::string& name) const {
        const char* folder = std::getenv("TEISHUTSU_SCREENSHOT_DIR");
        if (folder == nullptr || *folder == '\0') return;
        fs::create_directories(folder);
        Run({"import", "-window", "root", (fs::path(folder) / (name + ".png")).string()});
    }

  private:
    // openbox announces itself before it watches the root window, and a
    // window mapped in between is never managed: map probes until one is.
    bool WaitForManager() const {
        const bool announced = WaitUntil(
            [&] {
                return Run({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"})
                           .output.find("window id") != std::string::npos;
            },
            10s);
        if (!announced) return false;
        Display* x = ::XOpenDisplay(display_.c_str());
        if (x == nullptr) return false;
        bool managed = false;
        for (int attempt = 0; attempt < 40 && !managed; ++attempt) {
            const Window probe =
                ::XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 10, 10, 0, 0, 0);
            ::XSelectInput(x, probe, StructureNotifyMask);
            ::XMapWindow(x, probe);
            ::XSync(x, False);
            std::this_thread::sleep_for(50ms);
            // A managed window is reparented into the manager's frame.
            Window root = 0;
            Window parent = 0;
            Window* children = nullptr;
            unsigned int count = 0;
            if (::XQueryTree(x, probe, &root, &parent, &children, &count) != 0) {
                managed = parent != root;
                if (children != nullptr) ::XFree(children);
            }
            ::XDestroyWindow(x, probe);
            ::XSync(x, False);
        }
        ::XCloseDisplay(x);
        return managed;
    }

    pid_t server_ = -1;
    ChildProcess manager_;
    std::string display_;
    std::string why_;
    bool ready_ = false;
};

}  // namespace teishutsu::end_to_end
