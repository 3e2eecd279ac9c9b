#include "common/ini_file.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "common/error.h"
#include "platform/descriptor_io.h"
#include "platform/file_handle.h"
#include "platform/file_system.h"
#include "platform/kit_file.h"

namespace teishutsu {
namespace {

// No kit's INI file comes near this; a larger one is not an INI file, and
// reading it whole could take the memory of a small exam PC.
constexpr std::uint64_t kMaxIniFileBytes = std::uint64_t{16} << 20;

[[noreturn]] void ThrowCannotWrite(const Text& fullPath) {
    throw Error(fullPath + Sjis(" に書き込めません"));
}

[[noreturn]] void ThrowCannotRead(const Text& fullPath, const Text& reason) {
    throw Error(fullPath + Sjis(" を読み込めません。") + reason);
}

// The file's bytes, or nothing when there is no file (a link out of the kit
// counts as none). Anything else that is not a readable regular file of a
// sane size is the kit's fault and is reported, never read as defaults: a
// FIFO would stop the program, a device would never end.
std::optional<Text> ReadIniFile(const ProgramFolder& folder, const Text& relativePath) {
    const Text fullPath = folder.Join(relativePath);
    KitFileContents file = ReadKitFile(folder.path, fullPath, kMaxIniFileBytes);
    switch (file.state) {
        case KitFileState::kRead:
            return std::move(file.bytes);
        case KitFileState::kMissing:
            return std::nullopt;
        case KitFileState::kNotRegular:
            ThrowCannotRead(fullPath, Sjis("通常のファイルではありません。"));
        case KitFileState::kTooLarge:
            ThrowCannotRead(fullPath, Sjis("ファイルが大きすぎます（") +
                                          std::to_string(kMaxIniFileBytes >> 20) +
                                          Sjis(" MiB まで）。"));
        case KitFileState::kUnreadable:
            break;
    }
    ThrowCannotRead(fullPath, SystemErrorText(file.error));
}

// True when the platform writer would be refused this file: the user may not
// write it, it carries the read-only attribute (the owner's write bit, which
// even an administrator's writer honours), or it is immutable or append-only.
bool IsWriteRefused(const std::string& nativePath, int fd) {
    if (::access(nativePath.c_str(), W_OK) != 0) return true;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return true;
    if ((info.st_mode & S_IWUSR) == 0) return true;
    int flags = 0;
    return ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
           (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0;
}

std::string FolderOf(const std::string& nativePath) {
    const std::size_t slash = nativePath.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return nativePath.substr(0, slash);
}

void SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// The mode and owner an existing file keeps when it is replaced.
struct Ownership {
    mode_t mode = 0;
    uid_t user = 0;
    gid_t group = 0;
};

// Creates a file of a fresh name beside `target`; a new file gets the
// permissions an ordinary create gives it (0666 less the umask).
int CreateTemporaryBeside(const std::string& target, std::string& temporary) {
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Without entropy the pid and the counter still make the name unique
        // within this process, and O_EXCL catches every other clash.
        unsigned random = 0;
        if (::getentropy(&random, sizeof random) != 0) random = 0;
        temporary = FolderOf(target) + "/." + target.substr(target.rfind('/') + 1) + "." +
                    std::to_string(::getpid()) + "." + std::to_string(++counter) + "." +
                    std::to_string(random);
        const int fd =
            ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// Overwrites the file where it stands, without the protection of a rename.
bool RewriteInPlace(const std::string& target, const std::string& contents) {
    const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    bool ok = descriptor_io::WriteAll(fd, contents.data(), contents.size()) &&
              ::ftruncate(fd, static_cast<off_t>(contents.size())) == 0;
    ok = ok && ::fsync(fd) == 0;
    return (::close(fd) == 0) && ok;
}

// Replaces the file with `contents` through a temporary file in the same
// folder: the rename is atomic, so a reader (or a crash) sees the old file or
// the new one, never a part of either.
bool ReplaceFile(const std::string& target, const std::string& contents,
                 const std::optional<Ownership>& ownership) {
    std::string temporary;
    const int fd = CreateTemporaryBeside(target, temporary);
    if (fd < 0) {
        // A folder that takes no new files but holds a file the user may
        // write: the platform writer would write the file in place, so do
        // that rather than refuse to save.
        return ownership && (errno == EACCES || errno == EPERM) && RewriteInPlace(target, contents);
    }
    bool ok = descriptor_io::WriteAll(fd, contents.data(), contents.size());
    if (ok && ownership) {
        ok = ::fchmod(fd, ownership->mode) == 0;
        // Keep the file its owner's when an administrator writes it; where
        // that is not allowed the writer owns it, which is still a valid file.
        if (::fchown(fd, ownership->user, ownership->group) != 0) errno = 0;
    }
    ok = ok && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(temporary.c_str());
        return false;
    }
    SyncFolder(FolderOf(target));
    return true;
}

}  // namespace

std::optional<IniText> ReadIniText(const ProgramFolder& folder, const Text& relativePath) {
    std::optional<Text> contents = ReadIniFile(folder, relativePath);
    if (!contents) return std::nullopt;
    return IniText(std::move(*contents));
}

Text ReadIniValue(const ProgramFolder& folder, const Text& relativePath, const Text& section,
                  const Text& key, const Text& defaultValue) {
    const auto file = ReadIniText(folder, relativePath);
    if (!file) return defaultValue;
    return file->Value(section, key, defaultValue);
}

std::vector<Text> ListIniKeys(const ProgramFolder& folder, const Text& relativePath,
                              const Text& section) {
    const auto file = ReadIniText(folder, relativePath);
    if (!file) return {};
    return file->Keys(section);
}

std::vector<IniKeyValue> ReadIniSection(const ProgramFolder& folder, const Text& relativePath,
                                        const Text& section) {
    const auto file = ReadIniText(folder, relativePath);
    if (!file) return {};
    return file->Section(section);
}

void WriteIniValue(const ProgramFolder& folder, const Text& relativePath, const Text& section,
                   const Text& key, const Text& value) {
    const Text fullPath = folder.Join(relativePath);
    if (!CanStoreIniValue(section, key, value)) ThrowCannotWrite(fullPath);
    const auto native = NativePath(fullPath);
    if (!native) ThrowCannotWrite(fullPath);

    // A link is written through, as the platform writer does, so the link
    // stays a link; but only to a file of the kit: a link that leads out of
    // the kit folder must not let the examinee's entry replace another file.
    const std::optional<std::string> target = ResolveInsideKit(folder.path, fullPath);
    if (!target) ThrowCannotWrite(fullPath);

    Text contents;
    std::optional<Ownership> ownership;
    // O_NONBLOCK: a FIFO in the file's place must not hold the write up.
    const int fd = ::open(target->c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        struct stat info {};
        const bool refused = ::fstat(fd, &info) != 0 || IsWriteRefused(*target, fd) ||
                             static_cast<std::uint64_t>(info.st_size) > kMaxIniFileBytes;
        ::close(fd);
        // A FIFO, a device or a folder in the file's place is never replaced.
        if (refused) ThrowCannotWrite(fullPath);
        ownership = Ownership{info.st_mode & 07777, info.st_uid, info.st_gid};
        const auto targetKitPath = KitPathFromNative(*target);
        if (!targetKitPath) ThrowCannotWrite(fullPath);
        KitFileContents read = ReadKitFile(folder.path, *targetKitPath, kMaxIniFileBytes);
        if (read.state != KitFileState::kRead) ThrowCannotWrite(fullPath);
        contents = std::move(read.bytes);
    } else if (errno != ENOENT) {
        ThrowCannotWrite(fullPath);
    }

    const Text updated = IniText(std::move(contents)).WithValue(section, key, value);
    if (!ReplaceFile(*target, updated, ownership)) ThrowCannotWrite(fullPath);
}

}  // namespace teishutsu
