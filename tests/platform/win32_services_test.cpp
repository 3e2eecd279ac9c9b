// The Win32 services that answer about other processes, asked while a second
// Wine process (tests/platform/win32_holder) holds a file, a mutex or a
// window: the answers a Linux process could never give under Wine.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/instance_lock.h"
#include "platform/open_file_probe.h"
#include "platform/running_apps.h"
#include "platform/window_finder.h"
#include "scratch_folder.h"
#include "win32_piped_child.h"

namespace teishutsu {
namespace {

namespace fs = std::filesystem;

constexpr char kHolderName[] = "win32_holder.exe";

// The holder (tests/platform/win32_holder), built beside the test program:
// it holds a file, a mutex or a window as told, says "ready", and lets go of
// it when its input is closed.
class Holder : public test::PipedChild {
  public:
    Holder(const std::string& mode, const std::string& what, const std::string& more = {})
        : PipedChild(kHolderName, Arguments(mode, what, more)) {}

    // Ends the holder's input and waits for its end.
    void Release() { Quit(); }

  private:
    static std::vector<std::string> Arguments(const std::string& mode, const std::string& what,
                                              const std::string& more) {
        std::vector<std::string> arguments{mode, what};
        if (!more.empty()) arguments.push_back(more);
        return arguments;
    }
};

TEST(Win32OpenFileProbe, AFileAnotherProcessHoldsWithoutSharingIsHeld) {
    const fs::path folder = testing_support::MakeScratchFolder("teishutsu-probe-");
    ASSERT_FALSE(folder.empty());
    const fs::path file = folder / testing_support::Utf8Path("売上集計表.xlsx");
    std::ofstream(file, std::ios::binary) << "sheet";
    const std::string native = testing_support::NativeOf(file);
    const std::string missing = testing_support::NativeOf(folder / "missing.xlsx");
    const SystemOpenFileProbe probe;
    struct Case {
        const char* what;
        bool held;
        std::string path;
        FileHold expected;
    };
    const Case cases[] = {
        {"free", false, native, FileHold::kFree},
        {"held by another process", true, native, FileHold::kHeldElsewhere},
        {"missing", false, missing, FileHold::kCannotOpen},
    };
    for (const Case& c : cases) {
        std::optional<Holder> holder;
        if (c.held) {
            holder.emplace("file", native);
            ASSERT_TRUE(holder->ready()) << holder->firstLine();
        }
        const std::vector<ProbedFile> probed = probe.Examine({c.path});
        ASSERT_EQ(probed.size(), 1U);
        EXPECT_EQ(probed[0].hold, c.expected) << c.what;
        EXPECT_EQ(probed[0].lastWrite.has_value(), c.expected == FileHold::kFree) << c.what;
    }
    // The holder's end lets the file go.
    EXPECT_EQ(probe.Examine({native})[0].hold, FileHold::kFree);
    fs::remove_all(folder);
}

TEST(Win32InstanceLock, OnlyACopyThatHoldsTheMutexCounts) {
    const std::string name = "Local\\teishutsu-test-" + std::to_string(GetCurrentProcessId());
    struct Case {
        const char* what;
        const char* holderMode;  // nullptr: no other process
        InstanceLock::State expected;
        bool holderSeen;
    };
    const Case cases[] = {
        {"nobody", nullptr, InstanceLock::State::kAcquired, false},
        {"a copy holds it", "mutex", InstanceLock::State::kHeldElsewhere, true},
        {"a check has a handle only", "handle", InstanceLock::State::kAcquired, false},
    };
    for (const Case& c : cases) {
        std::optional<Holder> holder;
        if (c.holderMode != nullptr) {
            holder.emplace(c.holderMode, name);
            ASSERT_TRUE(holder->ready()) << c.what << ": " << holder->firstLine();
        }
        EXPECT_EQ(InstanceLockHolder(name).has_value(), c.holderSeen) << c.what;
        const InstanceLock lock = InstanceLock::TryAcquire(name);
        EXPECT_EQ(lock.state(), c.expected) << c.what;
        // This process holding it is no other copy.
        if (lock.state() == InstanceLock::State::kAcquired) {
            EXPECT_FALSE(InstanceLockHolder(name).has_value()) << c.what;
        }
    }
}

TEST(Win32InstanceLock, AMutexItsHolderLeftWithoutReleasingIsTaken) {
    const std::string name = "Local\\teishutsu-abandoned-" + std::to_string(GetCurrentProcessId());
    // A handle of this process keeps the mutex in being after its holder.
    const HANDLE kept = CreateMutexW(nullptr, FALSE, test::WideOf(name).c_str());
    ASSERT_NE(kept, nullptr);
    {
        Holder holder("mutex", name);
        ASSERT_TRUE(holder.ready()) << holder.firstLine();
        EXPECT_EQ(InstanceLock::TryAcquire(name).state(), InstanceLock::State::kHeldElsewhere);
    }
    EXPECT_EQ(InstanceLock::TryAcquire(name).state(), InstanceLock::State::kAcquired);
    CloseHandle(kept);
}

TEST(Win32RunningApps, ProcessesCountOnlyWhereTheServerIsNotRegistered) {
    Holder holder("handle", "Local\\teishutsu-running-" + std::to_string(GetCurrentProcessId()));
    ASSERT_TRUE(holder.ready()) << holder.firstLine();
    const Win32RunningApps apps;
    EXPECT_TRUE(apps.AnyRunning({"WIN32_HOLDER.EXE"}));  // ASCII case ignored
    EXPECT_FALSE(apps.AnyRunning({"no-such-program.exe"}));
    EXPECT_FALSE(apps.AnyRunning({}));
    struct Case {
        const char* what;
        const char* progId;
        bool running;
    };
    const Case cases[] = {
        // Not registered (no office suite): the configured process runs.
        {"an unknown ProgID", "Teishutsu.NoSuchApplication", true},
        // Registered in every Wine prefix and not running: its table says
        // no, whatever processes run.
        {"a registered server not running", "Scripting.FileSystemObject", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(apps.AutomationServerRunning(c.progId, {kHolderName}), c.running) << c.what;
    }
}

TEST(Win32WindowFinder, FindsAWindowByClassAndTitleAndClosesIt) {
    const std::string className = "TeishutsuTest" + std::to_string(GetCurrentProcessId());
    const std::string title = "site";
    Holder holder("window", className, title);
    if (holder.firstLine() == "no-window") GTEST_SKIP() << "no window system under this Wine";
    ASSERT_TRUE(holder.ready()) << holder.firstLine();
    const Win32WindowFinder finder;
    struct Case {
        const char* what;
        std::vector<std::string> classes;
        bool found;
    };
    const Case cases[] = {
        {"its class", {className}, true},
        {"ASCII case ignored", {"teishutsutest" + std::to_string(GetCurrentProcessId())}, true},
        {"another class", {"XLMAIN"}, false},
        {"no names", {}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(finder.HasShownWindowOfClass(c.classes), c.found) << c.what;
    }
    const std::vector<WindowHandle> byTitle = finder.FindWindowsByTitle("SITE");
    ASSERT_EQ(byTitle.size(), 1U);
    EXPECT_EQ(finder.FindFolderWindows(title), byTitle);
    EXPECT_TRUE(finder.FindWindowsByTitle("").empty());
    EXPECT_TRUE(finder.RequestClose(byTitle[0]));
    EXPECT_EQ(holder.ReadLine(), "closed");
    holder.Release();
    EXPECT_TRUE(finder.FindWindowsByTitle(title).empty());
}

}  // namespace
}  // namespace teishutsu
