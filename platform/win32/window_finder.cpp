#include "platform/window_finder.h"

#include <windows.h>

#include <cstdint>

#include "platform/win32/wide_text.h"
#include "platform/window_matching.h"

namespace teishutsu {
namespace {

struct TopLevelWindow {
    HWND handle;
    std::string className;
    std::string title;
    bool shown;  // on view or minimised
};

std::string Utf8Of(const wchar_t* text, int length) {
    if (length <= 0) return {};
    return win32::Utf8FromWide(std::wstring_view(text, static_cast<std::size_t>(length)))
        .value_or(std::string());
}

BOOL CALLBACK CollectWindow(HWND window, LPARAM context) {
    auto& windows = *reinterpret_cast<std::vector<TopLevelWindow>*>(context);
    // Class names hold at most 256 characters; a title longer than this
    // buffer is nobody's folder or office window.
    wchar_t className[257] = {};
    wchar_t title[1024] = {};
    const int classLength = GetClassNameW(window, className, 257);
    const int titleLength = GetWindowTextW(window, title, 1024);
    windows.push_back({window, Utf8Of(className, classLength), Utf8Of(title, titleLength),
                       IsWindowVisible(window) != 0 || IsIconic(window) != 0});
    return TRUE;
}

// Every top-level window of the desktop, in the system's order (top first).
std::vector<TopLevelWindow> TopLevelWindows() {
    std::vector<TopLevelWindow> windows;
    EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&windows));
    return windows;
}

WindowHandle HandleOf(HWND window) {
    return static_cast<WindowHandle>(HandleToULong(window));
}

}  // namespace

bool Win32WindowFinder::HasShownWindowOfClass(const std::vector<std::string>& classNames) const {
    for (const TopLevelWindow& window : TopLevelWindows()) {
        if (window.shown && ClassIsOneOf({window.className, window.className}, classNames)) {
            return true;
        }
    }
    return false;
}

std::vector<WindowHandle> Win32WindowFinder::FindWindowsByTitle(const std::string& title) const {
    std::vector<WindowHandle> matches;
    if (title.empty()) return matches;
    for (const TopLevelWindow& window : TopLevelWindows()) {
        if (EqualsIgnoringAsciiCase(window.title, title))
            matches.push_back(HandleOf(window.handle));
    }
    return matches;
}

std::vector<WindowHandle> Win32WindowFinder::FindFolderWindows(
    const std::string& folderTitle) const {
    // Explorer titles a folder's window with its name or its path and
    // nothing else; the Linux file managers' suffixes name no window here.
    if (folderTitle.empty()) return {};
    std::vector<TitledWindow> windows;
    for (const TopLevelWindow& window : TopLevelWindows()) {
        windows.push_back({HandleOf(window.handle), window.title});
    }
    return FirstWindowOfEachTitle(windows, {folderTitle});
}

bool Win32WindowFinder::RequestClose(WindowHandle window) const {
    const HWND handle = static_cast<HWND>(ULongToHandle(window));
    return IsWindow(handle) != 0 && PostMessageW(handle, WM_CLOSE, 0, 0) != 0;
}

}  // namespace teishutsu
