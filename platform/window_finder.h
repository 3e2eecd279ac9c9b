// Top-level windows of other programs: found by class or by title, and asked
// to close. On Windows these are FindWindow and a posted WM_CLOSE; here they
// go to the X server through xcb. Without an X server nothing is found and
// no request goes anywhere.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace teishutsu {

// A top-level window as the window system knows it (an X11 window id).
using WindowHandle = std::uint32_t;

class WindowFinder {
  public:
    virtual ~WindowFinder() = default;

    // True when a main window of an application is on view: a top-level
    // window whose WM_CLASS class or instance is one of `classNames` (UTF-8),
    // shown or minimised. Letter case is ignored for ASCII letters, as
    // Windows ignores it for window class names. A window that was never
    // mapped, or that its client withdrew, does not count: office suites keep
    // hidden top-level windows of their own class. Empty names find nothing.
    virtual bool HasShownWindowOfClass(const std::vector<std::string>& classNames) const = 0;

    // False where windows of other programs may be hidden from this finder,
    // so that finding none says nothing: in a Wayland session, whose native
    // clients the X server never sees.
    virtual bool SeesEveryWindow() const = 0;

    // The top-level windows whose whole title is `title` (UTF-8), ASCII
    // letter case ignored. The title is _NET_WM_NAME, or WM_NAME in whatever
    // encoding the client set it (COMPOUND_TEXT from xterm and other older
    // clients). An empty title finds nothing.
    virtual std::vector<WindowHandle> FindWindowsByTitle(const std::string& title) const = 0;

    // The windows that show the folder titled `folderTitle` (its name or its
    // path, UTF-8) in a file manager: for each whole title a file manager of
    // this system gives it (on Linux those of FolderWindowTitles, on Windows
    // the text alone), in that order, the first top-level window found with
    // that title, compared as above. So a folder open in two file managers
    // has both windows found, and a second window with one title is not, as
    // Windows finds one window per title.
    virtual std::vector<WindowHandle> FindFolderWindows(const std::string& folderTitle) const = 0;

    // Asks the window to close as its close button would: WM_DELETE_WINDOW
    // when the client takes it, else _NET_CLOSE_WINDOW through a running
    // window manager, which closes the window its own way (for a client
    // that does not take WM_DELETE_WINDOW that may mean ending the client,
    // as Windows destroys a window that does not handle WM_CLOSE). This
    // process never kills anything itself. False when no request could be
    // delivered (no server, no such window, no way to ask).
    virtual bool RequestClose(WindowHandle window) const = 0;
};

// The X11 finder. Each call opens its own short connection, so a server
// that comes or goes between calls is seen as it is.
class X11WindowFinder final : public WindowFinder {
  public:
    // An empty display name means $DISPLAY.
    explicit X11WindowFinder(std::string displayName = {}) : displayName_(std::move(displayName)) {}

    bool HasShownWindowOfClass(const std::vector<std::string>& classNames) const override;
    // False when $WAYLAND_DISPLAY names a compositor (platform/display_probe.h).
    bool SeesEveryWindow() const override;
    std::vector<WindowHandle> FindWindowsByTitle(const std::string& title) const override;
    std::vector<WindowHandle> FindFolderWindows(const std::string& folderTitle) const override;
    bool RequestClose(WindowHandle window) const override;

  private:
    std::string displayName_;
};

// The Windows build's: top-level windows from EnumWindows, their class by
// GetClassNameW and their title by GetWindowTextW; a close request is a
// posted WM_CLOSE. A folder's window is the first whose whole title is the
// folder's text itself, as Explorer titles it; the Linux file managers'
// forms of FolderWindowTitles do not apply. A window handle fits the 32 bits of WindowHandle, as
// Windows keeps handles 32-bit for 32-bit programs.
class Win32WindowFinder final : public WindowFinder {
  public:
    bool HasShownWindowOfClass(const std::vector<std::string>& classNames) const override;
    bool SeesEveryWindow() const override { return true; }
    std::vector<WindowHandle> FindWindowsByTitle(const std::string& title) const override;
    std::vector<WindowHandle> FindFolderWindows(const std::string& folderTitle) const override;
    bool RequestClose(WindowHandle window) const override;
};

#ifdef _WIN32
using SystemWindowFinder = Win32WindowFinder;
#else
using SystemWindowFinder = X11WindowFinder;
#endif

// Windows made up by a test; close requests are recorded, and a requested
// window goes away as a cooperative client's would.
class FakeWindowFinder final : public WindowFinder {
  public:
    struct Window {
        WindowHandle handle = 0;
        std::string className;
        std::string title;
        std::string instance;
        bool shown = true;
    };

    WindowHandle Add(std::string className, std::string title);
    // A window with both parts of WM_CLASS, shown or hidden.
    WindowHandle Add(Window window);
    // As in a Wayland session: windows may exist that the finder cannot see.
    void SetSeesEveryWindow(bool sees) { seesEveryWindow_ = sees; }

    bool HasShownWindowOfClass(const std::vector<std::string>& classNames) const override;
    bool SeesEveryWindow() const override { return seesEveryWindow_; }
    std::vector<WindowHandle> FindWindowsByTitle(const std::string& title) const override;
    std::vector<WindowHandle> FindFolderWindows(const std::string& folderTitle) const override;
    bool RequestClose(WindowHandle window) const override;

    const std::vector<Window>& windows() const { return windows_; }
    const std::vector<WindowHandle>& closeRequests() const { return closeRequests_; }

  private:
    mutable std::vector<Window> windows_;
    mutable std::vector<WindowHandle> closeRequests_;
    WindowHandle nextHandle_ = 0x100001;
    bool seesEveryWindow_ = true;
};

}  // namespace teishutsu
