/*
 * Takes a non-blocking flock on a per-user lock file and hands back an object that owns the open
 * descriptor. The lock lasts as long as that descriptor, so a move passes it on and leaves -1
 * behind, and the destructor closes whatever is left. The file under the runtime folder is tried
 * first, and the one in /tmp serves only when the first is unusable.
 */
#include "platform/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

namespace teishutsu {
namespace {

constexpr const char* kLockName = "ZozozavaDoreraz_Udazi";

}  // namespace

std::string DefaultInstanceLockPath() {
    const char* runtimeFolder = std::getenv("XDG_RUNTIME_DIR");
    // An empty variable counts as unset; otherwise the lock file would land in the root folder.
    if (runtimeFolder == nullptr || *runtimeFolder == '\0') return FallbackInstanceLockPath();
    return std::string(runtimeFolder) + "/" + kLockName + ".lock";
}

std::string FallbackInstanceLockPath() {
    return std::string("/tmp/") + kLockName + "-" + std::to_string(::getuid()) + ".lock";
}

InstanceLock InstanceLock::TryAcquire(const std::string& nativePath) {
    // Read-only is enough for flock, and the file is never written.
    const int fd = ::open(nativePath.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return {State::kUnavailable, -1};

    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::getuid()) {
        ::close(fd);
        return {State::kUnavailable, -1};
    }

    int result = 0;
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result == 0) return {State::kAcquired, fd};

    // errno is read before close, which may overwrite it.
    const State state = (errno == EWOULDBLOCK) ? State::kHeldElsewhere : State::kUnavailable;
    ::close(fd);
    return {state, -1};
}

InstanceLock InstanceLock::TryAcquireDefault() {
    InstanceLock lock = TryAcquire(DefaultInstanceLockPath());
    // kHeldElsewhere is final too: going on to the fallback would let a second copy lock a
    // different file.
    if (lock.state() != State::kUnavailable) return lock;
    const std::string fallback = FallbackInstanceLockPath();
    if (fallback == DefaultInstanceLockPath()) return lock;
    return TryAcquire(fallback);
}

InstanceLock::InstanceLock(InstanceLock&& other) noexcept
    : state_(other.state_), fd_(std::exchange(other.fd_, -1)) {}

InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        state_ = other.state_;
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

InstanceLock::~InstanceLock() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace teishutsu
