#include "platform/file_system.h"

#include <io.h>
#include <windows.h>

#include <cerrno>
#include <vector>

#include "platform/cp932.h"
#include "platform/win32/native_path.h"
#include "platform/win32/wide_text.h"

namespace teishutsu {
namespace {

// The bits of the attribute word archive entries and listings carry.
constexpr DWORD kCarriedAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                     FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DIRECTORY |
                                     FILE_ATTRIBUTE_ARCHIVE;

// What a name leads to, every link followed: a reparse point's own data
// describe the link, not its target.
std::optional<BY_HANDLE_FILE_INFORMATION> TargetInfo(const std::string& native) {
    const win32::ScopedHandle file(win32::OpenForQuestions(native, true));
    if (!file.IsValid()) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileInformationByHandle(file.get(), &info) == 0) {
        win32::SetErrnoFromLastError();
        return std::nullopt;
    }
    return info;
}

std::optional<BY_HANDLE_FILE_INFORMATION> KitTargetInfo(const Text& path) {
    const auto native = NativePath(path);
    if (!native) return std::nullopt;
    return TargetInfo(*native);
}

bool IsFolder(DWORD attributes) {
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::uint64_t SizeOf(DWORD high, DWORD low) {
    return (static_cast<std::uint64_t>(high) << 32) | low;
}

std::uint64_t IndexOf(const BY_HANDLE_FILE_INFORMATION& info) {
    return SizeOf(info.nFileIndexHigh, info.nFileIndexLow);
}

std::optional<LocalTime> LocalTimeOf(const FILETIME& written) {
    FILETIME local{};
    SYSTEMTIME parts{};
    if (FileTimeToLocalFileTime(&written, &local) == 0 ||
        FileTimeToSystemTime(&local, &parts) == 0) {
        return std::nullopt;
    }
    return LocalTime{parts.wYear,   parts.wMonth,  parts.wDay, parts.wHour,
                     parts.wMinute, parts.wSecond, 0};
}

DosDateTime DosTimeOf(const FILETIME& written) {
    FILETIME local{};
    SYSTEMTIME parts{};
    if (FileTimeToLocalFileTime(&written, &local) == 0 ||
        FileTimeToSystemTime(&local, &parts) == 0 || parts.wYear < 1980) {
        return DosDateTime{static_cast<std::uint16_t>((1U << 5) | 1U), 0};
    }
    WORD date = 0;
    WORD time = 0;
    if (parts.wYear > 2107 || FileTimeToDosDateTime(&local, &date, &time) == 0) {
        return DosDateTime{static_cast<std::uint16_t>((127U << 9) | (12U << 5) | 31U),
                           static_cast<std::uint16_t>((23U << 11) | (59U << 5) | 29U)};
    }
    return DosDateTime{date, time};
}

FILETIME FileTimeOfUnix(std::int64_t unixSeconds) {
    constexpr std::int64_t kTicksPerSecond = 10'000'000;
    constexpr std::int64_t kEpochSeconds = 11'644'473'600;
    const std::int64_t seconds = std::max<std::int64_t>(unixSeconds, -kEpochSeconds);
    const auto ticks = static_cast<std::uint64_t>((seconds + kEpochSeconds) * kTicksPerSecond);
    FILETIME time{};
    time.dwLowDateTime = static_cast<DWORD>(ticks & 0xFFFFFFFFU);
    time.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    return time;
}

}  // namespace

DirectoryListing ReadDirectory(const std::string& nativeFolder) {
    DirectoryListing listing;
    const std::string folder = nativeFolder.empty() ? std::string(".") : nativeFolder;
    const auto systemFolder = win32::SystemPath(folder);
    if (!systemFolder) {
        listing.systemError = errno;
        return listing;
    }
    std::string base = folder;
    if (base.back() != '/') base += '/';
    WIN32_FIND_DATAW found{};
    const HANDLE search =
        FindFirstFileExW(win32::AllEntriesOf(*systemFolder).c_str(), FindExInfoBasic, &found,
                         FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE) {
        // An empty drive root has not even "." to give.
        if (GetLastError() != ERROR_FILE_NOT_FOUND) win32::SetErrnoFromLastError();
        listing.systemError = GetLastError() == ERROR_FILE_NOT_FOUND ? 0 : errno;
        return listing;
    }
    for (;;) {
        const std::wstring_view wideName = found.cFileName;
        if (wideName != L"." && wideName != L"..") {
            DirectoryEntry entry;
            auto name = win32::NativeFromSystem(wideName);
            entry.nativeName = name.value_or(std::string());
            if (auto kitName = name ? Cp932FromUtf8(*name) : std::nullopt) {
                entry.name = *kitName;
            } else {
                entry.hasKitName = false;
            }
            const DWORD attributes = found.dwFileAttributes;
            entry.attributes = attributes & kCarriedAttributes;
            entry.isLink = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
            entry.kind = IsFolder(attributes) ? EntryKind::kFolder : EntryKind::kFile;
            entry.sizeBytes =
                IsFolder(attributes) ? 0 : SizeOf(found.nFileSizeHigh, found.nFileSizeLow);
            // A folder's identity finds loops, a link's where it leads: only
            // those are opened, never the many plain files.
            if (entry.isLink || IsFolder(attributes)) {
                if (const auto target = name ? TargetInfo(base + *name) : std::nullopt) {
                    entry.kind =
                        IsFolder(target->dwFileAttributes) ? EntryKind::kFolder : EntryKind::kFile;
                    entry.device = target->dwVolumeSerialNumber;
                    entry.inode = IndexOf(*target);
                    if (entry.kind == EntryKind::kFile) {
                        entry.sizeBytes = SizeOf(target->nFileSizeHigh, target->nFileSizeLow);
                    }
                } else if (entry.isLink) {
                    entry.kind = errno == ENOENT ? EntryKind::kDanglingLink : EntryKind::kUnknown;
                    entry.systemError = errno;
                }
            }
            if (!name) {
                entry.kind = EntryKind::kUnknown;
                entry.systemError = EILSEQ;
            }
            listing.entries.push_back(std::move(entry));
        }
        if (FindNextFileW(search, &found) == 0) {
            if (GetLastError() != ERROR_NO_MORE_FILES) {
                win32::SetErrnoFromLastError();
                listing.systemError = errno;
            }
            break;
        }
    }
    FindClose(search);
    return listing;
}

std::optional<std::uint32_t> NativeFileAttributes(const std::string& nativePath) {
    const auto info = TargetInfo(nativePath);
    if (!info) return std::nullopt;
    return info->dwFileAttributes & kCarriedAttributes;
}

std::optional<std::uint32_t> OpenFileAttributes(int descriptor, const std::string&) {
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
    BY_HANDLE_FILE_INFORMATION info{};
    if (handle == INVALID_HANDLE_VALUE || GetFileInformationByHandle(handle, &info) == 0) {
        return std::nullopt;
    }
    return info.dwFileAttributes & kCarriedAttributes;
}

bool SetFileAttributeWord(const Text& path, std::uint32_t attributes) {
    const auto native = NativePath(path);
    if (!native) return false;
    const auto systemPath = win32::SystemPath(*native);
    if (!systemPath) return false;
    const DWORD now = GetFileAttributesW(systemPath->c_str());
    if (now == INVALID_FILE_ATTRIBUTES) {
        win32::SetErrnoFromLastError();
        return false;
    }
    // Only the read-only bit, as on POSIX: the others are the system's.
    const DWORD wanted = (attributes & attr::kReadOnly) != 0
                             ? now | FILE_ATTRIBUTE_READONLY
                             : now & ~DWORD{FILE_ATTRIBUTE_READONLY};
    if (wanted == now) return true;
    if (SetFileAttributesW(systemPath->c_str(), wanted) == 0) {
        win32::SetErrnoFromLastError();
        return false;
    }
    return true;
}

bool FileExists(const Text& path) {
    const auto info = KitTargetInfo(path);
    return info && !IsFolder(info->dwFileAttributes);
}

bool DirectoryExists(const Text& path) {
    const auto info = KitTargetInfo(path);
    return info && IsFolder(info->dwFileAttributes);
}

std::optional<std::uint64_t> NativeFileSizeBytes(const std::string& nativePath) {
    const auto info = TargetInfo(nativePath);
    if (!info || IsFolder(info->dwFileAttributes)) return std::nullopt;
    return SizeOf(info->nFileSizeHigh, info->nFileSizeLow);
}

DosDateTime DosTimeFromUnix(std::int64_t unixSeconds) {
    return DosTimeOf(FileTimeOfUnix(unixSeconds));
}

std::optional<DosDateTime> LastWriteDosTime(const Text& path) {
    const auto info = KitTargetInfo(path);
    if (!info) return std::nullopt;
    return DosTimeOf(info->ftLastWriteTime);
}

std::optional<LocalTime> NativeLastWriteLocalTime(const std::string& nativePath) {
    const auto info = TargetInfo(nativePath);
    if (!info) return std::nullopt;
    return LocalTimeOf(info->ftLastWriteTime);
}

std::optional<std::string> RealNativePath(const std::string& nativePath) {
    const win32::ScopedHandle file(win32::OpenForQuestions(nativePath, true));
    if (!file.IsValid()) return std::nullopt;
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = GetFinalPathNameByHandleW(
            file.get(), buffer.data(), static_cast<DWORD>(buffer.size()), FILE_NAME_NORMALIZED);
        if (length == 0) {
            win32::SetErrnoFromLastError();
            return std::nullopt;
        }
        if (length < buffer.size()) return win32::NativeFromSystem({buffer.data(), length});
        buffer.resize(length + 1);
    }
}

