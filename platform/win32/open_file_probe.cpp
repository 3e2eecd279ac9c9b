#include "platform/open_file_probe.h"

#include <windows.h>

#include "platform/file_system.h"
#include "platform/win32/native_path.h"

namespace teishutsu {
namespace {

bool NameExists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// LibreOffice's ".~lock.<name>#" or Office's "~$<name>" beside the file.
bool HasOfficeLockFile(const std::string& nativePath) {
    const std::string_view name = win32::NameOfNative(nativePath);
    const std::string folder = nativePath.substr(0, nativePath.size() - name.size());
    const auto libreOffice = win32::SystemPath(folder + ".~lock." + std::string(name) + "#");
    const auto office = win32::SystemPath(folder + "~$" + std::string(name));
    return (libreOffice && NameExists(*libreOffice)) || (office && NameExists(*office));
}

std::optional<LocalTime> LastWriteOf(HANDLE file) {
    FILETIME written{};
    FILETIME local{};
    SYSTEMTIME parts{};
    if (GetFileTime(file, nullptr, nullptr, &written) == 0 ||
        FileTimeToLocalFileTime(&written, &local) == 0 ||
        FileTimeToSystemTime(&local, &parts) == 0) {
        return std::nullopt;
    }
    return LocalTime{parts.wYear,   parts.wMonth,  parts.wDay, parts.wHour,
                     parts.wMinute, parts.wSecond, 0};
}

}  // namespace

SystemOpenFileProbe::SystemOpenFileProbe(Method method) : method_(method) {}

std::vector<ProbedFile> SystemOpenFileProbe::Examine(
    const std::vector<std::string>& nativePaths) const {
    std::vector<ProbedFile> files(nativePaths.size());
    for (std::size_t i = 0; i < nativePaths.size(); ++i) {
        ProbedFile& file = files[i];
        file.officeLockFile = HasOfficeLockFile(nativePaths[i]);
        const auto path = win32::SystemPath(nativePaths[i]);
        if (!path) continue;
        // The design's own question: no sharing allowed, so the open fails
        // while any other process has the file open.
        const win32::ScopedHandle open(CreateFileW(path->c_str(), GENERIC_READ, 0, nullptr,
                                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!open.IsValid()) {
            if (GetLastError() == ERROR_SHARING_VIOLATION) file.hold = FileHold::kHeldElsewhere;
            continue;
        }
        BY_HANDLE_FILE_INFORMATION info{};
        if (GetFileType(open.get()) != FILE_TYPE_DISK ||
            GetFileInformationByHandle(open.get(), &info) == 0 ||
            (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            continue;
        }
        file.lastWrite = LastWriteOf(open.get());
        if (file.lastWrite) file.hold = FileHold::kFree;
    }
    return files;
}

}  // namespace teishutsu
