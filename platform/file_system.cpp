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

#include "platform/cp932.h"

namespace teishutsu {

std::optional<std::string> NativePath(const Text& kitPath) {
    // Separators are found on the CP932 bytes, before conversion, so that the
    // 0x5C trail byte of 表 or ソ stays part of its character.
    std::string native;
    std::size_t pieceStart = 0;
    auto appendPiece = [&](std::size_t end) -> bool {
        auto piece = Utf8FromCp932(std::string_view(kitPath).substr(pieceStart, end - pieceStart));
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
std::optional<std::uint32_t> DosAttribXattr(const std::string& native) {
    char value[64] = {};
    const ssize_t length = ::getxattr(native.c_str(), "user.DOSATTRIB", value, sizeof(value) - 1);
    if (length <= 2 || value[0] != '0' || (value[1] != 'x' && value[1] != 'X')) return std::nullopt;
    char* end = nullptr;
    const unsigned long word = std::strtoul(value + 2, &end, 16);
    if (end == value + 2) return std::nullopt;
    return static_cast<std::uint32_t>(word & 0xFFFFU);
}

std::uint32_t AttributesOf(const std::string& native, const std::string& name,
                           const struct stat& info) {
    std::uint32_t word = 0;
    if (S_ISDIR(info.st_mode)) {
        word |= attr::kDirectory;
    } else {
        word |= attr::kArchive;
    }
    if (!name.empty() && name[0] == '.') word |= attr::kHidden;
    if ((info.st_mode & S_IWUSR) == 0) word |= attr::kReadOnly;
    if (auto dos = DosAttribXattr(native)) {
        const std::uint32_t kept = word & (attr::kDirectory | attr::kReadOnly);
        word = kept | (*dos & ~(attr::kDirectory | attr::kReadOnly));
        if (!S_ISDIR(info.st_mode) && (*dos & attr::kArchive) == 0) word &= ~attr::kArchive;
        if (!name.empty() && name[0] == '.') word |= attr::kHidden;
    }
    return word;
}

std::string NameOf(const std::string& native) {
    const std::size_t slash = native.find_last_of('/');
    return slash == std::string::npos ? native : native.substr(slash + 1);
}

}  // namespace

std::vector<DirectoryEntry> ListDirectory(const Text& folder) {
    std::vector<DirectoryEntry> entries;
    auto native = NativePath(folder);
    if (!native) return entries;
    std::string base = native->empty() ? std::string(".") : *native;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(base.c_str()), ::closedir);
    if (!dir) return entries;
    if (base.back() != '/') base += '/';
    while (const dirent* item = ::readdir(dir.get())) {
        const std::string name = item->d_name;
        if (name == "." || name == "..") continue;
        const std::string full = base + name;
        struct stat linkInfo {};
        if (::lstat(full.c_str(), &linkInfo) != 0) continue;
        struct stat info = linkInfo;
        if (S_ISLNK(linkInfo.st_mode)) {
            // A dangling link is skipped; a link to a folder is never followed.
            if (::stat(full.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) continue;
        }
        if (!S_ISDIR(info.st_mode) && !S_ISREG(info.st_mode)) continue;
        DirectoryEntry entry;
        entry.nativeName = name;
        if (auto kitName = Cp932FromUtf8(name)) {
            entry.name = *kitName;
        } else {
            entry.hasKitName = false;
        }
        entry.attributes = AttributesOf(full, name, info);
        entry.sizeBytes = S_ISREG(info.st_mode) ? static_cast<std::uint64_t>(info.st_size) : 0;
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::optional<std::uint32_t> FileAttributes(const Text& path) {
    auto native = NativePath(path);
    if (!native) return std::nullopt;
    auto info = StatNative(*native);
    if (!info) return std::nullopt;
    return AttributesOf(*native, NameOf(*native), *info);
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
    auto info = StatKit(path);
    if (!info || !S_ISREG(info->st_mode)) return std::nullopt;
    return static_cast<std::uint64_t>(info->st_size);
}

DosDateTime DosTimeFromUnix(std::int64_t unixSeconds) {
    const auto seconds = static_cast<std::time_t>(unixSeconds);
    std::tm local{};
    ::localtime_r(&seconds, &local);
    // MS-DOS dates start in 1980; earlier times are clamped to its first day.
    if (local.tm_year < 80) return DosDateTime{static_cast<std::uint16_t>((1U << 5) | 1U), 0};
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
    auto info = StatKit(path);
    if (!info) return std::nullopt;
    // Whole seconds, as a file time is shown and compared.
    timespec seconds = info->st_mtim;
    seconds.tv_nsec = 0;
    return LocalTimeFromTimespec(seconds);
}

bool RenameNoReplace(const Text& from, const Text& to) {
    auto nativeFrom = NativePath(from);
    auto nativeTo = NativePath(to);
    if (!nativeFrom || !nativeTo) {
        errno = EINVAL;
        return false;
    }
    return ::renameat2(AT_FDCWD, nativeFrom->c_str(), AT_FDCWD, nativeTo->c_str(),
                       RENAME_NOREPLACE) == 0;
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
