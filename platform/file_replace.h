// A small file of the kit (an INI file) written whole: replaced atomically
// through a temporary file in its folder, so that a reader or a crash sees
// the old file or the new one, never a part of either; and never a file the
// platform's own writer would be refused.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace teishutsu {

enum class ReplaceCheck {
    kMissing,   // no file at the name: a write creates it
    kWritable,  // a regular file of at most the bound that the user may write
    // Anything else: a folder, a FIFO or a device in the file's place, a file
    // above the bound, one the user may not write, one that carries the
    // read-only attribute (which even an administrator's writer honours),
    // an immutable or append-only one, or a name the system refuses to open.
    kRefused,
};

// What a replacement of the file at `nativePath` (links already resolved)
// would meet. The open never waits: a FIFO there does not hold it up.
ReplaceCheck CheckReplace(const std::string& nativePath, std::uint64_t maxBytes);

// Replaces the file at `nativeTarget` with `contents`, or creates it, and
// flushes it to the disk. A file replaced keeps its permissions and owner
// (where the system lets the writer keep the owner). Where the folder takes
// no new file but the file there may be written, it is written in place
// instead, as the platform's writer does. False on any failure, the old file
// then left as it was (but for a failed write in place).
bool ReplaceFileContents(const std::string& nativeTarget, std::string_view contents);

}  // namespace teishutsu
