#include "platform/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string_view>

#include "platform/cp932.h"
#include "platform/entry_xattr.h"

namespace teishutsu {

namespace {

// Kit path to native path by plain conversion. Separators are found on the
// CP932 bytes, before conversion, so that the 0x5C trail byte of 表 or ソ
// stays part of its character.
std::optional<std::string> ConvertKitPath(std::string_view kitPath) {
    std::string native;
    std::size_t pieceStart = 0;
    auto appendPiece = [&](std::size_t end) -> bool {
        auto piece = Utf8FromCp932(kitPath.substr(pieceStart, end - pieceStart));
        if (!piece) return false;
        native += *piece;
        return true;
    };
    for (std::size_t i = 0; i < kitPath.size(); i += CharacterWidthAt(kitPath, i)) {
        if (kitPath[i] == '\\') {
            if (!appendPiece(i)) return std::nullopt;
            native += '/';
            pieceStart = i + 1;
        }
    }
    if (!appendPiece(kitPath.size())) return std::nullopt;
    return native;
}

struct KitFolderMapping {
    Text kitFolder;            // ends in "\"
    std::string nativeFolder;  // ends in "/"
};

std::shared_mutex kitFoldersMutex;
std::vector<KitFolderMapping> kitFolders;

// The name's CP932 form with ASCII letters folded, which is how the kit's
// home file system tells two names apart; nothing without a form.
std::optional<Text> FoldedKitName(std::string_view nativeName) {
    auto kit = Cp932FromUtf8(nativeName);
    if (!kit) return std::nullopt;
    for (std::size_t i = 0; i < kit->size(); i += CharacterWidthAt(*kit, i)) {
        char& c = (*kit)[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return kit;
}

// The one entry of `nativeFolder` whose folded kit form is `foldedName`, or
// nothing when there is none or more than one.
std::optional<std::string> OnlyEntryNamed(const std::string& nativeFolder, const Text& foldedName) {
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(nativeFolder.c_str()), ::closedir);
    if (!dir) return std::nullopt;
    std::optional<std::string> found;
    while (const dirent* item = ::readdir(dir.get())) {
        const std::string_view name = item->d_name;
        if (name == "." || name == "..") continue;
        if (FoldedKitName(name) != foldedName) continue;
        if (found) return std::nullopt;
        found = std::string(name);
    }
    return found;
}

// `relative` (kit form, below `nativeFolder`) on the disk. A part that does
// not exist as converted is looked for among its folder's names; from the
// first part found neither way on, the path stays as converted (a file the
// kit is about to create keeps the kit's spelling).
std::optional<std::string> ResolveBelow(const std::string& nativeFolder,
                                        std::string_view relative) {
    auto converted = ConvertKitPath(relative);
    if (!converted) return std::nullopt;
    std::string whole = nativeFolder + *converted;
    struct stat info {};
    if (relative.empty() || ::lstat(whole.c_str(), &info) == 0) return whole;

    std::string resolved = nativeFolder;
    std::size_t start = 0;
    while (start <= converted->size()) {
        std::size_t end = converted->find('/', start);
        if (end == std::string::npos) end = converted->size();
        const std::string part = converted->substr(start, end - start);
        std::string next = resolved + part;
        if (!part.empty() && ::lstat(next.c_str(), &info) != 0) {
            const auto folded = FoldedKitName(part);
            const auto only =
                folded ? OnlyEntryNamed(resolved.empty() ? "." : resolved, *folded) : std::nullopt;
            if (!only) return resolved + converted->substr(start);
            next = resolved + *only;
        }
        resolved = next;
        if (end < converted->size()) resolved += '/';
        start = end + 1;
    }
    return resolved;
}

}  // namespace

void MapKitFolder(const Text& kitFolder, const std::string& nativeFolder) {
    KitFolderMapping mapping{kitFolder, nativeFolder};
    if (mapping.kitFolder.empty() ||
        !IsCharacterStart(mapping.kitFolder, mapping.kitFolder.size() - 1) ||
        mapping.kitFolder.back() != '\\') {
        mapping.kitFolder += '\\';
    }
    if (mapping.nativeFolder.empty() || mapping.nativeFolder.back() != '/')
        mapping.nativeFolder += '/';
    const std::unique_lock lock(kitFoldersMutex);
    std::erase_if(kitFolders, [&](const KitFolderMapping& known) {
        return known.kitFolder == mapping.kitFolder;
    });
    kitFolders.push_back(std::move(mapping));
}

std::optional<std::string> NativePath(const Text& kitPath) {
    const KitFolderMapping* best = nullptr;
    std::shared_lock lock(kitFoldersMutex);
    for (const KitFolderMapping& mapping : kitFolders) {
        const std::string_view folder(mapping.kitFolder);
        const std::string_view bare = folder.substr(0, folder.size() - 1);
        const bool inside = kitPath.starts_with(folder) || kitPath == bare;
        if (inside && (best == nullptr || best->kitFolder.size() < folder.size())) best = &mapping;
    }
    if (best == nullptr) {
        lock.unlock();
        return ConvertKitPath(kitPath);
    }
    const KitFolderMapping mapping = *best;
    lock.unlock();
    if (kitPath.size() < mapping.kitFolder.size()) {
        // The folder named without its trailing separator.
        const std::string& native = mapping.nativeFolder;
        return native.size() > 1 ? native.substr(0, native.size() - 1) : native;
    }
    return ResolveBelow(mapping.nativeFolder,
                        std::string_view(kitPath).substr(mapping.kitFolder.size()));
}

std::optional<Text> KitPathFromNative(const std::string& nativePath) {
    Text kit;
    std::size_t pieceStart = 0;
    for (std::size_t i = 0; i <= nativePath.size(); ++i) {
        if (i == nativePath.size() || nativePath[i] == '/') {
            auto piece =
                Cp932FromUtf8(std::string_view(nativePath).substr(pieceStart, i - pieceStart));
            if (!piece) return std::nullopt;
            kit += *piece;
            if (i < nativePath.size()) kit += '\\';
            pieceStart = i + 1;
        }
    }
    return kit;
}

namespace {

std::optional<struct stat> StatNative(const std::string& native) {
    struct stat info {};
    if (::stat(native.c_str(), &info) != 0) return std::nullopt;
    return info;
}

std::optional<struct stat> StatKit(const Text& path) {
    auto native = NativePath(path);
    if (!native) return std::nullopt;
    return StatNative(*native);
}

// Samba stores the DOS attribute word as "0x<hex>" text in user.DOSATTRIB.
// `read` is getxattr on a name or fgetxattr on a descriptor.
template <typename ReadAttribute>
std::optional<std::uint32_t> DosAttribXattr(ReadAttribute read) {
    char value[64] = {};
    const ssize_t length = read("user.DOSATTRIB", value, sizeof(value) - 1);
    if (length <= 2 || value[0] != '0' || (value[1] != 'x' && value[1] != 'X')) return std::nullopt;
    char* end = nullptr;
    const unsigned long word = std::strtoul(value + 2, &end, 16);
    if (end == value + 2) return std::nullopt;
    return static_cast<std::uint32_t>(word & 0xFFFFU);
}

// Reads an extended attribute of the file at `native` (links followed).
auto ByName(const std::string& native) {
    return [&native](const char* key, char* value, std::size_t capacity) {
        return ::getxattr(native.c_str(), key, value, capacity);
    };
}

// Reads an extended attribute of the entry `name` of the open folder
// `folderFd` (links followed), whose path is `base` + `name`: by its name in
// the folder where the system can, else by the whole path.
auto InFolder(int folderFd, const std::string& base, const std::string& name, bool isLink) {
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
        const std::uint32_t kept = word & (attr::kDirectory | attr::kReadOnly);
        word = kept | (*dos & ~(attr::kDirectory | attr::kReadOnly));
        if (!S_ISDIR(info.st_mode) && (*dos & attr::kArchive) == 0) word &= ~attr::kArchive;
        if (IsHiddenName(name)) word |= attr::kHidden;
    }
    return word;
}

std::string NameOf(const std::string& native) {
    const std::size_t slash = native.find_last_of('/');
    return slash == std::string::npos ? native : native.substr(slash + 1);
}

}  // namespace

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
            entry.hasKitName = false;
        }
        // Relative to the folder's descriptor, so that an entry of a folder
        // whose path is longer than the system takes can still be examined.
        struct stat info {};
        if (::fstatat(folderFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            entry.kind = EntryKind::kUnknown;
            entry.systemError = errno;
            listing.entries.push_back(std::move(entry));
            continue;
        }
        if (S_ISLNK(info.st_mode)) {
            entry.isLink = true;
            if (::fstatat(folderFd, name.c_str(), &info, 0) != 0) {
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

std::vector<DirectoryEntry> ListDirectory(const Text& folder) {
    std::vector<DirectoryEntry> entries;
    auto native = NativePath(folder);
    if (!native) return entries;
    for (DirectoryEntry& entry : ReadDirectory(*native).entries) {
        const bool kept =
            entry.kind == EntryKind::kFile || (entry.kind == EntryKind::kFolder && !entry.isLink);
        if (kept) entries.push_back(std::move(entry));
    }
    return entries;
}

std::optional<std::uint32_t> FileAttributes(const Text& path) {
    auto native = NativePath(path);
    if (!native) return std::nullopt;
    return NativeFileAttributes(*native);
}

std::optional<std::uint32_t> NativeFileAttributes(const std::string& nativePath) {
    auto info = StatNative(nativePath);
    if (!info) return std::nullopt;
    return AttributesOf(ByName(nativePath), NameOf(nativePath), *info);
}

std::optional<std::uint32_t> OpenFileAttributes(int descriptor, const std::string& nativePath) {
    struct stat info {};
    if (::fstat(descriptor, &info) != 0) return std::nullopt;
    const auto read = [descriptor](const char* key, char* value, std::size_t capacity) {
        return ::fgetxattr(descriptor, key, value, capacity);
    };
    return AttributesOf(read, NameOf(nativePath), info);
}

bool SetFileAttributes(const Text& path, std::uint32_t attributes) {
    auto native = NativePath(path);
    if (!native) return false;
    auto info = StatNative(*native);
    if (!info) return false;
    mode_t mode = info->st_mode & 07777;
    if ((attributes & attr::kReadOnly) != 0) {
        mode &= static_cast<mode_t>(~(S_IWUSR | S_IWGRP | S_IWOTH));
    } else {
        mode |= S_IWUSR;
    }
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

std::optional<std::uint64_t> FileSizeBytes(const Text& path) {
    auto native = NativePath(path);
    if (!native) return std::nullopt;
    return NativeFileSizeBytes(*native);
}

std::optional<std::uint64_t> NativeFileSizeBytes(const std::string& nativePath) {
    auto info = StatNative(nativePath);
    if (!info || !S_ISREG(info->st_mode)) return std::nullopt;
    return static_cast<std::uint64_t>(info->st_size);
}

DosDateTime DosTimeFromUnix(std::int64_t unixSeconds) {
    const auto seconds = static_cast<std::time_t>(unixSeconds);
    std::tm local{};
    ::localtime_r(&seconds, &local);
    // The seven year bits hold 1980 to 2107; a time outside is clamped to
    // the nearest end rather than wrapped into another century.
    if (local.tm_year < 80) return DosDateTime{static_cast<std::uint16_t>((1U << 5) | 1U), 0};
    if (local.tm_year > 207) {
        return DosDateTime{static_cast<std::uint16_t>((127U << 9) | (12U << 5) | 31U),
                           static_cast<std::uint16_t>((23U << 11) | (59U << 5) | 29U)};
    }
    DosDateTime dos;
    dos.date = static_cast<std::uint16_t>(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) |
                                          local.tm_mday);
    dos.time = static_cast<std::uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) |
                                          (local.tm_sec / 2));
    return dos;
}

std::optional<DosDateTime> LastWriteDosTime(const Text& path) {
    auto info = StatKit(path);
    if (!info) return std::nullopt;
    return DosTimeFromUnix(static_cast<std::int64_t>(info->st_mtim.tv_sec));
}

std::optional<LocalTime> LastWriteLocalTime(const Text& path) {
    auto native = NativePath(path);
    if (!native) return std::nullopt;
    return NativeLastWriteLocalTime(*native);
}

std::optional<std::string> RealNativePath(const std::string& nativePath) {
    std::unique_ptr<char, void (*)(void*)> real(::realpath(nativePath.c_str(), nullptr), std::free);
    if (!real) return std::nullopt;
    return std::string(real.get());
}

bool IsNativePathWithin(const std::string& nativePath, const std::string& nativeFolder) {
    const auto path = RealNativePath(nativePath);
    auto folder = RealNativePath(nativeFolder);
    if (!path || !folder) return false;
    if (*path == *folder) return true;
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
    return native && ::unlink(native->c_str()) == 0;
}

bool SyncPath(const Text& path) {
    auto native = NativePath(path);
    if (!native) return false;
    // O_NONBLOCK: a FIFO put at the name must not hold the open.
    const int fd = ::open(native->c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

Text SystemTempFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string native = (tmp != nullptr && *tmp != '\0') ? tmp : "/tmp";
    Text kit = KitPathFromNative(native).value_or("\\tmp");
    if (kit.empty() || kit.back() != '\\') kit += '\\';
    return kit;
}

std::optional<std::uint64_t> FreeSpaceBytes(const Text& path) {
    const auto native = NativePath(path);
    struct statvfs info {};
    if (!native || ::statvfs(native->c_str(), &info) != 0) return std::nullopt;
    return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
}

}  // namespace teishutsu
