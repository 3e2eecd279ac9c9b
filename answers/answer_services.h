// The operating-system services the survey and the pre-submission checks
// ask, gathered so that the screens and the tools pass the real ones and the
// tests pass fakes.
#pragma once

#include "platform/open_file_probe.h"
#include "platform/running_apps.h"
#include "platform/window_finder.h"

namespace teishutsu {

struct AnswerServices {
    const OpenFileProbe& openFiles;
    const WindowFinder& windows;
    const RunningApps& runningApps;
};

// The real services of this platform.
class SystemAnswerServices {
  public:
    AnswerServices services() const { return {openFiles_, windows_, runningApps_}; }

  private:
    SystemOpenFileProbe openFiles_;
    SystemWindowFinder windows_;
    SystemRunningApps runningApps_;
};

// Fakes for the tests of the screens and the checks; every member can be
// set up before `services()` is handed over.
struct FakeAnswerServices {
    FakeOpenFileProbe openFiles;
    FakeWindowFinder windows;
    FakeRunningApps runningApps;

    AnswerServices services() const { return {openFiles, windows, runningApps}; }
};

}  // namespace teishutsu
