// An extended attribute of a folder entry, read by the entry's name within
// the folder held open: the system looks up that one name instead of every
// folder on the entry's path. The listing of a folder of thousands of
// files asks this once a file.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace teishutsu {

// The value of `key` of the entry `name` of the folder open as
// `folderDescriptor` (of a link's target when `followLink`, else of the
// entry itself), as getxattr(2) gives it: its length, or -1 with errno.
// -1 with ENOSYS where the system has no call for it (before Linux 6.13,
// or a sandbox that refuses the call); the caller then asks by the path.
ssize_t ReadEntryXattr(int folderDescriptor, const char* name, bool followLink, const char* key,
                       char* value, std::size_t capacity);

}  // namespace teishutsu
