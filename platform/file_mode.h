// Who owns a file and what its permission bits let its owner and others do,
// so that advice can follow the cause: another user's file needs chown, a
// mode that shuts its owner out needs chmod, a settings file others can
// read gives the archive password away.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace teishutsu {

struct FileMode {
    std::uint32_t permissionBits = 0;  // 0777 and the set-id and sticky bits
    bool ownedByUser = false;          // owned by the effective user of this process
    bool isFolder = false;
    bool isLink = false;  // the name itself is a symbolic link (the rest is of its target)

    // Read or write permission for the owner's group or for everyone else.
    bool OthersMayAccess() const { return (permissionBits & 077) != 0; }
};

// The mode of `nativePath`, links followed (isLink says whether the name
// was one); nothing when it cannot be examined (errno set).
std::optional<FileMode> NativeFileMode(const std::string& nativePath);

// The login name of the effective user, or its number when it has none.
std::string EffectiveUserName();

// Whether this process runs as the superuser, whom permission bits do not stop.
bool RunsAsSuperuser();

}  // namespace teishutsu
