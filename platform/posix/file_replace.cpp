#include "platform/file_replace.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "platform/descriptor_io.h"

namespace teishutsu {
namespace {

// True when the platform writer would be refused this file: the user may not
// write it, it carries the read-only attribute (the owner's write bit), or it
// is immutable or append-only.
bool IsWriteRefused(const std::string& nativePath, int fd, const struct stat& info) {
    if (::access(nativePath.c_str(), W_OK) != 0) return true;
    if (!S_ISREG(info.st_mode)) return true;
    if ((info.st_mode & S_IWUSR) == 0) return true;
    int flags = 0;
    return ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
           (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0;
}

std::string FolderOf(const std::string& nativePath) {
    const std::size_t slash = nativePath.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return nativePath.substr(0, slash);
}

void SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// The mode and owner an existing file keeps when it is replaced.
struct Ownership {
    mode_t mode = 0;
    uid_t user = 0;
    gid_t group = 0;
};

std::optional<Ownership> OwnershipOf(const std::string& nativePath) {
    struct stat info {};
    if (::stat(nativePath.c_str(), &info) != 0) return std::nullopt;
    return Ownership{info.st_mode & 07777, info.st_uid, info.st_gid};
}

// Creates a file of a fresh name beside `target`; a new file gets the
// permissions an ordinary create gives it (0666 less the umask).
int CreateTemporaryBeside(const std::string& target, std::string& temporary) {
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Without entropy the pid and the counter still make the name unique
        // within this process, and O_EXCL catches every other clash.
        unsigned random = 0;
        if (::getentropy(&random, sizeof random) != 0) random = 0;
        temporary = FolderOf(target) + "/." + target.substr(target.rfind('/') + 1) + "." +
                    std::to_string(::getpid()) + "." + std::to_string(++counter) + "." +
                    std::to_string(random);
        const int fd =
            ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// Overwrites the file where it stands, without the protection of a rename.
bool RewriteInPlace(const std::string& target, std::string_view contents) {
    const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    bool ok = descriptor_io::WriteAll(fd, contents.data(), contents.size()) &&
              ::ftruncate(fd, static_cast<off_t>(contents.size())) == 0;
    ok = ok && ::fsync(fd) == 0;
    return (::close(fd) == 0) && ok;
}

}  // namespace

ReplaceCheck CheckReplace(const std::string& nativePath, std::uint64_t maxBytes) {
    // O_NONBLOCK: a FIFO in the file's place must not hold the check up.
    const int fd = ::open(nativePath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? ReplaceCheck::kMissing : ReplaceCheck::kRefused;
    struct stat info {};
    const bool refused = ::fstat(fd, &info) != 0 || IsWriteRefused(nativePath, fd, info) ||
                         static_cast<std::uint64_t>(info.st_size) > maxBytes;
    ::close(fd);
    return refused ? ReplaceCheck::kRefused : ReplaceCheck::kWritable;
}

bool ReplaceFileContents(const std::string& target, std::string_view contents) {
    const std::optional<Ownership> ownership = OwnershipOf(target);
    std::string temporary;
    const int fd = CreateTemporaryBeside(target, temporary);
    if (fd < 0) {
        // A folder that takes no new files but holds a file the user may
        // write: the platform writer would write the file in place, so do
        // that rather than refuse to save.
        return ownership && (errno == EACCES || errno == EPERM) && RewriteInPlace(target, contents);
    }
    bool ok = descriptor_io::WriteAll(fd, contents.data(), contents.size());
    if (ok && ownership) {
        ok = ::fchmod(fd, ownership->mode) == 0;
        // Keep the file its owner's when an administrator writes it; where
        // that is not allowed the writer owns it, which is still a valid file.
        if (::fchown(fd, ownership->user, ownership->group) != 0) errno = 0;
    }
    ok = ok && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(temporary.c_str());
        return false;
    }
    SyncFolder(FolderOf(target));
    return true;
}

}  // namespace teishutsu
