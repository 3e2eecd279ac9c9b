/*
 * Answers questions about files and folders for the rest of the program: existence, size,
 * attributes, times, free space and folder listings. Functions that take a Text path first turn it
 * into a native path with NativePath and fail when there is none; those that take a std::string go
 * straight to the system. DOS-style attributes come from one shared routine, which mixes the mode
 * bits, the name and a stored extended attribute, whether the file is reached by path, by open
 * descriptor or through its folder. No state is kept between calls.
 */
#include "platform/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string_view>
#include <system_error>

#include "platform/cp932.h"
#include "platform/entry_xattr.h"

namespace teishutsu {

namespace {

// Follows links, so callers see the file a link leads to, and a dangling link counts as no file.
std::optional<struct stat> StatNative(const std::string& native) {
    struct stat info {};
    if (::stat(native.c_str(), &info) != 0) return std::nullopt;
    return info;
}

std::optional<struct stat> StatKit(const Text& path) {
    auto native = NativePath(path);
    // A path without a native form ends like a failed stat, so FileExists and its like simply
    // report false for it.
    if (!native) return std::nullopt;
    return StatNative(*native);
}

// Samba stores the DOS attribute word as "0x<hex>" text in user.DOSATTRIB.
// `read` is getxattr on a name or fgetxattr on a descriptor.
template <typename ReadAttribute>
std::optional<std::uint32_t> DosAttribXattr(ReadAttribute read) {
    // Zeroed, and read one byte short of its size, so the text always ends in a NUL for strtoul.
    char value[64] = {};
    const ssize_t length = read("user.DOSATTRIB", value, sizeof(value) - 1);
    // A failed read returns -1, so the length test covers a missing attribute as well as a bare
    // "0x".
    if (length <= 2 || value[0] != '0' || (value[1] != 'x' && value[1] != 'X')) return std::nullopt;
    char* end = nullptr;
    const unsigned long word = std::strtoul(value + 2, &end, 16);
    if (end == value + 2) return std::nullopt;
    // Only the low 16 bits are the attribute word: "0x10022" gives 0x22.
    return static_cast<std::uint32_t>(word & 0xFFFFU);
}

// Reads an extended attribute of the file at `native` (links followed).
auto ByName(const std::string& native) {
    // The path is captured by reference, so the reader must not outlive the string it was made
    // from.
    return [&native](const char* key, char* value, std::size_t capacity) {
        return ::getxattr(native.c_str(), key, value, capacity);
    };
}

// Reads an extended attribute of the entry `name` of the open folder
// `folderFd` (links followed), whose path is `base` + `name`: by its name in
// the folder where the system can, else by the whole path.
auto InFolder(int folderFd, const std::string& base, const std::string& name, bool isLink) {
    // Base and name are captured by reference and must outlive the reader; ReadDirectory uses it
    // up within one round of its loop. Only ENOSYS leads to the whole path, since any other error
    // is the real answer for this entry.
    return [folderFd, &base, &name, isLink](const char* key, char* value, std::size_t capacity) {
        const ssize_t length = ReadEntryXattr(folderFd, name.c_str(), isLink, key, value, capacity);
        if (length >= 0 || errno != ENOSYS) return length;
        return ::getxattr((base + name).c_str(), key, value, capacity);
    };
}

// Dot files, and the owner files "~$NAME" that Office (under Wine too) keeps
// beside an open document and marks hidden on Windows.
bool IsHiddenName(const std::string& name) {
    return name.starts_with('.') || name.starts_with("~$");
}

// Builds the word from mode and name first, then lets a stored DOS word replace all but the folder
// and read-only bits. The reader is a parameter so that the same rules hold for a path, a
// descriptor and a folder entry.
template <typename ReadAttribute>
std::uint32_t AttributesOf(ReadAttribute readAttribute, const std::string& name,
                           const struct stat& info) {
    std::uint32_t word = 0;
    if (S_ISDIR(info.st_mode)) {
        word |= attr::kDirectory;
    } else {
        word |= attr::kArchive;
    }
    if (IsHiddenName(name)) word |= attr::kHidden;
    if ((info.st_mode & S_IWUSR) == 0) word |= attr::kReadOnly;
    if (auto dos = DosAttribXattr(readAttribute)) {
        // Folder and read-only always follow the file system, never the stored word: a file the
        // owner may write that is stored as read-only and hidden comes out as hidden only.
        const std::uint32_t kept = word & (attr::kDirectory | attr::kReadOnly);
        word = kept | (*dos & ~(attr::kDirectory | attr::kReadOnly));
        if (!S_ISDIR(info.st_mode) && (*dos & attr::kArchive) == 0) word &= ~attr::kArchive;
        // The replacement above dropped the bit set from the name, so a dot file stays hidden even
        // when its stored word says otherwise.
        if (IsHiddenName(name)) word |= attr::kHidden;
    }
    return word;
}

std::string NameOf(const std::string& native) {
    const std::size_t slash = native.find_last_of('/');
    return slash == std::string::npos ? native : native.substr(slash + 1);
}

}  // namespace

// Lists a folder without giving up on single entries: one that cannot be examined is still listed,
// with its kind unknown and its own error. The listing's systemError tells whether the folder
// itself could be opened and read to its end.
DirectoryListing ReadDirectory(const std::string& nativeFolder) {
    DirectoryListing listing;
    const std::string folder = nativeFolder.empty() ? std::string(".") : nativeFolder;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir) {
        listing.systemError = errno;
        return listing;
    }
    std::string base = folder;
    if (base.back() != '/') base += '/';
    const int folderFd = ::dirfd(dir.get());
    for (;;) {
        // readdir returns null both at the end and on failure, and only errno tells them apart. It
        // must be cleared each round because the calls below may have set it; a complete listing
        // thus ends with systemError 0.
        errno = 0;
        const dirent* item = ::readdir(dir.get());
        if (item == nullptr) {
            listing.systemError = errno;
            break;
        }
        const std::string name = item->d_name;
        if (name == "." || name == "..") continue;
        DirectoryEntry entry;
        entry.nativeName = name;
        if (auto kitName = Cp932FromUtf8(name)) {
            entry.name = *kitName;
        } else {
            // A name that CP932 cannot express keeps its entry, reachable through nativeName
            // alone.
            entry.hasKitName = false;
        }
        // Relative to the folder's descriptor, so that an entry of a folder
        // whose path is longer than the system takes can still be examined.
        struct stat info {};
        // The link itself is examined first; following it at once would hide that the entry is a
        // link.
        if (::fstatat(folderFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            entry.kind = EntryKind::kUnknown;
            entry.systemError = errno;
            listing.entries.push_back(std::move(entry));
            continue;
        }
        if (S_ISLNK(info.st_mode)) {
            entry.isLink = true;
            // This overwrites info with the target's data, so kind, size, device and inode below
            // are those of the file the link leads to.
            if (::fstatat(folderFd, name.c_str(), &info, 0) != 0) {
                // ENOENT means that the target is gone. Other errors, such as a loop of links or a
                // folder that may not be searched, do not prove that, so the kind stays unknown.
                entry.kind = errno == ENOENT ? EntryKind::kDanglingLink : EntryKind::kUnknown;
                entry.systemError = errno;
                listing.entries.push_back(std::move(entry));
                continue;
            }
        }
        if (S_ISDIR(info.st_mode)) {
            entry.kind = EntryKind::kFolder;
        } else if (S_ISREG(info.st_mode)) {
            entry.kind = EntryKind::kFile;
            entry.sizeBytes = static_cast<std::uint64_t>(info.st_size);
        } else {
            entry.kind = EntryKind::kSpecial;
        }
        entry.device = static_cast<std::uint64_t>(info.st_dev);
        entry.inode = static_cast<std::uint64_t>(info.st_ino);
        entry.attributes = AttributesOf(InFolder(folderFd, base, name, entry.isLink), name, info);
        listing.entries.push_back(std::move(entry));
    }
    return listing;
}

std::optional<std::uint32_t> NativeFileAttributes(const std::string& nativePath) {
    auto info = StatNative(nativePath);
    if (!info) return std::nullopt;
    return AttributesOf(ByName(nativePath), NameOf(nativePath), *info);
}

// Mode and extended attribute are read from the descriptor, so they belong to the open file even
// if its path now names another. The path serves only for the hidden-name test.
std::optional<std::uint32_t> OpenFileAttributes(int descriptor, const std::string& nativePath) {
    struct stat info {};
    if (::fstat(descriptor, &info) != 0) return std::nullopt;
    const auto read = [descriptor](const char* key, char* value, std::size_t capacity) {
        return ::fgetxattr(descriptor, key, value, capacity);
    };
    return AttributesOf(read, NameOf(nativePath), info);
}

// Only the read-only bit has an effect; the other attributes are accepted and not stored.
bool SetFileAttributeWord(const Text& path, std::uint32_t attributes) {
    auto native = NativePath(path);
    if (!native) return false;
    auto info = StatNative(*native);
    if (!info) return false;
    mode_t mode = info->st_mode & 07777;
    if ((attributes & attr::kReadOnly) != 0) {
        // Read-only takes the write bit from everyone, but clearing it gives the bit back to the
        // owner alone: 0664 becomes 0444, and then 0644.
        mode &= static_cast<mode_t>(~(S_IWUSR | S_IWGRP | S_IWOTH));
    } else {
        mode |= S_IWUSR;
    }
    // Without a change there is no chmod, so the call succeeds even on a file whose mode this user
    // may not change.
    return mode == (info->st_mode & 07777) || ::chmod(native->c_str(), mode) == 0;
}

bool FileExists(const Text& path) {
    auto info = StatKit(path);
    return info && S_ISREG(info->st_mode);
}

bool DirectoryExists(const Text& path) {
    auto info = StatKit(path);
    return info && S_ISDIR(info->st_mode);
}

// Folders and devices give no size, just like a missing file.
std::optional<std::uint64_t> NativeFileSizeBytes(const std::string& nativePath) {
    auto info = StatNative(nativePath);
    if (!info || !S_ISREG(info->st_mode)) return std::nullopt;
    return static_cast<std::uint64_t>(info->st_size);
}

// Packs local time into the two 16-bit DOS words, so the result depends on the time zone in force.
DosDateTime DosTimeFromUnix(std::int64_t unixSeconds) {
    const auto seconds = static_cast<std::time_t>(unixSeconds);
    std::tm local{};
    ::localtime_r(&seconds, &local);
    // The seven year bits hold 1980 to 2107; a time outside is clamped to
    // the nearest end rather than wrapped into another century.
    if (local.tm_year < 80) return DosDateTime{static_cast<std::uint16_t>((1U << 5) | 1U), 0};
    // tm_year counts from 1900, so 80 is 1980 and 207 is 2107. The clamped end is 31 December
    // 2107, 23:59:58, as 29 stands for 58 seconds.
    if (local.tm_year > 207) {
        return DosDateTime{static_cast<std::uint16_t>((127U << 9) | (12U << 5) | 31U),
                           static_cast<std::uint16_t>((23U << 11) | (59U << 5) | 29U)};
    }
    DosDateTime dos;
    // Year from 1980 in the top seven bits, then four for the month and five for the day. For 15
    // March 2024 that is 44, 3 and 15, which gives 0x586F.
    dos.date = static_cast<std::uint16_t>(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) |
                                          local.tm_mday);
    // Five bits are left for the seconds, so they are stored in steps of two and odd ones are
    // rounded down: 13:45:31 is packed as 13, 45 and 15, which gives 0x6DAF.
    dos.time = static_cast<std::uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) |
                                          (local.tm_sec / 2));
    return dos;
}

