// How the window finders of both systems compare what they find: titles and
// class names without regard to ASCII letter case, as Windows compares them.
#pragma once

#include <string>
#include <vector>

#include "platform/window_finder.h"

namespace teishutsu {

bool EqualsIgnoringAsciiCase(const std::string& a, const std::string& b);

// A top-level window with the title it had when it was listed.
struct TitledWindow {
    WindowHandle handle;
    std::string title;
};

// For each of `titles`, in its order, the first of `windows` whose whole
// title is that one.
std::vector<WindowHandle> FirstWindowOfEachTitle(const std::vector<TitledWindow>& windows,
                                                 const std::vector<std::string>& titles);

// FirstWindowOfEachTitle for the titles of FolderWindowTitles(folderTitle):
// the folder windows of the Linux file managers.
std::vector<WindowHandle> FirstWindowOfEachFolderTitle(const std::vector<TitledWindow>& windows,
                                                       const std::string& folderTitle);

// The two parts of a window's class (X11's WM_CLASS: instance and class; a
// Windows class name is both).
struct WindowClassParts {
    std::string instance;
    std::string className;
};

// True when either part is one of `classNames`; empty names match nothing.
bool ClassIsOneOf(const WindowClassParts& parts, const std::vector<std::string>& classNames);

}  // namespace teishutsu
