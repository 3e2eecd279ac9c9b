// The native path of the Windows build, decided once for every service of
// platform/win32: UTF-8 with "/" as separator, the form the POSIX build uses
// too, so that the layers above join and split native paths one way on both
// systems ("C:/exam/site/答案.txt", "//server/share/kit/"). It becomes
// UTF-16 with "\" only at each system call, made absolute and given the
// "\\?\" prefix ("\\?\UNC\" for a share), so that a path longer than 260
// characters works like any other and no name goes through the ANSI code
// page. Paths the system gives back ("C:\exam\site", "\\?\C:\…") take the
// "/" form before they leave this layer.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

namespace teishutsu::win32 {

// The form a system call takes: absolute, "\" separators, the long-path
// prefix. Nothing (errno EINVAL) when `nativePath` is not valid UTF-8.
std::optional<std::wstring> SystemPath(std::string_view nativePath);

// A path the system gave, in the native form: "\" becomes "/", the
// long-path prefix goes ("\\?\C:\a" gives "C:/a", "\\?\UNC\s\x" gives
// "//s/x"). Nothing when it holds a lone surrogate.
std::optional<std::string> NativeFromSystem(std::wstring_view systemPath);

// The search pattern of every entry of a folder in system form.
std::wstring AllEntriesOf(const std::wstring& systemFolder);

// The name after the last separator of a native path.
std::string_view NameOfNative(std::string_view nativePath);

// Sets errno from a Windows error code (GetLastError()), so that every
// caller words its reason from one table (platform/system_error_text.h).
int ErrnoFromWindowsError(DWORD error);
void SetErrnoFromLastError();

// A handle closed when it goes out of scope.
class ScopedHandle {
  public:
    explicit ScopedHandle(HANDLE handle) : handle_(handle) {}
    ~ScopedHandle() {
        if (IsValid()) CloseHandle(handle_);
    }
    ScopedHandle(const ScopedHandle&) = delete;
    ScopedHandle& operator=(const ScopedHandle&) = delete;
    bool IsValid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
    HANDLE get() const { return handle_; }

  private:
    HANDLE handle_;
};

// Opens `nativePath` for the question asked of it, never in anyone's way:
// no access asked, every sharing allowed, a folder too. A reparse point is
// opened itself unless `followLink`. Invalid on failure (errno set).
HANDLE OpenForQuestions(std::string_view nativePath, bool followLink);

// Seconds since 1970 and the nanoseconds within, of a file time.
struct UnixTime {
    std::int64_t seconds = 0;
    std::int64_t nanoseconds = 0;
};
UnixTime UnixTimeFromFileTime(const FILETIME& time);

}  // namespace teishutsu::win32