std::optional<DosDateTime> LastWriteDosTime(const Text& path) {
    auto info = StatKit(path);
    if (!info) return std::nullopt;
    return DosTimeFromUnix(static_cast<std::int64_t>(info->st_mtim.tv_sec));
}

// Resolves all links, which needs the path to exist. The buffer comes from malloc inside realpath,
// hence the free deleter.
std::optional<std::string> RealNativePath(const std::string& nativePath) {
    std::unique_ptr<char, void (*)(void*)> real(::realpath(nativePath.c_str(), nullptr), std::free);
    if (!real) return std::nullopt;
    return std::string(real.get());
}

// Compares the resolved paths, so a link inside the folder that leads out of it does not count as
// within. If either path does not exist the answer is false.
bool IsNativePathWithin(const std::string& nativePath, const std::string& nativeFolder) {
    const auto path = RealNativePath(nativePath);
    auto folder = RealNativePath(nativeFolder);
    if (!path || !folder) return false;
    if (*path == *folder) return true;
    // The closing slash keeps "/a/bc" from counting as within "/a/b". The root already ends in
    // one, and a second would match nothing.
    if (folder->back() != '/') *folder += '/';
    return path->starts_with(*folder);
}

std::optional<LocalTime> NativeLastWriteLocalTime(const std::string& nativePath) {
    auto info = StatNative(nativePath);
    if (!info) return std::nullopt;
    // Whole seconds, as a file time is shown and compared.
    timespec seconds = info->st_mtim;
    seconds.tv_nsec = 0;
    return LocalTimeFromTimespec(seconds);
}

