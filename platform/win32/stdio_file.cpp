#include "platform/stdio_file.h"

#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>

#include "platform/win32/wide_text.h"

namespace teishutsu {
namespace {

bool FileIdentity(HANDLE file, BY_HANDLE_FILE_INFORMATION& identity) {
    return file != INVALID_HANDLE_VALUE && GetFileInformationByHandle(file, &identity) != 0;
}

}  // namespace

std::FILE* OpenStdioFile(const std::string& nativePath, const char* mode) {
    const auto path = win32::WideFromUtf8(nativePath);
    const auto wideMode = win32::WideFromUtf8(mode);
    if (!path || !wideMode) {
        errno = EINVAL;
        return nullptr;
    }
    return _wfopen(path->c_str(), wideMode->c_str());
}

bool RemoveStdioFile(const std::string& nativePath) {
    const auto path = win32::WideFromUtf8(nativePath);
    if (!path) {
        errno = EINVAL;
        return false;
    }
    return _wremove(path->c_str()) == 0;
}

bool IsSameFile(std::FILE* open, const std::string& nativePath) {
    const auto path = win32::WideFromUtf8(nativePath);
    if (!path) return false;
    BY_HANDLE_FILE_INFORMATION openIdentity{};
    const auto openHandle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(open)));
    if (!FileIdentity(openHandle, openIdentity)) return false;
    // No access asked and every sharing allowed: the question must not fail
    // on, or get in the way of, a file someone holds open. Backup semantics
    // let a folder be opened too.
    const HANDLE other =
        CreateFileW(path->c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    BY_HANDLE_FILE_INFORMATION otherIdentity{};
    const bool known = FileIdentity(other, otherIdentity);
    if (other != INVALID_HANDLE_VALUE) CloseHandle(other);
    return known && openIdentity.dwVolumeSerialNumber == otherIdentity.dwVolumeSerialNumber &&
           openIdentity.nFileIndexHigh == otherIdentity.nFileIndexHigh &&
           openIdentity.nFileIndexLow == otherIdentity.nFileIndexLow;
}

}  // namespace teishutsu
