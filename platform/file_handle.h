// An open file of the operating system, addressed by a kit path (CP932 with
// "\" separators, platform/file_system.h). The archive writer and its paged
// buffers hold their files through it. Operations report failure by their
// result and leave errno set, so that each caller can word its own message
// (the writer's texts are fixed); SystemErrorText turns errno into the
// reason (platform/system_error_text.h).
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/system_error_text.h"
#include "platform/text.h"

namespace teishutsu {

class FileHandle {
  public:
    enum class Mode {
        kRead,       // existing regular file, read only
        kReadWrite,  // existing regular file, read and write
        kCreateNew,  // a new empty file, read and write; fails when the name exists
        // Existing regular file, every write at its end; never through a
        // symbolic link at its name (ELOOP), so that appending cannot reach
        // another file by a link the caller did not look at.
        kAppend,
        kCreateNewAppend,  // kCreateNew, every write at its end
    };

    struct Info {
        std::uint64_t sizeBytes = 0;
        std::int64_t lastWriteUnixSeconds = 0;
        std::int64_t lastWriteNanoseconds = 0;  // within the second
        std::uint64_t device = 0;               // with `inode`: which file this is
        std::uint64_t inode = 0;
        std::uint64_t linkCount = 0;  // names the file has (hard links)
        bool isRegularFile = false;
        bool isFolder = false;

        bool SameFileAs(const Info& other) const {
            return device == other.device && inode == other.inode;
        }
        // Size and last-write time as they were: what a writer changes.
        bool SameContentStampAs(const Info& other) const {
            return sizeBytes == other.sizeBytes &&
                   lastWriteUnixSeconds == other.lastWriteUnixSeconds &&
                   lastWriteNanoseconds == other.lastWriteNanoseconds;
        }
    };

    FileHandle() = default;
    ~FileHandle();
    FileHandle(FileHandle&& other) noexcept;
    FileHandle& operator=(FileHandle&& other) noexcept;
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    // A handle that is not open when the path has no native form or the
    // system refuses; errno tells why. kRead and kReadWrite open only a
    // regular file (or a link to one): the open itself never waits, so a
    // FIFO or a device put at a kit file's name is refused with
    // kNotRegularFile instead of blocking the program or feeding it forever.
    static FileHandle Open(const Text& path, Mode mode);
    // The same by the name the operating system gave (a listed file).
    static FileHandle OpenNative(const std::string& nativePath, Mode mode);
    // The same, with what the open learnt of the file put in `opened` (as
    // Stat would give it) for kRead, kReadWrite and kAppend: the open
    // examines the file anyway, and a caller that needs it saves a call.
    // For kAppend the last-write time is not asked and stays 0.
    static FileHandle OpenNative(const std::string& nativePath, Mode mode, Info& opened);
    // The same for `relativePath` below an open folder, resolved by the
    // system so that the file found lies below that folder: neither ".."
    // nor a link may lead out of it. Refused with EXDEV for a name that
    // would (an absolute link among them, even one back inside), and with
    // ENOSYS where the system cannot resolve so; OpenNative then decides.
    static FileHandle OpenBeneath(const FileHandle& folder, const std::string& relativePath,
                                  Mode mode, Info& opened);
    // A native folder held open for OpenBeneath; not open on failure.
    static FileHandle OpenFolder(const std::string& nativeFolder);
    // OpenNative of `nativePath`, whose last name `name` is in `folder`
    // (from OpenFolder of the rest): only that name is looked up, in the
    // folder, and links are followed as OpenNative follows them. Where the
    // system opens only by path, `nativePath` is opened.
    static FileHandle OpenInFolder(const FileHandle& folder, const std::string& name,
                                   const std::string& nativePath, Mode mode, Info& opened);
    // NativeFileInfo of `nativePath` the same way.
    static std::optional<Info> InfoInFolder(const FileHandle& folder, const std::string& name,
                                            const std::string& nativePath);

