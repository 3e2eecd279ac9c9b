#include "platform/native_names.h"

#include <dirent.h>
#include <sys/stat.h>

#include <memory>
#include <string_view>

#include "platform/file_system.h"

namespace teishutsu {

bool NativeNameExists(const std::string& nativePath) {
    struct stat info {};
    return ::lstat(nativePath.c_str(), &info) == 0;
}

std::vector<std::string> NamesInNativeFolder(const std::string& nativeFolder) {
    std::vector<std::string> names;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(
        ::opendir(nativeFolder.empty() ? "." : nativeFolder.c_str()), ::closedir);
    if (!dir) return names;
    while (const dirent* item = ::readdir(dir.get())) {
        const std::string_view name = item->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
    return names;
}

std::string NativePathFromSystem(const std::string& systemPath) {
    return systemPath;
}

std::string SystemPathFromNative(const std::string& nativePath) {
    return nativePath;
}

}  // namespace teishutsu
