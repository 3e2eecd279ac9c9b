// The walk below a folder that loses nothing: every file comes back with the
// name the file system gave it next to its kit form, and everything that
// cannot be listed or stored comes back as an item that says why, so that
// the survey can show it and the package step can refuse it by name.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/text.h"

namespace teishutsu {

enum class TreeItemState {
    kFile,              // a file that can be stored under its kit name
    kNoShiftJisName,    // its name has no Shift_JIS form
    kWindowsCharacter,  // its name holds \ / : * ? " < > | or a control character
    kWindowsName,       // Windows cannot create it: a device name, or a trailing space or dot
    kSameKitName,       // another name of its folder is the same name on Windows
    kNotAFile,          // a FIFO, a socket or a device
    kFolderUnreadable,  // a folder that cannot be listed (permission, read error)
    kPathTooLong,       // a path too long for the system to open
    kLinkOutside,       // a symbolic link that leads outside the boundary folder
    kLinkLoop,          // a symbolic link to a folder that holds the link
    kDanglingLink,      // a symbolic link that leads nowhere
    kUnreadable,        // an entry that cannot be examined
};

struct TreeItem {
    TreeItemState state = TreeItemState::kFile;
    bool isFolder = false;  // the item is a folder that stands for its contents
    // Below the root: the kit form with "\" (a "?" for each character that
    // has no CP932 form) and the native form with "/".
    Text relativePath;
    std::string nativeRelativePath;
    std::string nativePath;  // the full native path
    // kSameKitName: the other native name of the folder that Windows takes
    // for the same name.
    std::string otherNativeName;
    std::uint32_t attributes = 0;  // the Windows attribute word
    std::uint64_t sizeBytes = 0;
    int systemError = 0;  // errno, where the system said why
};

// What the examinee is to do about an item that is not kFile, in CP932, for
// the survey's line and the package step's refusal: the rename state for
// names the kit cannot hold, and so on.
Text ProblemText(TreeItemState state);

// Every file below `nativeRoot` and every item that stands in for what
// cannot be listed or stored, in the order NTFS lists a folder (the names
// compared by their UTF-16 code units once upper-cased, NtfsNameLess), the
// items of a sub-folder at the place where it was met. That is the order of
// the kit's own file system on the exam PCs, given here on every file system
// (ext4, FAT, Wine's folders list in orders of their own), so that the
// Linux and the Windows build archive one kit in one order. Hidden files and
// folders are there too (their attribute says so); hidden folders are
// entered. A symbolic link is followed when its target lies inside
// `nativeBoundary`: a link to a file is that file, a link to a folder is
// entered unless the folder holds the link (a loop). Two names of one
// folder that are one name where the kit is read (ReceivingSideForm: case,
// trailing spaces and dots, two characters with one CP932 form, a composed
// and a decomposed spelling) are both kSameKitName. A root that does not
// exist gives nothing; one that cannot be listed gives one item with an
// empty relative path.
// The order of NTFS's folder listings for two native names (UTF-8): their
// simple upper-case forms compared as UTF-16 code units, then the names'
// bytes, so that the order is total. A name that is not well-formed UTF-8
// comes after every one that is.
bool NtfsNameLess(const std::string& left, const std::string& right);

std::vector<TreeItem> WalkFileTree(const std::string& nativeRoot,
                                   const std::string& nativeBoundary);

// The same items handed to `visit` one at a time as they are met, which may
// take what it keeps out of them: a folder of tens of thousands of files is
// never held whole.
using TreeItemVisitor = std::function<void(TreeItem& item)>;
void WalkFileTree(const std::string& nativeRoot, const std::string& nativeBoundary,
                  const TreeItemVisitor& visit);

}  // namespace teishutsu
