#include <algorithm>

#include "platform/window_finder.h"
#include "platform/window_matching.h"

namespace teishutsu {

WindowHandle FakeWindowFinder::Add(std::string className, std::string title) {
    Window window;
    window.className = std::move(className);
    window.title = std::move(title);
    return Add(std::move(window));
}

WindowHandle FakeWindowFinder::Add(Window window) {
    window.handle = nextHandle_;
    windows_.push_back(std::move(window));
    return nextHandle_++;
}

bool FakeWindowFinder::HasShownWindowOfClass(const std::vector<std::string>& classNames) const {
    return std::any_of(windows_.begin(), windows_.end(), [&](const Window& w) {
        return w.shown && ClassIsOneOf({w.instance, w.className}, classNames);
    });
}

std::vector<WindowHandle> FakeWindowFinder::FindWindowsByTitle(const std::string& title) const {
    std::vector<WindowHandle> matches;
    if (title.empty()) return matches;
    for (const Window& window : windows_) {
        if (EqualsIgnoringAsciiCase(window.title, title)) matches.push_back(window.handle);
    }
    return matches;
}

std::vector<WindowHandle> FakeWindowFinder::FindFolderWindows(
    const std::string& folderTitle) const {
    std::vector<TitledWindow> windows;
    for (const Window& window : windows_) windows.push_back({window.handle, window.title});
    return FirstWindowOfEachFolderTitle(windows, folderTitle);
}

bool FakeWindowFinder::RequestClose(WindowHandle window) const {
    closeRequests_.push_back(window);
    const auto found = std::find_if(windows_.begin(), windows_.end(),
                                    [&](const Window& w) { return w.handle == window; });
    if (found == windows_.end()) return false;
    windows_.erase(found);
    return true;
}

}  // namespace teishutsu
