#include "platform/file_lock.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <thread>
#include <utility>

#include "platform/file_system.h"
#include "platform/win32/native_path.h"

namespace teishutsu {
namespace {

// Short enough that a waiting build starts soon after the first one ends.
constexpr std::chrono::milliseconds kRetryPause{50};

// Every sharing allowed, the file deletable: the lock is the byte range,
// never the open. A link at the name is opened itself and refused.
HANDLE OpenLockFile(const std::wstring& path) {
    constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    constexpr DWORD kFlags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT;
    HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr,
                                OPEN_ALWAYS, kFlags, nullptr);
    if (handle == INVALID_HANDLE_VALUE &&
        (GetLastError() == ERROR_ACCESS_DENIED || GetLastError() == ERROR_WRITE_PROTECT)) {
        // A lock file another user made, or a kit on a read-only medium:
        // reading is all a lock needs.
        const DWORD refused = GetLastError();
        handle = CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, kFlags,
                             nullptr);
        if (handle == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_NOT_FOUND) {
            SetLastError(refused);
        }
    }
    if (handle == INVALID_HANDLE_VALUE) win32::SetErrnoFromLastError();
    return handle;
}

}  // namespace

FileLock FileLock::Acquire(const Text& path, std::chrono::milliseconds wait) {
    const auto native = NativePath(path);
    if (!native) return {State::kUnavailable, -1, EINVAL};
    const auto systemPath = win32::SystemPath(*native);
    if (!systemPath) return {State::kUnavailable, -1, EINVAL};
    const auto deadline = std::chrono::steady_clock::now() + wait;
    const HANDLE handle = OpenLockFile(*systemPath);
    if (handle == INVALID_HANDLE_VALUE) return {State::kUnavailable, -1, errno};
    BY_HANDLE_FILE_INFORMATION status{};
    if (GetFileInformationByHandle(handle, &status) == 0 || GetFileType(handle) != FILE_TYPE_DISK ||
        (status.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) !=
            0) {
        const bool link = (status.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        CloseHandle(handle);
        return {State::kUnavailable, -1, link ? ELOOP : EINVAL};
    }
    // Fail-immediately and a pause between tries, so that the wait is this
    // call's own; the system ends the lock with its holder, however it ends.
    for (;;) {
        OVERLAPPED whole{};
        if (LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD,
                       MAXDWORD, &whole) != 0) {
            break;
        }
        if (GetLastError() != ERROR_LOCK_VIOLATION && GetLastError() != ERROR_IO_PENDING) {
            win32::SetErrnoFromLastError();
            const int error = errno;
            CloseHandle(handle);
            return {State::kUnavailable, -1, error};
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            CloseHandle(handle);
            return {State::kHeldElsewhere, -1, EWOULDBLOCK};
        }
        std::this_thread::sleep_for(kRetryPause);
    }
    const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY);
    if (descriptor < 0) {
        CloseHandle(handle);
        return {State::kUnavailable, -1, EMFILE};
    }
    return {State::kAcquired, descriptor, 0};
}

FileLock::FileLock(FileLock&& other) noexcept
    : state_(other.state_),
      descriptor_(std::exchange(other.descriptor_, -1)),
      error_(other.error_) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
        if (descriptor_ >= 0) _close(descriptor_);
        state_ = other.state_;
        descriptor_ = std::exchange(other.descriptor_, -1);
        error_ = other.error_;
    }
    return *this;
}

FileLock::~FileLock() {
    // Closing the last handle of the file releases its locks.
    if (descriptor_ >= 0) _close(descriptor_);
}

}  // namespace teishutsu