bool IsNativePathWithin(const std::string& nativePath, const std::string& nativeFolder) {
    const auto path = RealNativePath(nativePath);
    auto folder = RealNativePath(nativeFolder);
    if (!path || !folder) return false;
    if (*path == *folder) return true;
    if (folder->back() != '/') *folder += '/';
    return path->starts_with(*folder);
}

std::optional<NameInfo> InfoOfName(const Text& path) {
    const auto native = NativePath(path);
    if (!native) {
        errno = EINVAL;
        return std::nullopt;
    }
    const win32::ScopedHandle file(win32::OpenForQuestions(*native, false));
    if (!file.IsValid()) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileInformationByHandle(file.get(), &info) == 0) {
        win32::SetErrnoFromLastError();
        return std::nullopt;
    }
    const bool link = (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    return NameInfo{link, !link && !IsFolder(info.dwFileAttributes), info.nNumberOfLinks};
}

bool RemoveFile(const Text& path) {
    const auto native = NativePath(path);
    return native && RemoveNativeFile(*native);
}

bool IsAbsoluteKitPath(const Text& path) {
    if (!path.empty() && path[0] == '\\') return true;
    const bool driveLetter = path.size() >= 3 && ((path[0] >= 'A' && path[0] <= 'Z') ||
                                                  (path[0] >= 'a' && path[0] <= 'z'));
    return driveLetter && path[1] == ':' && path[2] == '\\';
}