// Describes the name itself, so a link is reported as a link and not as its target. On failure
// errno holds the reason, which is why a path without a native form sets it by hand.
std::optional<NameInfo> InfoOfName(const Text& path) {
    const auto native = NativePath(path);
    if (!native) {
        errno = EINVAL;
        return std::nullopt;
    }
    struct stat info {};
    if (::lstat(native->c_str(), &info) != 0) return std::nullopt;
    return NameInfo{S_ISLNK(info.st_mode), S_ISREG(info.st_mode),
                    static_cast<std::uint64_t>(info.st_nlink)};
}

bool RemoveFile(const Text& path) {
    auto native = NativePath(path);
    return native && RemoveNativeFile(*native);
}

bool IsAbsoluteKitPath(const Text& path) {
    return !path.empty() && path[0] == '\\';
}

// Works on the text and the current folder alone, so the file need not exist and links are not
// resolved; "." and ".." are folded away. An empty path gives no result.
std::optional<std::string> AbsoluteNativePath(const std::string& path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error || path.empty()) return std::nullopt;
    return absolute.lexically_normal().string();
}

bool IsNativePathTooLong(const std::string& nativePath) {
    // PATH_MAX counts the terminating NUL.
    return nativePath.size() >= PATH_MAX;
}

bool RemoveNativeFile(const std::string& nativePath) {
    return ::unlink(nativePath.c_str()) == 0;
}

bool SyncPath(const Text& path) {
    auto native = NativePath(path);
    if (!native) return false;
    // O_NONBLOCK: a FIFO put at the name must not hold the open.
    const int fd = ::open(native->c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return false;
    // The open above also accepts a folder, so this can bring a folder's entries to disk as well
    // as a file's contents.
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

Text SystemTempFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string native = (tmp != nullptr && *tmp != '\0') ? tmp : "/tmp";
    Text kit = KitPathFromNative(native).value_or("\\tmp");
    // The result always ends in a backslash, so callers can append a file name directly.
    if (kit.empty() || kit.back() != '\\') kit += '\\';
    return kit;
}

std::optional<std::uint64_t> FreeSpaceBytes(const Text& path) {
    const auto native = NativePath(path);
    struct statvfs info {};
    if (!native || ::statvfs(native->c_str(), &info) != 0) return std::nullopt;
    // f_bavail leaves out the blocks reserved for root, and f_frsize is its unit: 1000 blocks of
    // 4096 bytes are 4096000. The cast comes first so that the product is computed in 64 bits.
    return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
}

}  // namespace teishutsu
