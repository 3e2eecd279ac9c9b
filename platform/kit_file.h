// The kit's own files (its INI files, the program settings, the log) as the
// core reads and writes them: only regular files, only of a size a kit
// needs, and only inside the kit folder.
//
// Whatever is put at a kit file's name must not stop the program or reach
// past the kit: a FIFO or a device is never read (the open does not wait and
// the file is refused), a file larger than the caller's bound is refused
// before it is read, and a link that leads outside the kit folder (to
// /etc/shadow, to another user's file) counts as no file at all.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/text.h"

namespace teishutsu {

enum class KitFileState {
    kRead,        // `bytes` holds the whole file
    kMissing,     // no file there, or one that lies outside the kit folder
    kNotRegular,  // a folder, a FIFO, a device, a socket
    kTooLarge,    // larger than the bound
    kUnreadable,  // the system refused (`error`: errno)
};

struct KitFileContents {
    KitFileState state = KitFileState::kMissing;
    Text bytes;
    int error = 0;
};

// Reads the file at the kit path `path`, which must lie inside `kitFolder`
// (a kit path too) once every link of both is followed, and be at most
// `maxBytes` long (also when it grows while it is read).
KitFileContents ReadKitFile(const Text& kitFolder, const Text& path, std::uint64_t maxBytes);

// What ReadKitFile would find at `path`, without reading it: kRead for a
// regular file inside the kit folder (of any size; kTooLarge is not used).
KitFileState KitFileStateOf(const Text& kitFolder, const Text& path);

// The native path that a write to `path` reaches once every link is
// followed (the file's own place, or the place it would be created), when
// that lies inside `kitFolder`; nothing otherwise, for a dangling link (its
// target could be made anywhere), or when the folder it would be in cannot
// be found.
std::optional<std::string> ResolveInsideKit(const Text& kitFolder, const Text& path);

}  // namespace teishutsu
