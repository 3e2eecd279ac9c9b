// What a proctor is to do about a file or folder the examinee's user cannot
// use, from its cause: a read-only medium cannot be mended in place (copy
// the kit), another user's file needs chown, a mode that shuts its owner
// out needs chmod. The commands name the path, quoted for a shell.
#pragma once

#include <string>

namespace teishutsu {

enum class AccessNeed {
    kReadFile,     // the build reads it
    kWriteFile,    // the run writes it
    kUseFolder,    // the walk lists it and the build reads what is in it
    kWriteFolder,  // the run creates files in it
};

// One or two sentences of UTF-8. `systemError` is the errno of what failed
// (0 when the refusal came from the attribute rule rather than the system).
std::string AccessAdvice(const std::string& nativePath, int systemError, AccessNeed need);

// The system's reason for `systemError` in UTF-8, to stand in parentheses
// inside a sentence (without its closing "。").
std::string SystemReason(int systemError);

// `text` in single quotes for a POSIX shell.
std::string ShellQuoted(const std::string& text);

}  // namespace teishutsu
