// An exclusive advisory lock (flock) on a lock file, held for one piece of
// work, such as the package step on one kit: another process that asks for
// the same file waits until it is released, or gives up after a while. The
// kernel drops the lock when its holder ends, however it ends, so a build
// killed half-way never keeps the kit locked.
#pragma once

#include <chrono>

#include "platform/text.h"

namespace teishutsu {

class FileLock {
  public:
    enum class State {
        kAcquired,       // this process holds the lock
        kHeldElsewhere,  // another holder kept it for the whole wait
        kUnavailable,    // the lock file cannot be opened or locked (errno kept)
    };

    // Opens (creating when missing) the lock file at the kit path `path` and
    // takes the lock, trying again for up to `wait`. A link, a folder, a FIFO
    // or a device at that name is never used as the lock file (kUnavailable
    // with ELOOP or EINVAL): opening it could block, or let a file outside
    // the kit decide who may build. A lock file of another user is used
    // read-only, which is all flock needs. The lock counts only while the
    // file locked is still the file at that name: one removed or replaced
    // while this waited is let go and the file at the name locked instead.
    static FileLock Acquire(const Text& path, std::chrono::milliseconds wait);

    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock();  // releases the lock; the file stays for the next holder

    State state() const { return state_; }
    int error() const { return error_; }  // errno for kUnavailable

  private:
    FileLock(State state, int descriptor, int error)
        : state_(state), descriptor_(descriptor), error_(error) {}

    State state_;
    int descriptor_;
    int error_;
};

}  // namespace teishutsu
