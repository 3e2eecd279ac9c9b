/*
 * Implements file handles as C run-time descriptors wrapped around Win32 handles. Opening turns a
 * mode into CreateFileW arguments, wraps the handle, and for an existing file checks that it is a
 * regular one before handing it out. From the wrapping on, the descriptor owns the handle, and
 * closing the one closes the other. Seeking, resizing, flushing and locking go to the handle
 * directly and put their failures into errno. To test whether a file lies in a folder, call
 * FolderPlace first and give its result to LiesInsidePlace.
 */
#include "platform/file_handle.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <utility>
#include <vector>

#include "platform/descriptor_io.h"
#include "platform/file_system.h"
#include "platform/system_random.h"
#include "platform/win32/native_path.h"

namespace teishutsu {
namespace {

// A descriptor of this build is the C run-time's wrapper of a Win32 handle,
// which keeps FileHandle's form on both systems; its close closes the handle.
HANDLE HandleOf(int descriptor) {
    // A negative descriptor is answered here, because _get_osfhandle would pass it to the
    // run-time's invalid-parameter handler.
    return descriptor < 0 ? INVALID_HANDLE_VALUE
                          : reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
}

// Takes over the handle in every case: on success the descriptor owns it, on failure it is closed
// here. Callers must not close it after this call.
int DescriptorOf(HANDLE handle, int flags) {
    if (handle == INVALID_HANDLE_VALUE) return -1;
    const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), flags);
    if (descriptor < 0) {
        CloseHandle(handle);
        errno = EMFILE;
    }
    return descriptor;
}

// Others may read, write, rename or delete the file while it is open. Sync depends on the write
// share too: without it, opening the same file again for writing would be a sharing violation.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// WayOf fills this by position, so the order of the fields matters.
struct OpenWay {
    DWORD access = 0;
    DWORD disposition = 0;
    DWORD flags = FILE_ATTRIBUTE_NORMAL;
    int descriptorFlags = 0;
};

OpenWay WayOf(FileHandle::Mode mode) {
    using Mode = FileHandle::Mode;
    // Only the append right, without the write right, makes the system put
    // every write at the end, whatever another writer did meanwhile.
    constexpr DWORD kAppendOnly = FILE_APPEND_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
    switch (mode) {
        case Mode::kRead:
            return {GENERIC_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, _O_RDONLY};
        case Mode::kReadWrite:
            return {GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, _O_RDWR};
        case Mode::kCreateNew:
            return {GENERIC_READ | GENERIC_WRITE, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, _O_RDWR};
        // The link itself is opened, not its target, so that OpenNative can recognise it and
        // refuse it.
        case Mode::kAppend:
            return {kAppendOnly, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, _O_APPEND};
        case Mode::kCreateNewAppend:
            return {kAppendOnly, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, _O_APPEND};
    }
    return {};
}

// OpenNative uses this twice: a creating mode keeps the system's own error when a folder has the
// name, and it skips the questions about an existing file.
bool Creates(FileHandle::Mode mode) {
    return mode == FileHandle::Mode::kCreateNew || mode == FileHandle::Mode::kCreateNewAppend;
}