    // The errno of Open for a name that is not a regular file.
    static constexpr int kNotRegularFile = EINVAL;

    // A new file in `folder` named by the system's unique temporary naming
    // ("<prefix>" and six random characters), readable and writable by the
    // owner only. Its name is removed from the folder at once, so the file
    // vanishes with the handle even when the process is killed; `path`
    // receives the name it had. Not open on failure (errno set).
    static FileHandle CreateTemporary(const Text& folder, const std::string& prefix, Text& path);

    bool IsOpen() const { return descriptor_ >= 0; }
    void Close();

    // Up to `capacityBytes` bytes from the current position; 0 at the end,
    // nothing on failure. Interrupted calls are retried, and so are calls
    // that would have waited (platform/descriptor_io.h).
    std::optional<std::size_t> Read(void* buffer, std::size_t capacityBytes);
    // Exactly `sizeBytes` bytes at `offset`, or false (a short file included).
    bool ReadExactAt(std::uint64_t offset, void* buffer, std::size_t sizeBytes);
    // Up to `sizeBytes` bytes from the current position, fewer only at the
    // end of the file; nothing on failure.
    std::optional<std::size_t> ReadFull(void* buffer, std::size_t sizeBytes);
    // All `sizeBytes` bytes at the current position, or false.
    bool WriteAll(const void* data, std::size_t sizeBytes);
    // All `sizeBytes` bytes at `offset`, the current position left as it is.
    bool WriteAllAt(std::uint64_t offset, const void* data, std::size_t sizeBytes);
    bool Seek(std::uint64_t offset);
    bool Truncate(std::uint64_t sizeBytes);
    bool SyncData();  // the contents, without the metadata that reading needs not
    // Writes the contents of `sizeBytes` bytes at `offset` to the disk and
    // waits for them, so that a long sync can be followed piece by piece.
    // No promise that they survive a power cut (SyncData gives that, and
    // after this has little left to do); false where the system cannot.
    bool WriteOutRange(std::uint64_t offset, std::uint64_t sizeBytes);
    // Starts writing the contents of `sizeBytes` bytes at `offset` to the
    // disk and returns without waiting for them, so that the disk works
    // while the program goes on; a later sync then waits for less. False
    // where the system cannot (nothing is lost: the sync writes it all).
    bool StartWriteOut(std::uint64_t offset, std::uint64_t sizeBytes);
    bool Sync();  // contents and metadata
    std::optional<Info> Stat() const;
    // The attribute word of the open file (platform/file_system.h), which
    // the file system names `nativePath`; nothing when it cannot be read.
    std::optional<std::uint32_t> Attributes(const std::string& nativePath) const;

    // Whether the open file lies below `folder` (a kit path) once every link
    // of both is followed: the file's own place, not the name it was opened
    // by. Nothing when either place cannot be found.
    std::optional<bool> LiesInside(const Text& folder) const;
    // The same against a folder's place found before by FolderPlace, for a
    // caller that asks about many files of one folder.
    std::optional<bool> LiesInsidePlace(const std::string& folderPlace) const;
    // Where the native folder lies once every link is followed, ending in
    // "/"; nothing when it cannot be found.
    static std::optional<std::string> FolderPlace(const std::string& nativeFolder);

    // Waits for the exclusive advisory lock of the open file (flock), which
    // the close releases; false when the file system has no such locks.
    bool LockExclusive();

  private:
    explicit FileHandle(int descriptor) : descriptor_(descriptor) {}
    // The handle of a descriptor just opened in `mode`.
    static FileHandle Opened(int descriptor, Mode mode, Info& opened);
    int descriptor_ = -1;
};

// What `nativePath` leads to now (links followed), as Stat describes an
// open file, without opening it; nothing when it cannot be examined.
std::optional<FileHandle::Info> NativeFileInfo(const std::string& nativePath);

// The process's current folder in kit form, without a trailing "\" (except
// for the root), or nothing when it has no CP932 form.
std::optional<Text> CurrentFolder();

}  // namespace teishutsu
