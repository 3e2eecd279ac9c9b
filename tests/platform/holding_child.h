// Another process holding a file open, for the tests of everything that
// asks whether a file is held open elsewhere.
#pragma once

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>

namespace teishutsu {

// Another process that opens a file, says so through a pipe and keeps the
// descriptor until it is told to end (its release pipe closes).
class HoldingChild {
  public:
    HoldingChild(const std::string& path, int openFlags) {
        int ready[2];
        int release[2];
        if (::pipe(ready) != 0 || ::pipe(release) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives a crashed test
            ::close(ready[0]);
            ::close(release[1]);
            const int fd = ::open(path.c_str(), openFlags);
            const char answer = fd >= 0 ? 'y' : 'n';
            if (::write(ready[1], &answer, 1) != 1) ::_exit(2);
            char byte;
            while (::read(release[0], &byte, 1) > 0) {
            }
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        releaseFd_ = release[1];
        char answer = 'n';
        opened_ = ::read(ready[0], &answer, 1) == 1 && answer == 'y';
        ::close(ready[0]);
    }

    ~HoldingChild() { End(); }

    bool opened() const { return opened_; }

    void End() {
        if (releaseFd_ >= 0) ::close(releaseFd_);
        releaseFd_ = -1;
        if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

  private:
    pid_t pid_ = -1;
    int releaseFd_ = -1;
    bool opened_ = false;
};

}  // namespace teishutsu
