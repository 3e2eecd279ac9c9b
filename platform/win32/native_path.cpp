#include "platform/win32/native_path.h"

#include <cerrno>
#include <cstdint>
#include <vector>

#include "platform/win32/wide_text.h"

namespace teishutsu::win32 {

std::optional<std::wstring> SystemPath(std::string_view nativePath) {
    auto wide = WideFromUtf8(nativePath.empty() ? std::string_view(".") : nativePath);
    if (!wide) {
        errno = EINVAL;
        return std::nullopt;
    }
    for (wchar_t& c : *wide) {
        if (c == L'/') c = L'\\';
    }
    if (wide->starts_with(L"\\\\?\\")) return wide;
    // The prefix turns off the system's own clean-up of "." and "..", of
    // "/" and of relative names: the full path is made first.
    std::vector<wchar_t> full(wide->size() + MAX_PATH + 1);
    for (;;) {
        const DWORD length =
            GetFullPathNameW(wide->c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (length == 0) {
            SetErrnoFromLastError();
            return std::nullopt;
        }
        if (length < full.size()) {
            full.resize(length);
            break;
        }
        full.resize(length + 1);
    }
    std::wstring absolute(full.begin(), full.end());
    if (absolute.starts_with(L"\\\\.\\")) return absolute;  // a device
    if (absolute.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + absolute.substr(2);
    return L"\\\\?\\" + absolute;
}

std::optional<std::string> NativeFromSystem(std::wstring_view systemPath) {
    std::wstring path(systemPath);
    if (path.starts_with(L"\\\\?\\UNC\\")) {
        path = L"\\\\" + path.substr(8);
    } else if (path.starts_with(L"\\\\?\\")) {
        path = path.substr(4);
    }
    auto native = Utf8FromWide(path);
    if (!native) return std::nullopt;
    for (char& c : *native) {
        if (c == '\\') c = '/';
    }
    return native;
}

std::wstring AllEntriesOf(const std::wstring& systemFolder) {
    // The long-path prefix takes the name as it stands: one separator only.
    return systemFolder.ends_with(L'\\') ? systemFolder + L"*" : systemFolder + L"\\*";
}

std::string_view NameOfNative(std::string_view nativePath) {
    const std::size_t slash = nativePath.find_last_of('/');
    return slash == std::string_view::npos ? nativePath : nativePath.substr(slash + 1);
}

int ErrnoFromWindowsError(DWORD error) {
    switch (error) {
        case ERROR_SUCCESS:
            return 0;
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME:
            return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_PRIVILEGE_NOT_HELD:
        case ERROR_CANNOT_MAKE:
            return EACCES;
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_BUSY:
        case ERROR_USER_MAPPED_FILE:
            return EBUSY;
        case ERROR_WRITE_PROTECT:
            return EROFS;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ENOSPC;
        case ERROR_FILENAME_EXCED_RANGE:
        case ERROR_BUFFER_OVERFLOW:
            return ENAMETOOLONG;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
        case ERROR_DIR_NOT_EMPTY:
            return EEXIST;
        case ERROR_DIRECTORY:
            return ENOTDIR;
        case ERROR_NOT_SAME_DEVICE:
            return EXDEV;
        case ERROR_NOT_READY:
        case ERROR_DEV_NOT_EXIST:
        case ERROR_NETNAME_DELETED:
        case ERROR_UNEXP_NET_ERR:
            return ENODEV;
        case ERROR_CRC:
        case ERROR_SEEK:
        case ERROR_SECTOR_NOT_FOUND:
        case ERROR_READ_FAULT:
        case ERROR_WRITE_FAULT:
        case ERROR_GEN_FAILURE:
        case ERROR_IO_DEVICE:
            return EIO;
        case ERROR_FILE_TOO_LARGE:
            return EFBIG;
        case ERROR_CANT_RESOLVE_FILENAME:
        case ERROR_CANT_ACCESS_FILE:
            return ELOOP;
        case ERROR_TOO_MANY_OPEN_FILES:
            return EMFILE;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
            return ENOMEM;
        case ERROR_NOT_SUPPORTED:
        case ERROR_INVALID_FUNCTION:
        case ERROR_CALL_NOT_IMPLEMENTED:
            return ENOTSUP;
        case ERROR_INVALID_NAME:
        case ERROR_INVALID_PARAMETER:
        case ERROR_BAD_PATHNAME:
        case ERROR_NEGATIVE_SEEK:
            return EINVAL;
        default:
            return EIO;
    }
}

void SetErrnoFromLastError() {
    errno = ErrnoFromWindowsError(GetLastError());
}

HANDLE OpenForQuestions(std::string_view nativePath, bool followLink) {
    const auto path = SystemPath(nativePath);
    if (!path) return INVALID_HANDLE_VALUE;
    DWORD flags = FILE_FLAG_BACKUP_SEMANTICS;
    if (!followLink) flags |= FILE_FLAG_OPEN_REPARSE_POINT;
    const HANDLE handle = CreateFileW(path->c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, flags, nullptr);
    if (handle == INVALID_HANDLE_VALUE) SetErrnoFromLastError();
    return handle;
}

UnixTime UnixTimeFromFileTime(const FILETIME& time) {
    // 100-nanosecond ticks since 1601; 1970 begins 11,644,473,600 seconds later.
    const std::int64_t ticks = static_cast<std::int64_t>(
        (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
    constexpr std::int64_t kTicksPerSecond = 10'000'000;
    constexpr std::int64_t kEpochSeconds = 11'644'473'600;
    return UnixTime{ticks / kTicksPerSecond - kEpochSeconds, (ticks % kTicksPerSecond) * 100};
}

}  // namespace teishutsu::win32
