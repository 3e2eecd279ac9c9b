// The stand-in windows of tests/windows/office_window, started from a test
// under Wine: a copy of the program of a chosen name beside the test
// program, showing a window of a chosen class and title.
#pragma once

#include <windows.h>

#include <string>

#include "tests/win32_piped_child.h"

namespace teishutsu::test {

class OfficeWindowProcess : public PipedChild {
  public:
    // Starts `program` ("excel.exe") with a window of `className` titled
    // `title` (UTF-8), and waits until it says that its window is shown:
    // check ready().
    OfficeWindowProcess(const std::string& program, const std::string& className,
                        const std::string& title)
        : PipedChild(program, {className, title}) {}

    // Posts WM_APP to the stand-in's window (found by its title) and
    // returns the line it says next: "posted" when no close request had
    // been posted to that window before, else "WM_CLOSE". A window that
    // already went said why before it went.
    std::string NextAfterPost(const std::string& title) {
        const HWND window = FindWindowW(nullptr, WideOf(title).c_str());
        if (window != nullptr) PostMessageW(window, WM_APP, 0, 0);
        return ReadLine();
    }
};

}  // namespace teishutsu::test