// Only asks; the handle stays open and remains the caller's. On failure errno holds the reason.
std::optional<FileHandle::Info> InfoOfHandle(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION status{};
    if (GetFileInformationByHandle(handle, &status) == 0) {
        win32::SetErrnoFromLastError();
        return std::nullopt;
    }
    FileHandle::Info info;
    // Attributes alone would let a pipe or a console pass as a file, so the handle must also be of
    // the disk type.
    info.isRegularFile = (status.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
                         GetFileType(handle) == FILE_TYPE_DISK;
    info.isFolder = (status.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // A high half of 1 and a low half of 0 make 4,294,967,296 bytes. The cast must come before the
    // shift, or the high half would be lost.
    info.sizeBytes = (static_cast<std::uint64_t>(status.nFileSizeHigh) << 32) | status.nFileSizeLow;
    const win32::UnixTime written = win32::UnixTimeFromFileTime(status.ftLastWriteTime);
    info.lastWriteUnixSeconds = written.seconds;
    info.lastWriteNanoseconds = written.nanoseconds;
    // The volume's serial number and the file's index name one file, as
    // the device and the inode do on POSIX.
    info.device = status.dwVolumeSerialNumber;
    info.inode = (static_cast<std::uint64_t>(status.nFileIndexHigh) << 32) | status.nFileIndexLow;
    info.linkCount = status.nNumberOfLinks;
    return info;
}

// Where the open file lies, every link followed, in the native form.
std::optional<std::string> PlaceOf(HANDLE handle) {
    // A buffer that is too small yields the needed length with the terminator, a sufficient one
    // the length without it. A path of 300 characters first returns 301, the buffer grows to 302,
    // and the second call returns 300. It is a loop because a rename between two calls can
    // lengthen the path again.
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = GetFinalPathNameByHandleW(
            handle, buffer.data(), static_cast<DWORD>(buffer.size()), FILE_NAME_NORMALIZED);
        if (length == 0) {
            win32::SetErrnoFromLastError();
            return std::nullopt;
        }
        if (length < buffer.size()) return win32::NativeFromSystem({buffer.data(), length});
        buffer.resize(length + 1);
    }
}

}  // namespace

FileHandle::~FileHandle() {
    Close();
}

void FileHandle::Close() {
    if (descriptor_ >= 0) {
        _close(descriptor_);
        // Marks the object as closed, so that closing again, or the destructor after an explicit
        // Close, does not touch a number the run-time may have given out anew.
        descriptor_ = -1;
    }
}