// The system's full path, never std::filesystem's narrow one, which would
// read the text in the ANSI code page.
std::optional<std::string> AbsoluteNativePath(const std::string& path) {
    if (path.empty()) return std::nullopt;
    const auto systemPath = win32::SystemPath(NativePathFromSystem(path));
    if (!systemPath) return std::nullopt;
    return win32::NativeFromSystem(*systemPath);
}

bool IsNativePathTooLong(const std::string& nativePath) {
    // The long-path form's limit, its terminating NUL counted.
    constexpr std::size_t kMaxSystemPath = 32767;
    const auto systemPath = win32::SystemPath(nativePath);
    return !systemPath || systemPath->size() >= kMaxSystemPath;
}

bool RemoveNativeFile(const std::string& nativePath) {
    const auto systemPath = win32::SystemPath(nativePath);
    if (!systemPath) return false;
    if (DeleteFileW(systemPath->c_str()) == 0) {
        win32::SetErrnoFromLastError();
        return false;
    }
    return true;
}

bool SyncPath(const Text& path) {
    const auto native = NativePath(path);
    if (!native) return false;
    const auto systemPath = win32::SystemPath(*native);
    if (!systemPath) return false;
    const win32::ScopedHandle file(CreateFileW(
        systemPath->c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file.IsValid()) {
        // Windows flushes a folder's entries with the volume; a folder that
        // refuses the write open has nothing of its own to flush.
        const DWORD attributes = GetFileAttributesW(systemPath->c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && IsFolder(attributes)) return true;
        win32::SetErrnoFromLastError();
        return false;
    }
    if (FlushFileBuffers(file.get()) == 0) {
        const DWORD attributes = GetFileAttributesW(systemPath->c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && IsFolder(attributes)) return true;
        win32::SetErrnoFromLastError();
        return false;
    }
    return true;
}

Text SystemTempFolder() {
    wchar_t buffer[MAX_PATH + 2] = {};
    const DWORD length = GetTempPathW(MAX_PATH + 2, buffer);
    std::optional<std::string> native;
    if (length > 0 && length <= MAX_PATH + 1) native = win32::NativeFromSystem({buffer, length});
    Text kit = native ? KitPathFromNative(*native).value_or("C:\\Windows\\Temp")
                      : Text("C:\\Windows\\Temp");
    if (kit.empty() || kit.back() != '\\' || !IsCharacterStart(kit, kit.size() - 1)) kit += '\\';
    return kit;
}

std::optional<std::uint64_t> FreeSpaceBytes(const Text& path) {
    const auto native = NativePath(path);
    if (!native) return std::nullopt;
    const auto systemPath = win32::SystemPath(*native);
    if (!systemPath) return std::nullopt;
    // The space this user may write, quotas counted, as statvfs's f_bavail.
    ULARGE_INTEGER available{};
    if (GetDiskFreeSpaceExW(systemPath->c_str(), &available, nullptr, nullptr) == 0) {
        win32::SetErrnoFromLastError();
        return std::nullopt;
    }
    return available.QuadPart;
}

}  // namespace teishutsu
