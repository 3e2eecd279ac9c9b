#include "platform/file_mode.h"

#include <windows.h>

#include <cerrno>

#include "platform/win32/wide_text.h"

namespace teishutsu {

// Windows keeps who may do what in the file's access list, not in mode
// bits: there are none to report, and the callers give the advice of the
// access list instead.
std::optional<FileMode> NativeFileMode(const std::string&) {
    errno = ENOSYS;
    return std::nullopt;
}

std::string EffectiveUserName() {
    wchar_t name[256 + 1] = {};
    DWORD length = sizeof name / sizeof name[0];
    if (GetUserNameW(name, &length) == 0 || length <= 1) return "?";
    return win32::Utf8FromWide(std::wstring_view(name, length - 1)).value_or("?");
}

// An administrator still meets the access lists and the read-only
// attribute: nothing on Windows passes every check the way root does.
bool RunsAsSuperuser() {
    return false;
}

}  // namespace teishutsu
