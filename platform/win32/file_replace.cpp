#include "platform/file_replace.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>

#include "platform/win32/native_path.h"

namespace teishutsu {
namespace {

// All of `data`, in as many WriteFile calls as it takes.
bool WriteWhole(HANDLE file, std::string_view data) {
    while (!data.empty()) {
        const DWORD chunk =
            static_cast<DWORD>(std::min<std::size_t>(data.size(), std::size_t{1} << 30));
        DWORD written = 0;
        if (WriteFile(file, data.data(), chunk, &written, nullptr) == 0 || written == 0) {
            return false;
        }
        data.remove_prefix(written);
    }
    return true;
}

std::string FolderOf(const std::string& nativePath) {
    const std::size_t slash = nativePath.rfind('/');
    return slash == std::string::npos ? std::string(".") : nativePath.substr(0, slash);
}

// A new file of a fresh name beside `target`, open for writing.
HANDLE CreateTemporaryBeside(const std::string& target, std::wstring& temporary) {
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The process id and the counter make the name unique within this
        // process; CREATE_NEW catches every other clash.
        const std::string name = FolderOf(target) + "/." +
                                 std::string(win32::NameOfNative(target)) + "." +
                                 std::to_string(GetCurrentProcessId()) + "." +
                                 std::to_string(++counter) + "." + std::to_string(GetTickCount64());
        const auto wide = win32::SystemPath(name);
        if (!wide) return INVALID_HANDLE_VALUE;
        temporary = *wide;
        HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return file;
    }
    SetLastError(ERROR_FILE_EXISTS);
    return INVALID_HANDLE_VALUE;
}

// Overwrites the file where it stands, without the protection of a rename.
bool RewriteInPlace(const std::wstring& target, std::string_view contents) {
    const win32::ScopedHandle file(CreateFileW(target.c_str(), GENERIC_WRITE,
                                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsValid()) return false;
    return WriteWhole(file.get(), contents) && SetEndOfFile(file.get()) != 0 &&
           FlushFileBuffers(file.get()) != 0;
}

}  // namespace

ReplaceCheck CheckReplace(const std::string& nativePath, std::uint64_t maxBytes) {
    const auto wide = win32::SystemPath(nativePath);
    if (!wide) return ReplaceCheck::kRefused;
    const win32::ScopedHandle question(win32::OpenForQuestions(nativePath, true));
    if (!question.IsValid()) {
        return errno == ENOENT ? ReplaceCheck::kMissing : ReplaceCheck::kRefused;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileInformationByHandle(question.get(), &info) == 0 ||
        GetFileType(question.get()) != FILE_TYPE_DISK ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0) {
        return ReplaceCheck::kRefused;
    }
    const std::uint64_t size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
    if (size > maxBytes) return ReplaceCheck::kRefused;
    // The access the writer needs, asked of the system itself: the file's
    // security, a program that holds it without sharing.
    const win32::ScopedHandle writer(CreateFileW(wide->c_str(), GENERIC_WRITE,
                                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    return writer.IsValid() ? ReplaceCheck::kWritable : ReplaceCheck::kRefused;
}

bool ReplaceFileContents(const std::string& nativeTarget, std::string_view contents) {
    const auto target = win32::SystemPath(nativeTarget);
    if (!target) return false;
    const DWORD attributes = GetFileAttributesW(target->c_str());
    const bool existing = attributes != INVALID_FILE_ATTRIBUTES;
    std::wstring temporary;
    HANDLE created = CreateTemporaryBeside(nativeTarget, temporary);
    if (created == INVALID_HANDLE_VALUE) {
        // A folder that takes no new files but holds a file the user may
        // write: the platform writer would write the file in place.
        return existing && GetLastError() == ERROR_ACCESS_DENIED &&
               RewriteInPlace(*target, contents);
    }
    bool ok = false;
    {
        const win32::ScopedHandle file(created);
        ok = WriteWhole(file.get(), contents) && FlushFileBuffers(file.get()) != 0;
    }
    // The attributes the user gave the file (hidden, system) stay with it,
    // set before the rename so that no reader sees the file without them.
    constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                            FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    if (ok && existing && (attributes & kKept) != 0) {
        ok = SetFileAttributesW(temporary.c_str(), attributes & kKept) != 0;
    }
    if (ok) {
        // ReplaceFileW gives the new file the old one's security and owner,
        // as the POSIX side keeps the mode and owner.
        ok = existing ? ReplaceFileW(target->c_str(), temporary.c_str(), nullptr,
                                     REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) != 0
                      : MoveFileExW(temporary.c_str(), target->c_str(),
                                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    }
    if (!ok) DeleteFileW(temporary.c_str());
    return ok;
}

}  // namespace teishutsu
