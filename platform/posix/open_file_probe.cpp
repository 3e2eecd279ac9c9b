#include "platform/open_file_probe.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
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

// Where one file of a batch is opened: relative to its folder's descriptor
// by its bare name, or, for a folder that cannot be opened, by its path.
struct FileLocation {
    int folderFd;
    std::string openName;
    std::string name;
};

// The folders of one batch: a descriptor of the folder the last file was
// in, and the lock files of every folder met, each folder read once. Files
// of one folder mostly come one after the other in a sorted list, but the
// order of a locale may interleave folders, so the lock files are kept per
// folder for the whole batch.
class FolderCursor {
  public:
    FolderCursor() = default;
    FolderCursor(const FolderCursor&) = delete;
    FolderCursor& operator=(const FolderCursor&) = delete;
    ~FolderCursor() { CloseFolder(); }

    FileLocation MoveTo(const std::string& nativePath) {
        const std::size_t slash = nativePath.find_last_of('/');
        const std::string folder =
            slash == std::string::npos ? "./" : nativePath.substr(0, slash + 1);
        std::string name = slash == std::string::npos ? nativePath : nativePath.substr(slash + 1);
        if (folder != folder_) {
            CloseFolder();
            folder_ = folder;
            folderFd_ = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        }
        if (folderFd_ < 0) return {AT_FDCWD, nativePath, std::move(name)};
        return {folderFd_, name, name};
    }

    // True when an office lock file for the file `name` of the current
    // folder stands beside it.
    bool LockFileFor(const std::string& name) {
        const std::string libreOffice = ".~lock." + name + "#";
        const std::string office = "~$" + name;
        if (folderFd_ < 0) {
            // A folder that cannot be read is asked name by name.
            struct stat info {};
            return ::lstat((folder_ + libreOffice).c_str(), &info) == 0 ||
                   ::lstat((folder_ + office).c_str(), &info) == 0;
        }
        auto [found, isNew] = lockFiles_.try_emplace(folder_);
        if (isNew) found->second = ReadLockFiles();
        const auto& locks = found->second;
        return !locks.empty() && (locks.contains(libreOffice) || locks.contains(office));
    }

  private:
    std::unordered_set<std::string> ReadLockFiles() const {
        std::unordered_set<std::string> locks;
        // A descriptor of its own: closedir closes the one it reads.
        const int listFd = ::openat(folderFd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (listFd < 0) return locks;
        std::unique_ptr<DIR, int (*)(DIR*)> dir(::fdopendir(listFd), ::closedir);
        if (!dir) {
            ::close(listFd);
            return locks;
        }
        while (const dirent* entry = ::readdir(dir.get())) {
            const std::string_view name = entry->d_name;
            if (name.starts_with(".~lock.") || name.starts_with("~$")) locks.emplace(name);
        }
        return locks;
    }

    void CloseFolder() {
        if (folderFd_ >= 0) ::close(folderFd_);
        folderFd_ = -1;
    }

    std::string folder_;
    int folderFd_ = -1;
    std::unordered_map<std::string, std::unordered_set<std::string>> lockFiles_;
};

int OpenForProbe(int folderFd, const std::string& name) {
    // O_NONBLOCK: a file under another process's lease (Samba's oplocks are
    // leases) fails at once with EWOULDBLOCK instead of waiting for the
    // lease to be broken. O_NOATIME keeps the probe from touching the access
    // time; only the owner may ask for it, so EPERM means try without.
    const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    int fd = ::openat(folderFd, name.c_str(), flags | O_NOATIME);
    if (fd < 0 && errno == EPERM) fd = ::openat(folderFd, name.c_str(), flags);
    return fd;
}

enum class LeaseAnswer { kFree, kHeld, kRefused };

// The lease a free file gives goes with `fd`, which the caller closes at
// once: closing the only descriptor of an open file removes its lease, so
// no call of its own is spent on that (one a file; a survey probes every
// answer file).
LeaseAnswer TryWriteLease(int fd) {
    if (::fcntl(fd, F_SETLEASE, F_WRLCK) == 0) return LeaseAnswer::kFree;
    // EAGAIN: another descriptor of the file is open. EACCES (not the owner,
    // no CAP_LEASE), EINVAL (no lease support, leases-enable off) and the
    // rest say nothing about the file.
    return errno == EAGAIN ? LeaseAnswer::kHeld : LeaseAnswer::kRefused;
}

}  // namespace

SystemOpenFileProbe::SystemOpenFileProbe(Method method) : method_(method) {
    if (method_ == Method::kLeaseFirst) IgnoreLeaseBreakSignal();
}

std::vector<ProbedFile> SystemOpenFileProbe::Examine(
    const std::vector<std::string>& nativePaths) const {
    std::vector<ProbedFile> files(nativePaths.size());
    std::optional<FileKeySet> openElsewhere;
    FolderCursor cursor;
    for (std::size_t i = 0; i < nativePaths.size(); ++i) {
        ProbedFile& file = files[i];
        const FileLocation location = cursor.MoveTo(nativePaths[i]);
        file.officeLockFile = cursor.LockFileFor(location.name);
        const int fd = OpenForProbe(location.folderFd, location.openName);
        if (fd < 0) {
            if (errno == EWOULDBLOCK) file.hold = FileHold::kHeldElsewhere;
            continue;
        }
        struct stat info {};
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            ::close(fd);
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
        if (lease == LeaseAnswer::kHeld) {
            file.hold = FileHold::kHeldElsewhere;
            continue;
        }
        timespec seconds = info.st_mtim;
        seconds.tv_nsec = 0;
        file.lastWrite = LocalTimeFromTimespec(seconds);
        if (file.lastWrite) file.hold = FileHold::kFree;
    }
    return files;
}

}  // namespace teishutsu
