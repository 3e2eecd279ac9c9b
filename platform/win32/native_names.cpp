#include "platform/native_names.h"

#include <windows.h>

#include "platform/file_system.h"
#include "platform/win32/native_path.h"

namespace teishutsu {

bool NativeNameExists(const std::string& nativePath) {
    const auto path = win32::SystemPath(nativePath);
    return path && GetFileAttributesW(path->c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::vector<std::string> NamesInNativeFolder(const std::string& nativeFolder) {
    std::vector<std::string> names;
    const auto folder = win32::SystemPath(nativeFolder);
    if (!folder) return names;
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileExW(win32::AllEntriesOf(*folder).c_str(), FindExInfoBasic,
                                           &found, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        const std::wstring_view name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        if (auto native = win32::NativeFromSystem(name)) names.push_back(std::move(*native));
    } while (FindNextFileW(search, &found) != 0);
    FindClose(search);
    return names;
}

std::string NativePathFromSystem(const std::string& systemPath) {
    std::string native = systemPath;
    for (char& c : native) {
        if (c == '\\') c = '/';
    }
    return native;
}

std::string SystemPathFromNative(const std::string& nativePath) {
    std::string system = nativePath;
    for (char& c : system) {
        if (c == '/') c = '\\';
    }
    return system;
}

}  // namespace teishutsu
