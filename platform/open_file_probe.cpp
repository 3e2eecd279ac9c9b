#include "platform/open_file_probe.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_set>

#include "platform/file_system.h"

namespace teishutsu {
namespace {

struct FileKey {
    dev_t device;
    ino_t inode;
    bool operator==(const FileKey&) const = default;
};

struct FileKeyHash {
    std::size_t operator()(const FileKey& key) const noexcept {
        return std::hash<std::uint64_t>()(static_cast<std::uint64_t>(key.inode) *
                                              0x9E3779B97F4A7C15ULL ^
                                          static_cast<std::uint64_t>(key.device));
    }
};

using FileKeySet = std::unordered_set<FileKey, FileKeyHash>;

void IgnoreLeaseBreakSignal() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction current {};
        if (::sigaction(SIGIO, nullptr, &current) != 0) return;
        if ((current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != SIG_DFL) return;
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        ::sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGIO, &ignore, nullptr);
    });
}

bool IsAllDigits(const char* name) {
    if (*name == '\0') return false;
    for (; *name != '\0'; ++name) {
        if (*name < '0' || *name > '9') return false;
    }
    return true;
}

// The regular files that processes other than this one hold open. Processes
// of other users cannot be looked into without privileges and are missed;
// the lease covers them wherever leases work.
FileKeySet FilesOpenInOtherProcesses() {
    FileKeySet keys;
    std::unique_ptr<DIR, int (*)(DIR*)> proc(::opendir("/proc"), ::closedir);
    if (!proc) return keys;
    const std::string self = std::to_string(::getpid());
    while (const dirent* process = ::readdir(proc.get())) {
        if (!IsAllDigits(process->d_name) || self == process->d_name) continue;
        const std::string fdFolder = std::string(process->d_name) + "/fd";
        const int folderFd =
            ::openat(::dirfd(proc.get()), fdFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folderFd < 0) continue;
        std::unique_ptr<DIR, int (*)(DIR*)> fds(::fdopendir(folderFd), ::closedir);
        if (!fds) {
            ::close(folderFd);
            continue;
        }
        while (const dirent* fd = ::readdir(fds.get())) {
            if (!IsAllDigits(fd->d_name)) continue;
            struct stat info {};
            // The entry is a link to the open file; following it gives that
            // file's device and inode.
            if (::fstatat(folderFd, fd->d_name, &info, 0) == 0 && S_ISREG(info.st_mode)) {
                keys.insert(FileKey{info.st_dev, info.st_ino});
            }
        }
    }
    return keys;
}

bool Exists(const std::string& nativePath) {
    struct stat info {};
    return ::lstat(nativePath.c_str(), &info) == 0;
}

// The lock files an office program keeps beside a document it has open.
bool OfficeLockFileBeside(const std::string& nativePath) {
    const std::size_t slash = nativePath.find_last_of('/');
    const std::string folder =
        slash == std::string::npos ? std::string() : nativePath.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? nativePath : nativePath.substr(slash + 1);
    return Exists(folder + ".~lock." + name + "#") || Exists(folder + "~$" + name);
}

int OpenForProbe(const std::string& nativePath) {
    // O_NONBLOCK: a file under another process's lease (Samba's oplocks are
    // leases) fails at once with EWOULDBLOCK instead of waiting for the
    // lease to be broken. O_NOATIME keeps the probe from touching the access
    // time; only the owner may ask for it, so EPERM means try without.
    const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    int fd = ::open(nativePath.c_str(), flags | O_NOATIME);
    if (fd < 0 && errno == EPERM) fd = ::open(nativePath.c_str(), flags);
    return fd;
}

enum class LeaseAnswer { kFree, kHeld, kRefused };

LeaseAnswer TryWriteLease(int fd) {
    if (::fcntl(fd, F_SETLEASE, F_WRLCK) == 0) {
        ::fcntl(fd, F_SETLEASE, F_UNLCK);
        return LeaseAnswer::kFree;
    }
    // EAGAIN: another descriptor of the file is open. EACCES (not the owner,
    // no CAP_LEASE), EINVAL (no lease support, leases-enable off) and the
    // rest say nothing about the file.
    return errno == EAGAIN ? LeaseAnswer::kHeld : LeaseAnswer::kRefused;
}

}  // namespace

SystemOpenFileProbe::SystemOpenFileProbe(Method method) : method_(method) {
    if (method_ == Method::kLeaseFirst) IgnoreLeaseBreakSignal();
}

std::vector<FileHold> SystemOpenFileProbe::Probe(const std::vector<Text>& paths) const {
    std::vector<FileHold> holds;
    holds.reserve(paths.size());
    std::optional<FileKeySet> openElsewhere;
    for (const Text& path : paths) {
        const auto native = NativePath(path);
        if (!native) {
            holds.push_back(FileHold::kCannotOpen);
            continue;
        }
        if (OfficeLockFileBeside(*native)) {
            holds.push_back(FileHold::kHeldElsewhere);
            continue;
        }
        const int fd = OpenForProbe(*native);
        if (fd < 0) {
            holds.push_back(errno == EWOULDBLOCK ? FileHold::kHeldElsewhere
                                                 : FileHold::kCannotOpen);
            continue;
        }
        struct stat info {};
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            ::close(fd);
            holds.push_back(FileHold::kCannotOpen);
            continue;
        }
        LeaseAnswer lease = LeaseAnswer::kRefused;
        if (method_ == Method::kLeaseFirst) lease = TryWriteLease(fd);
        ::close(fd);
        if (lease == LeaseAnswer::kRefused) {
            if (!openElsewhere) openElsewhere = FilesOpenInOtherProcesses();
            lease = openElsewhere->contains(FileKey{info.st_dev, info.st_ino}) ? LeaseAnswer::kHeld
                                                                               : LeaseAnswer::kFree;
        }
        holds.push_back(lease == LeaseAnswer::kHeld ? FileHold::kHeldElsewhere : FileHold::kFree);
    }
    return holds;
}

std::vector<FileHold> FakeOpenFileProbe::Probe(const std::vector<Text>& paths) const {
    std::vector<FileHold> holds;
    holds.reserve(paths.size());
    for (const Text& path : paths) {
        ++probedPathCount_;
        const auto found = holds_.find(path);
        if (found != holds_.end()) {
            holds.push_back(found->second);
        } else {
            holds.push_back(FileExists(path) ? FileHold::kFree : FileHold::kCannotOpen);
        }
    }
    return holds;
}

}  // namespace teishutsu
