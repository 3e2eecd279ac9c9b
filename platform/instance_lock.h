// The single-instance guard: one running copy of the program per user.
//
// An advisory lock (flock, exclusive, non-blocking) on a lock file that is
// opened and never written. The kernel drops the lock when its holder ends,
// however it ends, so a copy started after the first one was killed runs
// normally. The descriptor is close-on-exec, so a program started from here
// never keeps the lock alive after us.
#pragma once

#include <optional>
#include <string>

namespace teishutsu {

class InstanceLock {
  public:
    enum class State {
        kAcquired,       // this process holds the lock
        kHeldElsewhere,  // another process holds it: end at once
        kUnavailable,    // no lock file could be opened: run without the guard
    };

    // Tries to take the lock on the file at `nativePath` (created with mode
    // 0600 when missing). Never waits. A path that is a symbolic link, or a
    // file another user owns, is not used: such a file could let someone
    // else keep every copy from starting.
    static InstanceLock TryAcquire(const std::string& nativePath);

    // TryAcquire on DefaultInstanceLockPath(), and on FallbackInstanceLockPath()
    // when the first gives kUnavailable.
    static InstanceLock TryAcquireDefault();

    InstanceLock(InstanceLock&& other) noexcept;
    InstanceLock& operator=(InstanceLock&& other) noexcept;
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;
    // Releases the lock. The program keeps its lock for its whole life and
    // leaves the release to the kernel at exit.
    ~InstanceLock();

    State state() const { return state_; }

  private:
    InstanceLock(State state, int fd) : state_(state), fd_(fd) {}

    State state_;
    int fd_;
};

// The guard is local to one desktop session, as a named mutex without a
// namespace prefix is on Windows: a copy on another display, or in another
// login session of the same user, runs beside this one. The key names the
// session (XDG_SESSION_ID, else the kernel's audit session of the process)
// and the display (DISPLAY without its screen number, else WAYLAND_DISPLAY),
// each "none" when unknown, with every byte but letters, digits and "." made
// "_" so that no value can lead the file elsewhere: "3-_0" for session 3 on
// ":0.0".
std::string InstanceLockKey(const std::string& sessionId, const std::string& display);
// The key of this process's session and display.
std::string CurrentInstanceLockKey();

// Where the lock lives: $XDG_RUNTIME_DIR/ZozozavaDoreraz_Udazi-<key>.lock
// when that variable is set, else the fallback
// /tmp/ZozozavaDoreraz_Udazi-<uid>-<key>.lock. The fallback is a fixed folder,
// not $TMPDIR, so that two copies started with different environments still
// meet on one file.
std::string DefaultInstanceLockPath();
std::string FallbackInstanceLockPath();

// The process that holds the lock on the file at `nativePath`, read from
// /proc/locks without taking the lock (taking it, even for a moment, could
// make a copy that starts at that moment end silently), or nothing when the
// lock is free or the file does not exist. `procLocks` lets tests point at a
// file of their own.
std::optional<long> InstanceLockHolder(const std::string& nativePath,
                                       const std::string& procLocks = "/proc/locks");

}  // namespace teishutsu
