// A new name that never replaces a file, on every file system a kit lives on.
//
// Local Linux file systems do it in one call (renameat2 RENAME_NOREPLACE).
// FUSE drivers (exfat-fuse, ntfs-3g), older network file systems and older
// kernels refuse that call's flag with EINVAL, ENOSYS or EOPNOTSUPP. A hard
// link is the classic replacement: link(2) itself fails with EEXIST on a
// taken name, so making the second name and then removing the first never
// replaces anything either. exFAT has no hard links (EPERM); there the only
// way left is to look whether the name is free and then rename plainly. That
// leaves a moment in which a file made at the name would be replaced, which
// is why it is taken only for a caller that holds a lock every writer of
// those names takes (the package step's build lock), and why the file at the
// name is looked at again afterwards.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace teishutsu {
namespace {

bool RefusesOneStep(int error) {
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == ENOTSUP;
}

bool RefusesLinks(int error) {
    return error == EPERM || error == ENOSYS || error == EOPNOTSUPP || error == ENOTSUP;
}

std::optional<RenameWay> ByLink(const std::string& from, const std::string& to) {
    if (::linkat(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), 0) != 0) return std::nullopt;
    if (::unlink(from.c_str()) == 0) return RenameWay::kLink;
    // The rename did not happen: the file keeps only its old name, so that
    // the caller's picture of which name holds it stays true.
    const int error = errno;
    ::unlink(to.c_str());
    errno = error;
    return std::nullopt;
}

std::optional<RenameWay> ByCheckedRename(const std::string& from, const std::string& to) {
    struct stat source {};
    if (::lstat(from.c_str(), &source) != 0) return std::nullopt;
    struct stat taken {};
    if (::lstat(to.c_str(), &taken) == 0) {
        errno = EEXIST;
        return std::nullopt;
    }
    if (errno != ENOENT) return std::nullopt;
    if (::rename(from.c_str(), to.c_str()) != 0) return std::nullopt;
    // Under the lock nothing else makes this name; a different file here now
    // means a program that ignores the lock replaced ours after the rename.
    struct stat moved {};
    if (::lstat(to.c_str(), &moved) != 0) return std::nullopt;
    if (moved.st_dev != source.st_dev || moved.st_ino != source.st_ino) {
        errno = EEXIST;
        return std::nullopt;
    }
    return RenameWay::kCheckedRename;
}

std::optional<RenameWay> RenameNative(const std::string& from, const std::string& to,
                                      NameRivals rivals) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return RenameWay::kAtomic;
    }
    if (!RefusesOneStep(errno)) return std::nullopt;
    if (auto way = ByLink(from, to)) return way;
    if (!RefusesLinks(errno) || rivals != NameRivals::kLockedOut) return std::nullopt;
    return ByCheckedRename(from, to);
}

std::optional<std::string> NativeFolder(const Text& folder) {
    auto native = NativePath(folder);
    if (!native) return std::nullopt;
    if (native->empty() || native->back() != '/') *native += '/';
    return native;
}

}  // namespace

std::optional<RenameWay> RenameNoReplace(const Text& from, const Text& to, NameRivals rivals) {
    const auto nativeFrom = NativePath(from);
    const auto nativeTo = NativePath(to);
    if (!nativeFrom || !nativeTo) {
        errno = EINVAL;
        return std::nullopt;
    }
    return RenameNative(*nativeFrom, *nativeTo, rivals);
}

std::optional<RenameWay> ProbeRenameWay(const Text& fromFolder, const Text& toFolder) {
    const auto source = NativeFolder(fromFolder);
    const auto target = NativeFolder(toFolder);
    if (!source || !target) {
        errno = EINVAL;
        return std::nullopt;
    }
    std::string made = *source + ".teishutsu-check-XXXXXX";
    std::vector<char> name(made.begin(), made.end());
    name.push_back('\0');
    const int descriptor = ::mkostemp(name.data(), O_CLOEXEC);
    if (descriptor < 0) return std::nullopt;
    ::close(descriptor);
    made = name.data();
    const std::string moved = *target + made.substr(source->size()) + ".moved";
    // Random names nobody else makes: the caller's lock is not needed.
    const auto way = RenameNative(made, moved, NameRivals::kLockedOut);
    const int error = errno;
    ::unlink(way ? moved.c_str() : made.c_str());
    errno = error;
    return way;
}

}  // namespace teishutsu
