#include "platform/folder_files.h"

namespace teishutsu {

// A handle of the folder would lend nothing to opens by path; holding one
// would only keep the examinee from renaming the folder meanwhile.

FileHandle FolderFiles::Open(const std::string& nativePath, FileHandle::Mode mode,
                             FileHandle::Info& opened) {
    return FileHandle::OpenNative(nativePath, mode, opened);
}

std::optional<FileHandle::Info> FolderFiles::InfoOf(const std::string& nativePath) {
    return NativeFileInfo(nativePath);
}

void FolderFiles::Release() {}

bool FolderFiles::Hold(const std::string&) {
    return false;
}

}  // namespace teishutsu
