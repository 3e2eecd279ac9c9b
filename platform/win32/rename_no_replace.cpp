// A new name that never replaces a file: MoveFileExW without
// MOVEFILE_REPLACE_EXISTING fails when the name is taken, on every file
// system Windows writes, so the one way is the atomic one.
#include <windows.h>

#include <cerrno>
#include <string>

#include "platform/file_system.h"
#include "platform/system_random.h"
#include "platform/win32/native_path.h"

namespace teishutsu {
namespace {

std::optional<RenameWay> RenameNative(const std::string& from, const std::string& to) {
    const auto systemFrom = win32::SystemPath(from);
    const auto systemTo = win32::SystemPath(to);
    if (!systemFrom || !systemTo) return std::nullopt;
    // Written through before the call returns, so the new name is on the
    // disk when the caller reports it.
    if (MoveFileExW(systemFrom->c_str(), systemTo->c_str(), MOVEFILE_WRITE_THROUGH) == 0) {
        win32::SetErrnoFromLastError();
        return std::nullopt;
    }
    return RenameWay::kAtomic;
}

std::optional<std::string> NativeFolder(const Text& folder) {
    auto native = NativePath(folder);
    if (native && (native->empty() || native->back() != '/')) *native += '/';
    return native;
}

}  // namespace

std::optional<RenameWay> RenameNoReplace(const Text& from, const Text& to, NameRivals) {
    const auto nativeFrom = NativePath(from);
    const auto nativeTo = NativePath(to);
    if (!nativeFrom || !nativeTo) {
        errno = EINVAL;
        return std::nullopt;
    }
    return RenameNative(*nativeFrom, *nativeTo);
}

std::optional<RenameWay> ProbeRenameWay(const Text& fromFolder, const Text& toFolder) {
    const auto source = NativeFolder(fromFolder);
    const auto target = NativeFolder(toFolder);
    if (!source || !target) {
        errno = EINVAL;
        return std::nullopt;
    }
    std::uint8_t random[8] = {};
    if (!FillWithSystemRandom(random, sizeof random)) {
        errno = EIO;
        return std::nullopt;
    }
    std::string name = ".teishutsu-check-";
    for (const std::uint8_t byte : random) name += static_cast<char>('a' + byte % 26);
    const std::string made = *source + name;
    const std::string moved = *target + name + ".moved";
    const auto systemMade = win32::SystemPath(made);
    if (!systemMade) return std::nullopt;
    const HANDLE file = CreateFileW(systemMade->c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        win32::SetErrnoFromLastError();
        return std::nullopt;
    }
    CloseHandle(file);
    const auto way = RenameNative(made, moved);
    const int error = errno;
    if (const auto left = win32::SystemPath(way ? moved : made)) DeleteFileW(left->c_str());
    errno = error;
    return way;
}

}  // namespace teishutsu
