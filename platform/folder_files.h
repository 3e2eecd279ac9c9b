// Files opened and looked up by their native paths one after another, most
// of them in the folder of the one before (the package step reads the
// answer folder file by file). On POSIX the folder of the last path is held
// open, so each file costs a look-up of its own name rather than of every
// folder above it. Windows opens by path.
#pragma once

#include <optional>
#include <string>

#include "platform/file_handle.h"

namespace teishutsu {

class FolderFiles {
  public:
    // FileHandle::OpenNative of `nativePath`: the same file and the same
    // errno. A folder held that was renamed meanwhile still gives its own
    // files (the answer folder renamed during a build); one removed gives
    // way to what is at its path now.
    FileHandle Open(const std::string& nativePath, FileHandle::Mode mode, FileHandle::Info& opened);
    // NativeFileInfo of `nativePath`.
    std::optional<FileHandle::Info> InfoOf(const std::string& nativePath);
    // Lets go of the folder held open.
    void Release();

  private:
    // The folder of `nativePath` held open, and name_ set to the path's
    // last name; false for a path that has no folder part or whose folder
    // cannot be opened (the path is then used whole).
    bool Hold(const std::string& nativePath);

    std::string folderPath_;
    std::string name_;
    FileHandle folder_;
    bool held_ = false;  // folderPath_ was tried: folder_ is its handle, or not open
};

}  // namespace teishutsu
