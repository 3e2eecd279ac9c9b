// Is a given application running? The Windows build asks the table of
// running automation objects whether an instance of "Excel.Application" and
// the like is active. Here the question is whether a process with one of a
// list of names runs; the program settings hold the names for each
// application (common/program_settings.h).
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace teishutsu {

class RunningApps {
  public:
    virtual ~RunningApps() = default;

    // True when a live process bears one of `processNames` (native names,
    // UTF-8). An empty list is never running.
    virtual bool AnyRunning(const std::vector<std::string>& processNames) const = 0;

    // True when the automation server `progId` ("Excel.Application", UTF-8)
    // runs, of which `processNames` are the configured processes. Where the
    // system keeps no table of running objects, a process of the list runs.
    virtual bool AutomationServerRunning(const std::string& progId,
                                         const std::vector<std::string>& processNames) const {
        (void)progId;
        return AnyRunning(processNames);
    }
};

// Looks through /proc. A process bears a name when its command name
// (/proc/<pid>/comm, which the kernel cuts to 15 bytes) or the last element
// of its argv[0] (/proc/<pid>/cmdline; "/" and "\" both separate, for Wine's
// "C:\...\EXCEL.EXE") equals the name. Names ending in ".exe" are Windows
// programs and compare without regard to ASCII case. Zombies do not count.
class ProcRunningApps final : public RunningApps {
  public:
    // `procRoot` lets tests point the search at a tree of their own.
    explicit ProcRunningApps(std::string procRoot = "/proc") : procRoot_(std::move(procRoot)) {}

    bool AnyRunning(const std::vector<std::string>& processNames) const override;

  private:
    std::string procRoot_;
};

// The Windows build's: the running processes from a Toolhelp32 snapshot
// (the executable's name, ASCII case ignored), and the automation servers
// from the table of running objects (CLSIDFromProgID, GetActiveObject).
// Only where the ProgID is not registered at all (no office suite installed
// as a COM server, as under Wine) does a process of the list count as the
// server running.
class Win32RunningApps final : public RunningApps {
  public:
    bool AnyRunning(const std::vector<std::string>& processNames) const override;
    bool AutomationServerRunning(const std::string& progId,
                                 const std::vector<std::string>& processNames) const override;
};

#ifdef _WIN32
using SystemRunningApps = Win32RunningApps;
#else
using SystemRunningApps = ProcRunningApps;
#endif

// The rule above for one process: `command` from comm (no newline), `argv0`
// the first element of its command line.
bool ProcessBearsName(std::string_view name, std::string_view command, std::string_view argv0);

// Running processes named by the test.
class FakeRunningApps final : public RunningApps {
  public:
    void Start(const std::string& name) { running_.insert(name); }
    void Stop(const std::string& name) { running_.erase(name); }

    bool AnyRunning(const std::vector<std::string>& processNames) const override {
        for (const std::string& name : processNames) {
            if (running_.contains(name)) return true;
        }
        return false;
    }

  private:
    std::set<std::string> running_;
};

}  // namespace teishutsu
