// The real LibreOffice from Debian for the tests of the office check: soffice
// and everything it starts (oosplash, soffice.bin) on a given X display, in a
// private profile and a process group of its own that the destructor kills,
// so that it never outlives the test. Other tests on the machine ask the
// same process list: keep it running only as long as needed.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace teishutsu::testing_office {

// True when soffice is on PATH.
inline bool LibreOfficeInstalled() {
    return std::system("command -v soffice >/dev/null 2>&1") == 0;
}

// A first window may take more than ten seconds on a loaded machine.
inline constexpr int kFirstWindowMs = 60000;

class LibreOffice {
  public:
    explicit LibreOffice(std::string display) : display_(std::move(display)) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "teishutsu-lo-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) profile_ = pattern;
    }
    ~LibreOffice() {
        End();
        std::error_code ignored;
        if (!profile_.empty()) std::filesystem::remove_all(profile_, ignored);
    }
    LibreOffice(const LibreOffice&) = delete;
    LibreOffice& operator=(const LibreOffice&) = delete;

    // Runs `soffice --<module>` ("calc", "writer") with no document; a second
    // start hands the request to the running instance, which opens the
    // module's window.
    bool Open(const std::string& module) {
        if (profile_.empty()) return false;
        const std::string option = "--" + module;
        const std::string profile = "-env:UserInstallation=file://" + profile_;
        const pid_t group = group_;
        const pid_t pid = ::fork();
        if (pid == 0) {
            // The first start leads the group; later ones join it.
            ::setpgid(0, group > 0 ? group : 0);
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            ::setenv("DISPLAY", display_.c_str(), 1);
            ::unsetenv("WAYLAND_DISPLAY");
            const int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, STDIN_FILENO);
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
            ::execlp("soffice", "soffice", option.c_str(), "--norestore", "--nologo",
                     profile.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        if (pid < 0) return false;
        if (group_ <= 0) group_ = pid;
        started_.push_back(pid);
        return true;
    }

    // Kills the whole group at once: the test never waits on LibreOffice's
    // own shutdown.
    void End() {
        if (group_ > 0) ::kill(-group_, SIGKILL);
        for (const pid_t pid : started_) ::waitpid(pid, nullptr, 0);
        started_.clear();
        group_ = -1;
    }

  private:
    std::string display_;
    std::string profile_;
    pid_t group_ = -1;
    std::vector<pid_t> started_;
};

}  // namespace teishutsu::testing_office
