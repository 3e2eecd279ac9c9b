/*
 * Opens and examines files through one remembered folder handle, so that a run of paths in the
 * same folder opens it once. Both queries go through Hold, which changes the folder when needed,
 * and use the whole path when Hold fails or the name is not found.
 */
#include "platform/folder_files.h"

#include <cerrno>
#include <string_view>

namespace teishutsu {

bool FolderFiles::Hold(const std::string& nativePath) {
    const std::size_t slash = nativePath.rfind('/');
    if (slash == std::string::npos || slash + 1 == nativePath.size()) return false;
    const std::string_view folder =
        slash == 0 ? std::string_view("/") : std::string_view(nativePath).substr(0, slash);
    // A folder that failed to open counts as held too, so further files in it go by their whole
    // path without another attempt.
    if (!held_ || folder != folderPath_) {
        folderPath_.assign(folder);
        folder_ = FileHandle::OpenFolder(folderPath_);
        held_ = true;
    }
    if (!folder_.IsOpen()) return false;
    name_.assign(nativePath, slash + 1);
    return true;
}

FileHandle FolderFiles::Open(const std::string& nativePath, FileHandle::Mode mode,
                             FileHandle::Info& opened) {
    if (Hold(nativePath)) {
        FileHandle file = FileHandle::OpenInFolder(folder_, name_, nativePath, mode, opened);
        // A folder put anew at the held one's path since it was opened holds
        // what the path names now.
        if (file.IsOpen() || errno != ENOENT) return file;
    }
    return FileHandle::OpenNative(nativePath, mode, opened);
}

std::optional<FileHandle::Info> FolderFiles::InfoOf(const std::string& nativePath) {
    if (Hold(nativePath)) {
        auto info = FileHandle::InfoInFolder(folder_, name_, nativePath);
        if (info || errno != ENOENT) return info;
    }
    return NativeFileInfo(nativePath);
}

void FolderFiles::Release() {
    // Assigning an empty handle drops the held folder; the next Hold opens it afresh.
    folder_ = FileHandle();
    folderPath_.clear();
    held_ = false;
}

}  // namespace teishutsu
