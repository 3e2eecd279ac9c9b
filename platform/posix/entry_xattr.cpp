#include "platform/entry_xattr.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>

namespace teishutsu {
namespace {

// getxattrat(2), Linux 6.13; the C library names neither it nor its
// argument block yet. New system calls share one number on every
// architecture.
#ifdef SYS_getxattrat
constexpr long kGetXattrAt = SYS_getxattrat;
#else
constexpr long kGetXattrAt = 464;
#endif

struct XattrArguments {
    alignas(8) std::uint64_t value;  // the buffer's address
    std::uint32_t size;
    std::uint32_t flags;  // for setting only; 0 here
};

// Once refused, the call is not tried again: every later entry would pay
// for a refusal before asking by the path.
std::atomic<bool> refused{false};

}  // namespace

// `value` is written by the kernel, through its address in the arguments.
// NOLINTBEGIN(readability-non-const-parameter)
ssize_t ReadEntryXattr(int folderDescriptor, const char* name, bool followLink, const char* key,
                       char* value, std::size_t capacity) {
    if (!refused.load(std::memory_order_relaxed)) {
        XattrArguments arguments{reinterpret_cast<std::uintptr_t>(value),
                                 static_cast<std::uint32_t>(capacity), 0};
        const unsigned atFlags = followLink ? 0U : static_cast<unsigned>(AT_SYMLINK_NOFOLLOW);
        const long length = ::syscall(kGetXattrAt, folderDescriptor, name, atFlags, key, &arguments,
                                      sizeof arguments);
        if (length >= 0) return static_cast<ssize_t>(length);
        // A sandbox may refuse a call it does not know with EPERM, which
        // reading an attribute hardly ever gives otherwise; should it, the
        // path gives the same answer, only later.
        if (errno != ENOSYS && errno != EPERM) return -1;
        refused.store(true, std::memory_order_relaxed);
    }
    errno = ENOSYS;
    return -1;
}
// NOLINTEND(readability-non-const-parameter)

}  // namespace teishutsu
