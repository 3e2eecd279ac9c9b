#include "platform/file_handle.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/cp932.h"
#include "platform/descriptor_io.h"
#include "platform/file_system.h"

namespace teishutsu {

FileHandle::~FileHandle() {
    Close();
}

void FileHandle::Close() {
    if (descriptor_ >= 0) {
        ::close(descriptor_);
        descriptor_ = -1;
    }
}

namespace {

FileHandle::Info InfoOf(const struct stat& status) {
    FileHandle::Info info;
    info.isRegularFile = S_ISREG(status.st_mode);
    info.isFolder = S_ISDIR(status.st_mode);
    info.sizeBytes = status.st_size > 0 ? static_cast<std::uint64_t>(status.st_size) : 0;
    info.lastWriteUnixSeconds = static_cast<std::int64_t>(status.st_mtim.tv_sec);
    info.lastWriteNanoseconds = static_cast<std::int64_t>(status.st_mtim.tv_nsec);
    info.device = static_cast<std::uint64_t>(status.st_dev);
    info.inode = static_cast<std::uint64_t>(status.st_ino);
    info.linkCount = static_cast<std::uint64_t>(status.st_nlink);
    return info;
}

// The flags of an open in `mode`. O_NONBLOCK keeps the open of a FIFO
// without a writer from waiting. It stays once the file is known to be a
// regular one, where Linux's own file systems ignore it; reads and writes
// clear it should another file system answer EAGAIN (platform/descriptor_io.h).
// That saves a call for every file opened.
int OpenFlags(FileHandle::Mode mode) {
    using Mode = FileHandle::Mode;
    int flags = O_CLOEXEC | O_NOCTTY;
    switch (mode) {
        case Mode::kRead:
            flags |= O_RDONLY | O_NONBLOCK;
            break;
        case Mode::kReadWrite:
            flags |= O_RDWR | O_NONBLOCK;
            break;
        case Mode::kCreateNew:
            flags |= O_RDWR | O_CREAT | O_EXCL;
            break;
        case Mode::kAppend:
            flags |= O_WRONLY | O_APPEND | O_NONBLOCK | O_NOFOLLOW;
            break;
        case Mode::kCreateNewAppend:
            flags |= O_WRONLY | O_APPEND | O_CREAT | O_EXCL;
            break;
    }
    return flags;
}

bool Creates(FileHandle::Mode mode) {
    return mode == FileHandle::Mode::kCreateNew || mode == FileHandle::Mode::kCreateNewAppend;
}

// Whether the system refused an open that leaves the last-access time alone.
std::atomic<bool> keepAccessTimeRefused{false};

// The descriptor `open(flags)` gives, interrupted calls made again. A file
// opened to be read keeps its last-access time (O_NOATIME): answer files
// were mostly written just before, so reading them would have the file
// system stamp and journal each one anew, about 1.5 us a file on ext4. Only
// the file's owner may ask so; once refused, the process asks no more and
// each file costs the one open it did before.
template <typename OpenCall>
int OpenDescriptor(int flags, OpenCall open) {
    const bool keepAccessTime =
        (flags & O_ACCMODE) == O_RDONLY && !keepAccessTimeRefused.load(std::memory_order_relaxed);
    int descriptor = -1;
    do {
        descriptor = open(keepAccessTime ? flags | O_NOATIME : flags);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0 && keepAccessTime && errno == EPERM) {
        keepAccessTimeRefused.store(true, std::memory_order_relaxed);
        do {
            descriptor = open(flags);
        } while (descriptor < 0 && errno == EINTR);
    }
    return descriptor;
}

}  // namespace

FileHandle FileHandle::OpenNative(const std::string& nativePath, Mode mode, Info& opened) {
    const int descriptor = OpenDescriptor(
        OpenFlags(mode), [&](int flags) { return ::open(nativePath.c_str(), flags, 0666); });
    return Opened(descriptor, mode, opened);
}

FileHandle FileHandle::OpenBeneath(const FileHandle& folder, const std::string& relativePath,
                                   Mode mode, Info& opened) {
    const int descriptor = OpenDescriptor(OpenFlags(mode), [&](int flags) {
        open_how how{};
        how.flags = static_cast<__u64>(static_cast<unsigned>(flags));
        how.mode = Creates(mode) ? 0666U : 0U;
        how.resolve = static_cast<__u64>(RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS);
        return static_cast<int>(
            ::syscall(SYS_openat2, folder.descriptor_, relativePath.c_str(), &how, sizeof how));
    });
    return Opened(descriptor, mode, opened);
}

FileHandle FileHandle::OpenFolder(const std::string& nativeFolder) {
    const int descriptor =
        ::open(nativeFolder.empty() ? "." : nativeFolder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    return descriptor < 0 ? FileHandle() : FileHandle(descriptor);
}

FileHandle FileHandle::OpenInFolder(const FileHandle& folder, const std::string& name,
                                    const std::string&, Mode mode, Info& opened) {
    const int descriptor = OpenDescriptor(OpenFlags(mode), [&](int flags) {
        return ::openat(folder.descriptor_, name.c_str(), flags, 0666);
    });
    return Opened(descriptor, mode, opened);
}

std::optional<FileHandle::Info> FileHandle::InfoInFolder(const FileHandle& folder,
                                                         const std::string& name,
                                                         const std::string&) {
    struct stat status {};
    if (::fstatat(folder.descriptor_, name.c_str(), &status, 0) != 0) return std::nullopt;
    return InfoOf(status);
}

namespace {

// What the open learnt of a file opened for appending: its kind, size, names and
// identity, not its times. Asking for a file's times makes the file system
// stamp it anew at every following write (Linux's fine-grained time stamps,
// 6.13 and later, on ext4 and others), which cost each line of a log about
// 1.5 us of its 8. Nothing where the system has no statx; fstat then tells.
std::optional<FileHandle::Info> AppendedFileInfo(int descriptor) {
    constexpr unsigned kAsked = STATX_TYPE | STATX_SIZE | STATX_INO | STATX_NLINK;
    struct statx status {};
    if (::statx(descriptor, "", AT_EMPTY_PATH, kAsked, &status) != 0 ||
        (status.stx_mask & kAsked) != kAsked) {
        return std::nullopt;
    }
    FileHandle::Info info;
    info.isRegularFile = S_ISREG(status.stx_mode);
    info.isFolder = S_ISDIR(status.stx_mode);
    info.sizeBytes = status.stx_size;
    info.device = makedev(status.stx_dev_major, status.stx_dev_minor);
    info.inode = status.stx_ino;
    info.linkCount = status.stx_nlink;
    return info;
}

}  // namespace

FileHandle FileHandle::Opened(int descriptor, Mode mode, Info& opened) {
    if (descriptor < 0) return {};
    FileHandle file(descriptor);
    if (Creates(mode)) return file;
    std::optional<Info> info;
    if (mode == Mode::kAppend) info = AppendedFileInfo(descriptor);
    if (!info) info = file.Stat();
    if (!info) return {};
    if (!info->isRegularFile) {
        errno = kNotRegularFile;
        return {};
    }
    opened = *info;
    return file;
}

FileHandle FileHandle::CreateTemporary(const Text& folder, const std::string& prefix, Text& path) {
    Text kitFolder = folder;
    if (kitFolder.empty() || kitFolder.back() != '\\' ||
        !IsCharacterStart(kitFolder, kitFolder.size() - 1)) {
        kitFolder += '\\';
    }
    path = kitFolder + prefix + "XXXXXX";
    auto native = NativePath(path);
    if (!native) {
        errno = EINVAL;
        return {};
    }
    std::vector<char> name(native->begin(), native->end());
    name.push_back('\0');
    const int descriptor = ::mkostemp(name.data(), O_CLOEXEC);
    if (descriptor < 0) return {};
    const std::string created(name.data());
    path = KitPathFromNative(created).value_or(path);
    // The data lives on in the open descriptor; only the name goes.
    ::unlink(created.c_str());
    return FileHandle(descriptor);
}

// The handle is const-free on purpose: these change the file behind it.
// NOLINTBEGIN(readability-make-member-function-const)
bool FileHandle::Seek(std::uint64_t offset) {
    if (offset > static_cast<std::uint64_t>(LLONG_MAX)) {
        errno = EOVERFLOW;
        return false;
    }
    return ::lseek(descriptor_, static_cast<off_t>(offset), SEEK_SET) >= 0;
}

bool FileHandle::Truncate(std::uint64_t sizeBytes) {
    if (sizeBytes > static_cast<std::uint64_t>(LLONG_MAX)) {
        errno = EOVERFLOW;
        return false;
    }
    return ::ftruncate(descriptor_, static_cast<off_t>(sizeBytes)) == 0;
}

bool FileHandle::SyncData() {
    return ::fdatasync(descriptor_) == 0;
}

namespace {

// sync_file_range over a range that off_t can hold.
bool SyncFileRange(int descriptor, std::uint64_t offset, std::uint64_t sizeBytes,
                   unsigned int flags) {
    if (offset > static_cast<std::uint64_t>(LLONG_MAX) ||
        sizeBytes > static_cast<std::uint64_t>(LLONG_MAX) - offset) {
        errno = EOVERFLOW;
        return false;
    }
    return ::sync_file_range(descriptor, static_cast<off_t>(offset), static_cast<off_t>(sizeBytes),
                             flags) == 0;
}

}  // namespace

bool FileHandle::WriteOutRange(std::uint64_t offset, std::uint64_t sizeBytes) {
    return SyncFileRange(
        descriptor_, offset, sizeBytes,
        SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
}

bool FileHandle::StartWriteOut(std::uint64_t offset, std::uint64_t sizeBytes) {
    return SyncFileRange(descriptor_, offset, sizeBytes, SYNC_FILE_RANGE_WRITE);
}

bool FileHandle::Sync() {
    return ::fsync(descriptor_) == 0;
}
// NOLINTEND(readability-make-member-function-const)

std::optional<FileHandle::Info> FileHandle::Stat() const {
    struct stat status {};
    if (::fstat(descriptor_, &status) != 0) return std::nullopt;
    return InfoOf(status);
}

std::optional<FileHandle::Info> NativeFileInfo(const std::string& nativePath) {
    struct stat status {};
    if (::stat(nativePath.c_str(), &status) != 0) return std::nullopt;
    return InfoOf(status);
}

namespace {

// The kernel's name of an open file or folder: every link already followed.
std::optional<std::string> KernelNameOf(int descriptor) {
    const std::string link = "/proc/self/fd/" + std::to_string(descriptor);
    char place[PATH_MAX + 1];
    const ssize_t length = ::readlink(link.c_str(), place, PATH_MAX);
    if (length <= 0) return std::nullopt;
    return std::string(place, static_cast<std::size_t>(length));
}

}  // namespace

std::optional<std::string> FileHandle::FolderPlace(const std::string& nativeFolder) {
    // One lookup of its name, where resolving it link by link would look up
    // every folder on its path.
    const FileHandle folder = OpenFolder(nativeFolder);
    if (!folder.IsOpen()) return std::nullopt;
    auto root = KernelNameOf(folder.descriptor_);
    if (root && root->back() != '/') *root += '/';
    return root;
}

std::optional<bool> FileHandle::LiesInsidePlace(const std::string& folderPlace) const {
    if (descriptor_ < 0) return std::nullopt;
    const auto file = KernelNameOf(descriptor_);
    if (!file) return std::nullopt;
    return file->starts_with(folderPlace);
}

// NOLINTNEXTLINE(readability-make-member-function-const): it changes the file's state
bool FileHandle::LockExclusive() {
    for (;;) {
        if (::flock(descriptor_, LOCK_EX) == 0) return true;
        if (errno != EINTR) return false;
    }
}

std::optional<Text> CurrentFolder() {
    std::vector<char> buffer(4096);
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE) return std::nullopt;
        buffer.resize(buffer.size() * 2);
    }
    return KitPathFromNative(buffer.data());
}

}  // namespace teishutsu
