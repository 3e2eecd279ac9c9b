/*
 * Lets one instance per user, login session and display run at a time, by holding flock on a file
 * whose name is built from those. TryAcquireDefault tries the runtime folder first and /tmp
 * second; the returned object keeps the descriptor open, and with it the lock, until it is
 * destroyed. InstanceLockHolder finds the process that holds a lock file by searching the kernel's
 * lock table.
 */
#include "platform/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <utility>

namespace teishutsu {
namespace {

constexpr const char* kLockName = "ZozozavaDoreraz_Udazi";

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// Makes a value fit for a file name: a slash would otherwise split the path, so "a/b:1" becomes
// "a_b_1". An empty value becomes "none", so the key always has both parts.
std::string KeyPart(const std::string& value) {
    if (value.empty()) return "none";
    std::string part = value;
    for (char& c : part) {
        const bool plain =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.';
        if (!plain) c = '_';
    }
    return part;
}

// ":0" and ":0.0" are one display: the screen number after the last ":"
// goes.
std::string WithoutScreenNumber(const std::string& display) {
    const std::size_t colon = display.rfind(':');
    if (colon == std::string::npos) return display;
    // The search starts at the colon so that dots in a host name stay: "my.host:0.0" becomes
    // "my.host:0".
    const std::size_t dot = display.find('.', colon);
    return dot == std::string::npos ? display : display.substr(0, dot);
}

std::string AuditSessionId() {
    std::ifstream in("/proc/self/sessionid");
    // If the file cannot be read, id stays empty and the key says "none".
    std::string id;
    in >> id;
    // The kernel's "no session" is (unsigned)-1.
    return id == "4294967295" ? "" : id;
}

}  // namespace

// Session "3" on display ":0.0" gives "3-_0".
std::string InstanceLockKey(const std::string& sessionId, const std::string& display) {
    return KeyPart(sessionId) + "-" + KeyPart(WithoutScreenNumber(display));
}

std::string CurrentInstanceLockKey() {
    std::string session = Environment("XDG_SESSION_ID");
    if (session.empty()) session = AuditSessionId();
    std::string display = Environment("DISPLAY");
    if (display.empty()) display = Environment("WAYLAND_DISPLAY");
    return InstanceLockKey(session, display);
}

std::string DefaultInstanceLockPath() {
    const std::string runtimeFolder = Environment("XDG_RUNTIME_DIR");
    if (runtimeFolder.empty()) return FallbackInstanceLockPath();
    return runtimeFolder + "/" + kLockName + "-" + CurrentInstanceLockKey() + ".lock";
}

// /tmp is shared by all users, so the user id goes into the name to keep their locks apart.
std::string FallbackInstanceLockPath() {
    return std::string("/tmp/") + kLockName + "-" + std::to_string(::getuid()) + "-" +
           CurrentInstanceLockKey() + ".lock";
}

std::optional<long> InstanceLockHolder(const std::string& nativePath,
                                       const std::string& procLocks) {
    struct stat status {};
    if (::stat(nativePath.c_str(), &status) != 0) return std::nullopt;
    char device[32];
    // Written just as the lock table writes it, so the two compare as text: device numbers in hex
    // with at least two digits, inode in decimal.
    std::snprintf(device, sizeof device, "%02x:%02x:%ju", major(status.st_dev),
                  minor(status.st_dev), static_cast<std::uintmax_t>(status.st_ino));
    // "1: FLOCK  ADVISORY  WRITE 4711 00:2f:1234 0 EOF"; a waiting request
    // has "->" after the number and holds nothing.
    std::ifstream in(procLocks);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string number;
        std::string kind;
        fields >> number >> kind;
        if (kind == "->") continue;
        std::string mode;
        std::string access;
        std::string pid;
        std::string file;
        fields >> mode >> access >> pid >> file;
        if (kind == "FLOCK" && file == device) {
            try {
                // The first match decides, as an exclusive lock has one holder.
                return std::stol(pid);
            } catch (const std::exception&) {
                return std::nullopt;
            }
        }
    }
    return std::nullopt;
}

InstanceLock InstanceLock::TryAcquire(const std::string& nativePath) {
    // Read-only is enough for flock, and the file is never written.
    const int fd = ::open(nativePath.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return {State::kUnavailable, -1};

    struct stat status {};
    // A file of another user or of another type at this name is turned down, since a lock on it
    // would say nothing about this user's instances.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::getuid()) {
        ::close(fd);
        return {State::kUnavailable, -1};
    }

    int result = 0;
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result == 0) return {State::kAcquired, fd};

    // The state is taken from errno before close, which may change it.
    const State state = (errno == EWOULDBLOCK) ? State::kHeldElsewhere : State::kUnavailable;
    ::close(fd);
    return {state, -1};
}

InstanceLock InstanceLock::TryAcquireDefault() {
    InstanceLock lock = TryAcquire(DefaultInstanceLockPath());
    // Held elsewhere is a final answer: trying the fallback then would let a second instance run.
    if (lock.state() != State::kUnavailable) return lock;
    const std::string fallback = FallbackInstanceLockPath();
    // Without a runtime folder both paths are the same, and a second attempt has nothing new to
    // try.
    if (fallback == DefaultInstanceLockPath()) return lock;
    return TryAcquire(fallback);
}

// The source gives up its descriptor, so its destructor does not close the lock that moved here.
// It keeps its old state value.
InstanceLock::InstanceLock(InstanceLock&& other) noexcept
    : state_(other.state_), fd_(std::exchange(other.fd_, -1)) {}

InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept {
    if (this != &other) {
        // A lock already held here is given up before the other one is taken over.
        if (fd_ >= 0) ::close(fd_);
        state_ = other.state_;
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

InstanceLock::~InstanceLock() {
    // Closing the descriptor releases the lock; the file itself stays for the next instance.
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace teishutsu