// Returns a closed FileHandle on failure. `opened` is filled only when an existing file was
// opened; the creating modes leave it untouched.
FileHandle FileHandle::OpenNative(const std::string& nativePath, Mode mode, Info& opened) {
    const auto path = win32::SystemPath(nativePath);
    if (!path) return {};
    const OpenWay way = WayOf(mode);
    const HANDLE handle = CreateFileW(path->c_str(), way.access, kShareAll, nullptr,
                                      way.disposition, way.flags, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        // A folder opened as a file is refused as access denied.
        const DWORD error = GetLastError();
        // This query can overwrite the last error, which is why the error of the open was saved
        // first.
        const DWORD attributes = GetFileAttributesW(path->c_str());
        const bool folder = attributes != INVALID_FILE_ATTRIBUTES &&
                            (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && !Creates(mode);
        // kNotRegularFile travels in errno like a system code, so the caller can tell a folder
        // from a real refusal of access.
        errno = folder ? kNotRegularFile : win32::ErrnoFromWindowsError(error);
        return {};
    }
    if (mode == Mode::kAppend) {
        BY_HANDLE_FILE_INFORMATION status{};
        if (GetFileInformationByHandle(handle, &status) != 0 &&
            (status.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
            CloseHandle(handle);
            errno = ELOOP;
            return {};
        }
    }
    // From here on `file` owns the handle, and each early return below closes it through the
    // destructor.
    FileHandle file(DescriptorOf(handle, way.descriptorFlags));
    if (!file.IsOpen() || Creates(mode)) return file;
    const auto info = InfoOfHandle(handle);
    if (!info) return {};
    if (!info->isRegularFile) {
        errno = kNotRegularFile;
        return {};
    }
    opened = *info;
    // An append open reports a last-write time of zero, so callers must not take it for the file's
    // real time.
    if (mode == Mode::kAppend) opened.lastWriteUnixSeconds = opened.lastWriteNanoseconds = 0;
    return file;
}

FileHandle FileHandle::OpenBeneath(const FileHandle&, const std::string&, Mode, Info&) {
    // Windows has no open resolved below a folder; the caller then opens by
    // name and asks where the file lies.
    errno = ENOSYS;
    return {};
}

// Windows opens by path: a handle of the folder would lend nothing here.
FileHandle FileHandle::OpenInFolder(const FileHandle&, const std::string&,
                                    const std::string& nativePath, Mode mode, Info& opened) {
    return OpenNative(nativePath, mode, opened);
}

std::optional<FileHandle::Info> FileHandle::InfoInFolder(const FileHandle&, const std::string&,
                                                         const std::string& nativePath) {
    return NativeFileInfo(nativePath);
}

FileHandle FileHandle::OpenFolder(const std::string& nativeFolder) {
    const HANDLE handle = win32::OpenForQuestions(nativeFolder, true);
    if (handle == INVALID_HANDLE_VALUE) return {};
    BY_HANDLE_FILE_INFORMATION status{};
    // The open may succeed on something that is not a folder. That case and a failed query both
    // end as ENOTDIR.
    if (GetFileInformationByHandle(handle, &status) == 0 ||
        (status.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        CloseHandle(handle);
        errno = ENOTDIR;
        return {};
    }
    return FileHandle(DescriptorOf(handle, _O_RDONLY));
}

// Creates a file named `prefix` plus six random letters or digits, and puts its name into `path`.
// The file disappears with its last handle, so the returned object must live as long as the file
// is needed.
FileHandle FileHandle::CreateTemporary(const Text& folder, const std::string& prefix, Text& path) {
    Text kitFolder = folder;
    // A last byte of 0x5C may be the second half of a character. A folder ending in 表 (0x95 0x5C)
    // fails the IsCharacterStart test and still gets its separator. The empty test comes first
    // because back() needs at least one byte.
    if (kitFolder.empty() || kitFolder.back() != '\\' ||
        !IsCharacterStart(kitFolder, kitFolder.size() - 1)) {
        kitFolder += '\\';
    }
    const auto nativeFolder = NativePath(kitFolder);
    if (!nativeFolder) {
        errno = EINVAL;
        return {};
    }
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // Only a name already taken leads to another try; any other failure returns at once.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::uint8_t random[6] = {};
        if (!FillWithSystemRandom(random, sizeof random)) {
            errno = EIO;
            return {};
        }
        std::string name = prefix;
        // The 1 taken off is the terminating zero, which must never land in a name. That leaves 62
        // characters: a byte of 200 gives 200 % 62 = 14, the letter O.
        for (const std::uint8_t byte : random) name += kLetters[byte % (sizeof kLetters - 1)];
        const std::string native = *nativeFolder + name;
        const auto systemPath = win32::SystemPath(native);
        if (!systemPath) return {};
        // Deleted on close: the system removes it with the last handle, also
        // when the process is killed.
        const HANDLE handle = CreateFileW(
            systemPath->c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, kShareAll, nullptr,
            CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            if (GetLastError() == ERROR_FILE_EXISTS) continue;
            win32::SetErrnoFromLastError();
            return {};
        }
        // Set before the descriptor is made, so a filled `path` does not prove success; check the
        // returned handle.
        path = KitPathFromNative(native).value_or(kitFolder + name);
        return FileHandle(DescriptorOf(handle, _O_RDWR));
    }
    errno = EEXIST;
    return {};
}

bool FileHandle::Seek(std::uint64_t offset) {
    // The system takes a signed offset, and a larger value would turn negative in the cast.
    // Seeking past the end is allowed and does not itself lengthen the file.
    if (offset > static_cast<std::uint64_t>(INT64_MAX)) {
        errno = EOVERFLOW;
        return false;
    }
    LARGE_INTEGER to{};
    to.QuadPart = static_cast<LONGLONG>(offset);
    if (SetFilePointerEx(HandleOf(descriptor_), to, nullptr, FILE_BEGIN) == 0) {
        win32::SetErrnoFromLastError();
        return false;
    }
    return true;
}

// Sets the size in both directions: a larger value than the present size extends the file.
bool FileHandle::Truncate(std::uint64_t sizeBytes) {
    if (sizeBytes > static_cast<std::uint64_t>(INT64_MAX)) {
        errno = EOVERFLOW;
        return false;
    }
    // By the file's information, which leaves the position where it is.
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = static_cast<LONGLONG>(sizeBytes);
    if (SetFileInformationByHandle(HandleOf(descriptor_), FileEndOfFileInfo, &end, sizeof end) ==
        0) {
        win32::SetErrnoFromLastError();
        return false;
    }
    return true;
}

bool FileHandle::SyncData() {
    // FlushFileBuffers writes the file's metadata along with its data, so this costs as much as a
    // full Sync.
    return Sync();
}

bool FileHandle::WriteOutRange(std::uint64_t offset, std::uint64_t sizeBytes) {
    // Subtracting avoids a sum that could wrap. With an offset of INT64_MAX - 10, a size of 10
    // passes and 11 is refused.
    if (offset > static_cast<std::uint64_t>(INT64_MAX) ||
        sizeBytes > static_cast<std::uint64_t>(INT64_MAX) - offset) {
        errno = EOVERFLOW;
        return false;
    }
    // Windows flushes a file whole, never a range of it.
    return Sync();
}

bool FileHandle::StartWriteOut(std::uint64_t, std::uint64_t) {
    // Windows has no write-out that does not wait for the disk.
    errno = ENOSYS;
    return false;
}

bool FileHandle::Sync() {
    const HANDLE handle = HandleOf(descriptor_);
    if (FlushFileBuffers(handle) != 0) return true;
    if (GetLastError() == ERROR_ACCESS_DENIED) {
        // Windows flushes only through a handle that may write, where fsync
        // takes a read-only descriptor too (the package step flushes the
        // archive it has read back): the same file, opened again to write.
        const win32::ScopedHandle writer(ReOpenFile(handle, GENERIC_WRITE, kShareAll, 0));
        // The second handle is only for the flush. The descriptor keeps its own handle, with its
        // rights and position unchanged.
        if (writer.IsValid() && FlushFileBuffers(writer.get()) != 0) return true;
    }
    win32::SetErrnoFromLastError();
    return false;
}

std::optional<FileHandle::Info> FileHandle::Stat() const {
    // Gives a closed object the same errno that fstat would.
    if (descriptor_ < 0) {
        errno = EBADF;
        return std::nullopt;
    }
    return InfoOfHandle(HandleOf(descriptor_));
}

std::optional<FileHandle::Info> NativeFileInfo(const std::string& nativePath) {
    // The handle lives only for this question, so the file may have changed by the time the caller
    // reads the answer.
    const win32::ScopedHandle file(win32::OpenForQuestions(nativePath, true));
    if (!file.IsValid()) return std::nullopt;
    return InfoOfHandle(file.get());
}

std::optional<std::string> FileHandle::FolderPlace(const std::string& nativeFolder) {
    const FileHandle folder = OpenFolder(nativeFolder);
    if (!folder.IsOpen()) return std::nullopt;
    auto root = PlaceOf(HandleOf(folder.descriptor_));
    // The closing separator makes the prefix test in LiesInsidePlace stop at a whole name: without
    // it, C:/kit would also match C:/kit2/a. A drive's root already ends in one.
    if (root && root->back() != '/') *root += '/';
    return root;
}

// `folderPlace` must come from FolderPlace, so that both sides are link-free paths from the same
// system call and can be compared byte for byte. Nothing means that the place could not be found
// out, which is not the same as false.
std::optional<bool> FileHandle::LiesInsidePlace(const std::string& folderPlace) const {
    if (descriptor_ < 0) return std::nullopt;
    const auto file = PlaceOf(HandleOf(descriptor_));
    if (!file) return std::nullopt;
    return file->starts_with(folderPlace);
}

bool FileHandle::LockExclusive() {
    // The whole of any length the file may ever have; waits for the holder.
    OVERLAPPED whole{};
    // Windows enforces such a lock: reads and writes of the range through other handles fail while
    // it is held, even within this process. It ends when the handle is closed.
    if (LockFileEx(HandleOf(descriptor_), LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole) ==
        0) {
        win32::SetErrnoFromLastError();
        return false;
    }
    return true;
}

std::optional<Text> CurrentFolder() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        // Same length rule as in PlaceOf. The loop also covers another thread changing to a folder
        // with a longer path between two calls.
        const DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
        if (length == 0) return std::nullopt;
        if (length < buffer.size()) {
            auto native = win32::NativeFromSystem({buffer.data(), length});
            if (!native) return std::nullopt;
            return KitPathFromNative(*native);
        }
        buffer.resize(length + 1);
    }
}

}  // namespace teishutsu
