// Runs the real program binary from a kit folder in a temporary directory,
// as the examinee's machine would: the program file copied into the kit, its
// own lock folder, started from another working directory.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/text.h"

namespace teishutsu::app_test {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

inline const fs::path kProgram = fs::path(TEISHUTSU_BINARY_DIR) / "app" / "teishutsu";

class ProgramRunner {
  public:
    ProgramRunner() {
        std::string pattern = (fs::temp_directory_path() / "teishutsu-app-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) return;
        root_ = pattern;
        // A folder name with a 0x5C trail byte (表) in CP932.
        kit_ = root_ / "表示キット";
        runtime_ = root_ / "run";
        fs::create_directories(kit_ / "system");
        fs::create_directories(runtime_);
        fs::permissions(runtime_, fs::perms::owner_all);
        if (fs::exists(kProgram)) fs::copy_file(kProgram, kit_ / "teishutsu");
    }
    ~ProgramRunner() {
        for (pid_t pid : started_) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        if (!root_.empty()) fs::remove_all(root_);
    }
    ProgramRunner(const ProgramRunner&) = delete;
    ProgramRunner& operator=(const ProgramRunner&) = delete;

    bool ready() const { return fs::exists(kit_ / "teishutsu"); }
    const fs::path& kit() const { return kit_; }
    const fs::path& root() const { return root_; }

    // Starts the program with the given Qt platform ("offscreen", "xcb"; empty
    // leaves the choice to the program), with `environment` entries
    // ("NAME=value") added and `arguments` on its command line; its standard
    // output and error go to a file of its own, Output(n) for the n-th start
    // from 0.
    pid_t Start(const std::string& platform, const std::string& display = {},
                const std::vector<std::string>& environment = {},
                const std::vector<std::string>& arguments = {}) {
        const std::string index = std::to_string(launches_++);
        const std::string out = (root_ / ("out" + index)).string();
        const pid_t pid = ::fork();
        if (pid == 0) {
            const int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(outFd, 1);
            ::dup2(outFd, 2);
            ::setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
            if (platform.empty()) {
                ::unsetenv("QT_QPA_PLATFORM");
            } else {
                ::setenv("QT_QPA_PLATFORM", platform.c_str(), 1);
            }
            if (!display.empty()) ::setenv("DISPLAY", display.c_str(), 1);
            for (const std::string& entry : environment) {
                ::putenv(const_cast<char*>(entry.c_str()));
            }
            // Not the kit: the program must find its folder from its own file.
            if (::chdir("/") != 0) ::_exit(126);
            std::string program = (kit_ / "teishutsu").string();
            std::vector<std::string> argumentCopy = arguments;
            std::vector<char*> argv = {program.data()};
            for (std::string& argument : argumentCopy) argv.push_back(argument.data());
            argv.push_back(nullptr);
            ::execv(program.c_str(), argv.data());
            ::_exit(127);
        }
        started_.push_back(pid);
        return pid;
    }

    std::string Output(std::size_t index) const {
        std::ifstream in(root_ / ("out" + std::to_string(index)), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // The exit code, or nothing when the process is still running after
    // `timeout` (or ended by a signal).
    std::optional<int> WaitExit(pid_t pid, std::chrono::milliseconds timeout) {
        const auto deadline = Clock::now() + timeout;
        do {
            int status = 0;
            const pid_t done = ::waitpid(pid, &status, WNOHANG);
            if (done == pid) {
                std::erase(started_, pid);
                if (WIFEXITED(status)) return WEXITSTATUS(status);
                return std::nullopt;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        } while (Clock::now() < deadline);
        return std::nullopt;
    }

    void Kill(pid_t pid) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        std::erase(started_, pid);
    }

    // How many "TSMain：開始" lines the kit's log holds.
    int StartLines() const {
        std::ifstream in(kit_ / "system" / "log.txt", std::ios::binary);
        const std::string log(std::istreambuf_iterator<char>(in), {});
        const Text line = Sjis("TSMain：開始");
        int count = 0;
        for (auto at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) {
            ++count;
        }
        return count;
    }

    // Polls until `condition` holds or `timeout` passes.
    template <typename Condition>
    static bool WaitUntil(Condition condition, std::chrono::milliseconds timeout) {
        const auto deadline = Clock::now() + timeout;
        while (!condition()) {
            if (Clock::now() >= deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

  private:
    fs::path root_;
    fs::path kit_;
    fs::path runtime_;
    std::vector<pid_t> started_;
    int launches_ = 0;  // numbers the output files in the order of the starts
};

}  // namespace teishutsu::app_test
