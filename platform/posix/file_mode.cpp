/*
 * Reads a path's permission bits, type and owner, and names the effective user. The queries share
 * no state; ownership and the root test both go by the effective user id, not the real one.
 */
#include "platform/file_mode.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace teishutsu {

std::optional<FileMode> NativeFileMode(const std::string& nativePath) {
    struct stat name {};
    if (::lstat(nativePath.c_str(), &name) != 0) return std::nullopt;
    struct stat target = name;
    const bool isLink = S_ISLNK(name.st_mode);
    // Past this line bits, owner and folder flag describe what the link leads to, so a dangling
    // link gives no mode.
    if (isLink && ::stat(nativePath.c_str(), &target) != 0) return std::nullopt;
    FileMode mode;
    mode.permissionBits = static_cast<std::uint32_t>(target.st_mode & 07777);
    mode.ownedByUser = target.st_uid == ::geteuid();
    mode.isFolder = S_ISDIR(target.st_mode);
    mode.isLink = isLink;
    return mode;
}

std::string EffectiveUserName() {
    const uid_t user = ::geteuid();
    long sizeHint = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(sizeHint > 0 ? static_cast<std::size_t>(sizeHint) : 4096);
    passwd entry{};
    passwd* found = nullptr;
    // ERANGE means the record did not fit: 4096 bytes become 8192, and so on.
    while (::getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) == ERANGE) {
        buffer.resize(buffer.size() * 2);
    }
    if (found != nullptr && found->pw_name != nullptr && *found->pw_name != '\0') {
        return found->pw_name;
    }
    return std::to_string(user);
}

bool RunsAsSuperuser() {
    return ::geteuid() == 0;
}

}  // namespace teishutsu
