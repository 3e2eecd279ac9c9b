#include "platform/descriptor_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace teishutsu::descriptor_io {
namespace {

// Whether a call that failed with errno is to be made again: an interrupted
// one always, one that would have had to wait once the descriptor waits.
// A descriptor that already waits and still answers EAGAIN fails with it.
bool Retry(int descriptor) {
    if (errno == EINTR) return true;
    if (errno != EAGAIN) return false;
    const int flags = ::fcntl(descriptor, F_GETFL);
    if (flags < 0 || (flags & O_NONBLOCK) == 0) {
        errno = EAGAIN;
        return false;
    }
    return ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

bool OffsetFits(std::uint64_t offset) {
    if (offset <= static_cast<std::uint64_t>(LLONG_MAX)) return true;
    errno = EOVERFLOW;
    return false;
}

// All `sizeBytes` bytes at `offset` moved by `transfer` (pread or pwrite),
// or false. A call that moves nothing found the end of the file: a file
// shorter than its records claim (EIO), never a reason to ask forever.
template <typename Byte, typename Transfer>
bool AllAt(int descriptor, std::uint64_t offset, Byte* bytes, std::size_t sizeBytes,
           Transfer transfer) {
    while (sizeBytes > 0) {
        if (!OffsetFits(offset)) return false;
        const ssize_t count = transfer(descriptor, bytes, sizeBytes, static_cast<off_t>(offset));
        if (count < 0) {
            if (Retry(descriptor)) continue;
            return false;
        }
        if (count == 0) {
            errno = EIO;
            return false;
        }
        bytes += count;
        offset += static_cast<std::uint64_t>(count);
        sizeBytes -= static_cast<std::size_t>(count);
    }
    return true;
}

}  // namespace

std::optional<std::size_t> Read(int descriptor, void* buffer, std::size_t capacityBytes) {
    for (;;) {
        const ssize_t count = ::read(descriptor, buffer, capacityBytes);
        if (count >= 0) return static_cast<std::size_t>(count);
        if (!Retry(descriptor)) return std::nullopt;
    }
}

bool ReadExactAt(int descriptor, std::uint64_t offset, void* buffer, std::size_t sizeBytes) {
    return AllAt(descriptor, offset, static_cast<unsigned char*>(buffer), sizeBytes, ::pread);
}

bool WriteAll(int descriptor, const void* data, std::size_t sizeBytes) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (sizeBytes > 0) {
        const ssize_t count = ::write(descriptor, bytes, sizeBytes);
        if (count < 0) {
            if (Retry(descriptor)) continue;
            return false;
        }
        // A write that takes nothing and names no reason would be asked
        // again for ever; the data did not arrive, which is an I/O error.
        if (count == 0) {
            errno = EIO;
            return false;
        }
        bytes += count;
        sizeBytes -= static_cast<std::size_t>(count);
    }
    return true;
}

bool WriteAllAt(int descriptor, std::uint64_t offset, const void* data, std::size_t sizeBytes) {
    return AllAt(descriptor, offset, static_cast<const unsigned char*>(data), sizeBytes, ::pwrite);
}

}  // namespace teishutsu::descriptor_io
