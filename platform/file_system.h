// The file system as the core sees it: paths are CP932 bytes with "\" as
// separator (common/kit_path.h). On POSIX a true separator becomes "/", the
// bytes are converted to UTF-8, and a path that begins with "\" is absolute.
// Names read from disk come back the other way; a name with no CP932 form is
// reported as such and never dropped or mangled.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/text.h"

namespace teishutsu {

// The attribute word of the Windows file system, which archive entries and
// file listings carry.
namespace attr {
inline constexpr std::uint32_t kReadOnly = 0x01;
inline constexpr std::uint32_t kHidden = 0x02;
inline constexpr std::uint32_t kSystem = 0x04;
inline constexpr std::uint32_t kVolumeLabel = 0x08;
inline constexpr std::uint32_t kDirectory = 0x10;
inline constexpr std::uint32_t kArchive = 0x20;
inline constexpr std::uint32_t kNormal = 0x80;
inline constexpr std::uint32_t kTemporary = 0x100;
}  // namespace attr

// The kit path in the form the operating system takes, or nothing when the
// bytes are not valid CP932. Below a kit folder made known by MapKitFolder
// the folder's own native form is used, and a name that does not exist as
// spelt is found whatever the case of its letters (and whichever Unicode
// form of a Shift_JIS character it has) when exactly one such name exists:
// the kits are prepared where letter case does not matter.
std::optional<std::string> NativePath(const Text& kitPath);

// Makes the kit folder `kitFolder` (its kit form) stand for the native
// folder `nativeFolder`. The kit form of a native name need not lead back to
// it (〜 typed as U+301C has the CP932 form 81 60, which reads back as
// U+FF5E), so the folder's paths are never rebuilt from the kit form.
void MapKitFolder(const Text& kitFolder, const std::string& nativeFolder);

// A name or path from the operating system in kit form ("/" becomes "\"),
// or nothing when it has no faithful CP932 form.
std::optional<Text> KitPathFromNative(const std::string& nativePath);

// A path as the system or the user writes it (a program's own path, a
// command-line argument) in the native form of this layer: on Windows "\"
// becomes "/" ("C:\exam\site" gives "C:/exam/site"); on POSIX, where "\"
// is a character of names, it stays as it is.
std::string NativePathFromSystem(const std::string& systemPath);

// The other way: a native path as the system's own programs show it to a
// person, in Explorer's titles and address bar ("C:/exam/site" gives
// "C:\exam\site" on Windows); on POSIX the path itself.
std::string SystemPathFromNative(const std::string& nativePath);

// True when the kit path names its place without the current folder: it
// begins with "\" (the root, or "\\server\share" on Windows), or on Windows
// with a drive ("C:\"). On POSIX "C:\" is a folder named "C:", relative.
bool IsAbsoluteKitPath(const Text& path);

// `path` (native, or as the system writes it) made absolute against the
// current folder, "." and ".." resolved by name without following a link:
// what a command-line argument names. Nothing when it cannot be made.
std::optional<std::string> AbsoluteNativePath(const std::string& path);

// What a folder entry is; for a symbolic link, what it leads to.
enum class EntryKind {
    kFile,          // a regular file
    kFolder,        // a folder
    kSpecial,       // a FIFO, a socket or a device
    kDanglingLink,  // a link that leads nowhere
    kUnknown,       // could not be examined (`systemError` says why)
};

// One entry of a folder listing.
struct DirectoryEntry {
    // The kit form of the name; empty when `hasKitName` is false.
    Text name;
    // The name exactly as the operating system gave it (UTF-8 on Linux).
    std::string nativeName;
    // False when the name has no CP932 form: the entry must be reported to
    // the examinee, never skipped.
    bool hasKitName = true;
    std::uint32_t attributes = 0;
    std::uint64_t sizeBytes = 0;
    EntryKind kind = EntryKind::kFile;
    bool isLink = false;  // a symbolic link; `kind` is what it leads to
    // The link's target, device and inode, for the caller's decisions on
    // links (where they lead, loops).
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    int systemError = 0;  // errno for kUnknown
};

// Every entry of a native folder, without "." and "..", in the order the
// file system gives them. `systemError` is the errno of a folder that could
// not be opened or read to its end (ENAMETOOLONG for a path too long to
// open); the entries read before a read error are kept.
struct DirectoryListing {
    std::vector<DirectoryEntry> entries;
    int systemError = 0;
};
DirectoryListing ReadDirectory(const std::string& nativeFolder);

// The files and folders of a folder (ReadDirectory by kit path) in the order
// the file system gives them. A symbolic link to a folder is left out (never
// followed: a link loop must not hang a listing); a link to a file is that
// file; other kinds are left out. A folder that does not exist or cannot be
// read gives no entries. For searches by name; a listing that must not lose
// anything uses ReadDirectory.
std::vector<DirectoryEntry> ListDirectory(const Text& folder);

// Attribute word of a file or folder: directory 0x10; hidden when the name
// begins with "." or is an office owner file "~$NAME" (Office gives those
// the hidden attribute on Windows); read-only when the owner may not write; archive for every
// regular file. Samba's user.DOSATTRIB extended attribute is honoured where
// present. Nothing when the path does not exist.
std::optional<std::uint32_t> FileAttributes(const Text& path);
std::optional<std::uint32_t> NativeFileAttributes(const std::string& nativePath);
// The same for a file already open through `descriptor` and named
// `nativePath`: read from the descriptor, without looking the name up again.
std::optional<std::uint32_t> OpenFileAttributes(int descriptor, const std::string& nativePath);

// Sets the read-only bit (the owner's write permission); the other bits have
// no place on POSIX and are ignored. False when the change failed.
bool SetFileAttributeWord(const Text& path, std::uint32_t attributes);

bool FileExists(const Text& path);       // a regular file (or a link to one)
bool DirectoryExists(const Text& path);  // a folder (or a link to one)

std::optional<std::uint64_t> FileSizeBytes(const Text& path);
std::optional<std::uint64_t> NativeFileSizeBytes(const std::string& nativePath);

// The last-write time in local time as an MS-DOS date and time (seconds cut
// to even), or nothing when the file cannot be examined. The format holds
// 1980 to 2107: earlier times become the first second of 1980 and later ones
// the last even second of 2107, as Info-ZIP's zip clamps them.
struct DosDateTime {
    std::uint16_t date = 0;  // bits 15-9 year - 1980, 8-5 month, 4-0 day
    std::uint16_t time = 0;  // bits 15-11 hour, 10-5 minute, 4-0 second / 2
};
std::optional<DosDateTime> LastWriteDosTime(const Text& path);
DosDateTime DosTimeFromUnix(std::int64_t unixSeconds);

// The last-write time in local time, whole seconds (millisecond 0, nothing
// cut), or nothing when the file cannot be examined or the time converted.
// Unlike the MS-DOS form it has no 1980 floor.
std::optional<LocalTime> LastWriteLocalTime(const Text& path);
std::optional<LocalTime> NativeLastWriteLocalTime(const std::string& nativePath);

// The same file or folder with every link and "." or ".." resolved, or
// nothing when it does not exist.
std::optional<std::string> RealNativePath(const std::string& nativePath);

// True when `nativePath` is `nativeFolder` or lies below it (both resolved).
bool IsNativePathWithin(const std::string& nativePath, const std::string& nativeFolder);

// How RenameNoReplace gave the file its new name. File systems differ in
// what they allow: exFAT and NTFS through FUSE, other FUSE and network file
// systems refuse the one-step call, and exFAT has no hard links either.
enum class RenameWay {
    kAtomic,         // one call that refuses a taken name (renameat2 RENAME_NOREPLACE)
    kLink,           // a second name made, refused when taken, then the old one removed
    kCheckedRename,  // the new name found free, a plain rename, the file found at it again
};

// Who else may be making names in the two folders while the rename runs.
enum class NameRivals {
    // Anyone: only the ways that never replace a name made at the same time.
    kAnyone,
    // Only programs that take the lock the caller holds: a name found free
    // stays free until the rename, so the checked rename is safe too.
    kLockedOut,
};

// Renames the file `from` to `to` without ever replacing a file at `to`:
// the first way of RenameWay that the file system allows, the checked rename
// only for kLockedOut. Nothing when it failed (errno kept, EEXIST when `to`
// is taken, then also when the file found at `to` after a checked rename is
// not the one renamed); `from` is then left as it was, except after that
// last case, where a program that ignores the lock replaced the file.
std::optional<RenameWay> RenameNoReplace(const Text& from, const Text& to,
                                         NameRivals rivals = NameRivals::kAnyone);

// Which way RenameNoReplace would take from the folder `fromFolder` to the
// folder `toFolder` (kit paths) under the caller's lock, found by renaming an
// empty file made in `fromFolder` for the purpose and removing it again.
// Nothing when no way works there (errno kept).
std::optional<RenameWay> ProbeRenameWay(const Text& fromFolder, const Text& toFolder);

// The entry at `path` itself, a symbolic link there not followed; nothing
// when there is none or it cannot be examined (errno kept).
struct NameInfo {
    bool isLink = false;
    bool isRegularFile = false;
    std::uint64_t linkCount = 0;  // the names the file has (hard links)
};
std::optional<NameInfo> InfoOfName(const Text& path);

// True when the system cannot open a file by a path this long: PATH_MAX on
// POSIX; on Windows the 32,767 characters of the long-path form.
bool IsNativePathTooLong(const std::string& nativePath);

bool RemoveFile(const Text& path);
bool RemoveNativeFile(const std::string& nativePath);  // errno kept on failure

// Flushes a file, or a folder's entries, to the disk.
bool SyncPath(const Text& path);

// The system's temporary folder in kit form, with a trailing "\".
Text SystemTempFolder();

// The bytes an unprivileged user may still write on the file system that
// holds `path`, or nothing when it cannot be asked.
std::optional<std::uint64_t> FreeSpaceBytes(const Text& path);

}  // namespace teishutsu
