/*
 * Reads and writes through the Win32 handle under a C run-time descriptor, so the run-time's own
 * text translation takes no part. Read and WriteAll work at the handle's current position, while
 * the At forms carry their offset in an OVERLAPPED. Read makes a single call and may return less
 * than was asked; the others loop until everything is moved or a call fails. Failures leave their
 * reason in errno.
 */
#include "platform/descriptor_io.h"

#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>

#include "platform/win32/native_path.h"

namespace teishutsu::descriptor_io {
namespace {

// The descriptors of this build are the C run-time's wrappers of a Win32
// handle; every read and write goes to the handle itself.
HANDLE HandleOf(int descriptor) {
    return reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
}

// One call moves at most this much: ReadFile and WriteFile count in DWORD.
constexpr std::size_t kMostBytes = std::size_t{1} << 30;

// Splits the offset into the two 32-bit halves the system takes: 4,294,967,301 (4 GiB + 5) gives
// OffsetHigh 1 and Offset 5.
OVERLAPPED At(std::uint64_t offset) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFU);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return at;
}

}  // namespace

std::optional<std::size_t> Read(int descriptor, void* buffer, std::size_t capacityBytes) {
    DWORD done = 0;
    // A request above 1 GiB is cut down, so a short count does not mean the end of the file; only
    // 0 for a nonzero request does.
    const auto asked = static_cast<DWORD>(std::min(capacityBytes, kMostBytes));
    if (ReadFile(HandleOf(descriptor), buffer, asked, &done, nullptr) == 0) {
        // A pipe whose writing end has closed reports a broken pipe, which for a reader is simply
        // the end of the data.
        if (GetLastError() == ERROR_BROKEN_PIPE || GetLastError() == ERROR_HANDLE_EOF) return 0;
        win32::SetErrnoFromLastError();
        return std::nullopt;
    }
    return done;
}

bool ReadExactAt(int descriptor, std::uint64_t offset, void* buffer, std::size_t sizeBytes) {
    auto* bytes = static_cast<unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < sizeBytes) {
        OVERLAPPED at = At(offset + done);
        DWORD count = 0;
        const auto asked = static_cast<DWORD>(std::min(sizeBytes - done, kMostBytes));
        if (ReadFile(HandleOf(descriptor), bytes + done, asked, &count, &at) == 0) {
            // With an OVERLAPPED, a read that starts at the end fails with this error instead of
            // succeeding with no bytes. Here the caller asked for an exact size, so an early end
            // counts as an I/O error.
            if (GetLastError() == ERROR_HANDLE_EOF) {
                errno = EIO;
            } else {
                win32::SetErrnoFromLastError();
            }
            return false;
        }
        if (count == 0) {
            errno = EIO;
            return false;
        }
        done += count;
    }
    return true;
}

bool WriteAll(int descriptor, const void* data, std::size_t sizeBytes) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::size_t done = 0;
    while (done < sizeBytes) {
        DWORD count = 0;
        // For example, 2.5 GiB goes out as 1 GiB, 1 GiB and 0.5 GiB, provided each call takes all
        // it is offered.
        const auto asked = static_cast<DWORD>(std::min(sizeBytes - done, kMostBytes));
        if (WriteFile(HandleOf(descriptor), bytes + done, asked, &count, nullptr) == 0) {
            win32::SetErrnoFromLastError();
            return false;
        }
        // A successful call that moved nothing would otherwise repeat this loop forever.
        if (count == 0) {
            errno = EIO;
            return false;
        }
        done += count;
    }
    return true;
}

bool WriteAllAt(int descriptor, std::uint64_t offset, const void* data, std::size_t sizeBytes) {
    const HANDLE handle = HandleOf(descriptor);
    // A positioned write moves the handle's position too: it is put back.
    LARGE_INTEGER position{};
    // Moving by zero from the current place changes nothing and returns the position to restore.
    if (SetFilePointerEx(handle, LARGE_INTEGER{}, &position, FILE_CURRENT) == 0) {
        win32::SetErrnoFromLastError();
        return false;
    }
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::size_t done = 0;
    bool ok = true;
    while (ok && done < sizeBytes) {
        OVERLAPPED at = At(offset + done);
        DWORD count = 0;
        const auto asked = static_cast<DWORD>(std::min(sizeBytes - done, kMostBytes));
        if (WriteFile(handle, bytes + done, asked, &count, &at) == 0) {
            win32::SetErrnoFromLastError();
            ok = false;
        } else if (count == 0) {
            errno = EIO;
            ok = false;
        }
        done += count;
    }
    // The position is restored after a failed write too. If both fail, errno keeps the write's
    // reason; a failed restore is reported only when the writing itself succeeded.
    const int kept = errno;
    if (SetFilePointerEx(handle, position, nullptr, FILE_BEGIN) == 0 && ok) {
        win32::SetErrnoFromLastError();
        return false;
    }
    errno = kept;
    return ok;
}

}  // namespace teishutsu::descriptor_io
