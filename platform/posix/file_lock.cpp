#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <thread>
#include <utility>

#include "platform/file_system.h"

namespace teishutsu {
namespace {

// Short enough that a waiting build starts soon after the first one ends.
constexpr std::chrono::milliseconds kRetryPause{50};

int OpenLockFile(const std::string& native) {
    // O_NONBLOCK: a FIFO put at the name must not hold the open. The lock
    // file is never read or written, so the flag does no harm after it.
    const int flags = O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK;
    int descriptor = -1;
    do {
        descriptor = ::open(native.c_str(), flags | O_RDWR | O_CREAT, 0666);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0 && (errno == EACCES || errno == EROFS)) {
        const int refused = errno;
        // Another user's lock file, or a kit on a read-only medium.
        do {
            descriptor = ::open(native.c_str(), flags | O_RDONLY);
        } while (descriptor < 0 && errno == EINTR);
        // No lock file to share: the folder's refusal is the reason.
        if (descriptor < 0 && errno == ENOENT) errno = refused;
    }
    return descriptor;
}

// Whether the open lock file is still the file at its name. A lock taken on
// a file that was removed (or replaced) since it was opened keeps out only
// those who opened that same file: a build that came later made a new file
// at the name and holds its lock, and both would run.
bool IsFileAtName(int descriptor, const std::string& native) {
    struct stat held {};
    struct stat named {};
    return ::fstat(descriptor, &held) == 0 && ::lstat(native.c_str(), &named) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

}  // namespace

FileLock FileLock::Acquire(const Text& path, std::chrono::milliseconds wait) {
    const auto native = NativePath(path);
    if (!native) return {State::kUnavailable, -1, EINVAL};
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        const int descriptor = OpenLockFile(*native);
        if (descriptor < 0) return {State::kUnavailable, -1, errno};
        struct stat status {};
        if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
            ::close(descriptor);
            return {State::kUnavailable, -1, EINVAL};
        }
        for (;;) {
            if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0) break;
            const int error = errno;
            if (error == EINTR) continue;
            if (error != EWOULDBLOCK) {
                ::close(descriptor);
                return {State::kUnavailable, -1, error};
            }
            if (std::chrono::steady_clock::now() >= deadline) {
                ::close(descriptor);
                return {State::kHeldElsewhere, -1, error};
            }
            std::this_thread::sleep_for(kRetryPause);
        }
        if (IsFileAtName(descriptor, *native)) return {State::kAcquired, descriptor, 0};
        // The file at the name now is the one every later build locks: ask
        // for that one, within the same wait. A file system whose names
        // never lead to the file they opened gives the lock no meaning.
        ::close(descriptor);
        if (std::chrono::steady_clock::now() >= deadline) return {State::kUnavailable, -1, ESTALE};
    }
}

FileLock::FileLock(FileLock&& other) noexcept
    : state_(other.state_),
      descriptor_(std::exchange(other.descriptor_, -1)),
      error_(other.error_) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
        if (descriptor_ >= 0) ::close(descriptor_);
        state_ = other.state_;
        descriptor_ = std::exchange(other.descriptor_, -1);
        error_ = other.error_;
    }
    return *this;
}

FileLock::~FileLock() {
    if (descriptor_ >= 0) ::close(descriptor_);
}

}  // namespace teishutsu
