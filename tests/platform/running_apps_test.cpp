/*
 * Checks how running programs are recognised by name, from the pure name comparison up to a scan
 * of /proc. Child processes that carry a chosen name stand in for real programs, and they must be
 * killed and then reaped before they are gone from the process list. A made-up folder tree shaped
 * like /proc covers what is hard to stage with real processes, such as a Wine program.
 */
#include "platform/running_apps.h"

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

namespace teishutsu {
namespace {

namespace fs = std::filesystem;

TEST(ProcessBearsName, CommandNameOrLastElementOfArgv0) {
    struct Case {
        const char* name;
        const char* command;
        const char* argv0;
        bool bears;
    };
    // The columns are the name sought, the kernel's command name, argv[0] and the expected answer.
    // Names must match whole, so "soffice" does not find "soffice.bin". The last element of
    // argv[0] is cut at slashes and backslashes alike. "a-very-long-off" is exactly 15 bytes and
    // matches the longer name; the 16 bytes of "a-very-long-offi" are no such cut and do not
    // match.
    const Case cases[] = {
        {"soffice.bin", "soffice.bin", "/usr/lib/libreoffice/program/soffice.bin", true},
        {"soffice.bin", "", "/usr/lib/libreoffice/program/soffice.bin", true},
        {"soffice", "soffice.bin", "/usr/lib/libreoffice/program/soffice.bin", false},
        {"et", "et", "/opt/kingsoft/wps-office/office6/et", true},
        {"et", "ET", "", false},  // Linux names keep their case
        {"wps", "wpsx", "wpsx", false},
        // Wine runs Windows programs under their own names, in any case.
        {"EXCEL.EXE", "excel.exe", "", true},
        {"EXCEL.EXE", "wine-preloader", R"(C:\Program Files\Microsoft Office\Office16\Excel.exe)",
         true},
        {"POWERPNT.EXE", "wineserver", "/usr/bin/wineserver", false},
        // The kernel keeps 15 bytes of the command name.
        {"a-very-long-office-name", "a-very-long-off", "", true},
        {"a-very-long-office-name", "a-very-long-offi", "", false},
        {"", "", "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ProcessBearsName(c.name, c.command, c.argv0), c.bears)
            << c.name << " / " << c.command << " / " << c.argv0;
    }
}

// A process that waits until it is killed, under a chosen name: as argv[0]
// of an exec, or as its command name.
class NamedChild {
  public:
    // The two ways put the name in different places: kArgv0 in the command line, kCommandName in
    // the kernel's command name.
    enum class How { kArgv0, kCommandName };

    NamedChild(const std::string& name, How how) {
        pid_ = ::fork();
        if (pid_ == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            // After the exec the command name is "sleep", so the chosen name shows in argv[0]
            // alone. In the other branch argv[0] stays that of the test program.
            if (how == How::kArgv0) {
                const char* argv[] = {name.c_str(), "1000", nullptr};
                ::execv("/bin/sleep", const_cast<char* const*>(argv));
            } else {
                ::prctl(PR_SET_NAME, name.c_str(), 0, 0, 0);
                ::pause();
            }
            ::_exit(1);
        }
    }
    ~NamedChild() {
        // Kill must come first, because waiting for a child that is still asleep would block.
        // After an earlier Reap() both calls do nothing.
        Kill();
        Reap();
    }

    void Kill() const {
        // The check matters: after Reap() or a failed fork pid_ is -1, and kill(-1) would signal
        // every process this user may signal.
        if (pid_ > 0) ::kill(pid_, SIGKILL);
    }
    void Reap() {
        if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    // Waits until the kernel shows the process under its new name.
    static bool WaitUntilNamed(const ProcRunningApps& apps, const std::string& name) {
        // 200 rounds of 10 ms give the child about two seconds.
        for (int i = 0; i < 200; ++i) {
            if (apps.AnyRunning({name})) return true;
            ::usleep(10000);
        }
        return false;
    }

  private:
    pid_t pid_ = -1;
};

TEST(ProcRunningApps, AProcessOfTheListRunsUntilItEnds) {
    const ProcRunningApps apps;
    for (const auto how : {NamedChild::How::kArgv0, NamedChild::How::kCommandName}) {
        // The prefix has 8 bytes and a Linux process id at most 7 digits, so the name fits the 15
        // bytes the kernel keeps.
        const std::string name = "jkp-off-" + std::to_string(::getpid());
        // Both rounds use the same name, so this also shows that the child of the first round is
        // gone.
        EXPECT_FALSE(apps.AnyRunning({name}));
        NamedChild child(name, how);
        ASSERT_TRUE(NamedChild::WaitUntilNamed(apps, name));
        EXPECT_TRUE(apps.AnyRunning({"no-such-program", name}));
        child.Kill();
        child.Reap();
        EXPECT_FALSE(apps.AnyRunning({name}));
    }
    EXPECT_FALSE(apps.AnyRunning({}));
}

TEST(ProcRunningApps, AZombieDoesNotRun) {
    const ProcRunningApps apps;
    const std::string name = "jkp-zom-" + std::to_string(::getpid());
    // Reaped by the destructor only, so the zombie lasts until the end of the test.
    NamedChild child(name, NamedChild::How::kCommandName);
    ASSERT_TRUE(NamedChild::WaitUntilNamed(apps, name));
    child.Kill();
    // Killed but not reaped: the entry stays in /proc with its name.
    for (int i = 0; i < 200 && apps.AnyRunning({name}); ++i) ::usleep(10000);
    EXPECT_FALSE(apps.AnyRunning({name}));
}

TEST(ProcRunningApps, ReadsATreeShapedLikeProc) {
    std::string pattern = (fs::temp_directory_path() / "teishutsu-proc-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path root = pattern;
    auto process = [&](const std::string& pid, const std::string& comm, const std::string& cmdline,
                       char state) {
        fs::create_directories(root / pid);
        std::ofstream(root / pid / "comm") << comm << "\n";
        std::ofstream(root / pid / "cmdline", std::ios::binary) << cmdline;
        // The state letter follows the command name in parentheses, as in "18 (soffice.bin) Z 1 1
        // 1".
        std::ofstream(root / pid / "stat") << pid << " (" << comm << ") " << state << " 1 1 1";
    };
    const char wineCommandLine[] = "C:\\Office\\EXCEL.EXE\0/n";
    // The explicit size keeps the bytes after the first NUL: 19 for the path, the NUL, 2 for "/n"
    // and the closing NUL, 23 in all.
    process("17", "wine-preloader", std::string(wineCommandLine, sizeof(wineCommandLine)), 'S');
    process("18", "soffice.bin", "", 'Z');
    // An entry that is not a process number and has none of the files; the scan has to get past
    // it.
    fs::create_directories(root / "self");

    const ProcRunningApps apps(root.string());
    // Found through argv[0] and without regard to case, as the command name here is
    // "wine-preloader".
    EXPECT_TRUE(apps.AnyRunning({"excel.exe"}));
    EXPECT_FALSE(apps.AnyRunning({"soffice.bin"}));  // a zombie
    EXPECT_FALSE(apps.AnyRunning({"/n"}));           // only argv[0] counts
    fs::remove_all(root);
}

}  // namespace
}  // namespace teishutsu
