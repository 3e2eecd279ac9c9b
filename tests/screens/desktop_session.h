// A private desktop session for real desktop programs (file managers) on a
// test's X server: its own home and XDG folders, its own D-Bus session bus,
// and no accessibility bus or gvfs, so nothing of another test or of the
// machine's own session is met or started.
//
// Desktop programs start helpers that leave their parent (xfconfd, started
// by the bus; menu and thumbnail daemons). So the test process becomes a
// child subreaper: whatever the session started and left behind becomes its
// child, and the session's end ends every such child, each by its process
// id, however the test ends. Children the test had before the session (its
// X server, its window manager) are left alone.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <csignal>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace teishutsu::test {

// The direct children of this process, zombies included.
inline std::set<pid_t> ChildProcesses() {
    std::set<pid_t> children;
    const pid_t self = ::getpid();
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool isNumber = false;
        const int pid = entry.toInt(&isNumber);
        if (!isNumber) continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly)) continue;
        // "pid (name) state ppid ...": the name may hold spaces and ")".
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields[1].toInt() == self) children.insert(pid);
    }
    return children;
}

class DesktopSession {
  public:
    // `display` is the X server's name (":12"). `thunarFullPathTitles` sets
    // Thunar's preference that titles windows with the folder's whole path.
    DesktopSession(const QString& display, bool thunarFullPathTitles) {
        ::prctl(PR_SET_CHILD_SUBREAPER, 1);
        before_ = ChildProcesses();
        if (!home_.isValid()) return;
        const QString config = home_.filePath(QStringLiteral(".config"));
        const QString runtime = home_.filePath(QStringLiteral("runtime"));
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (thunarFullPathTitles) WriteThunarFullPathSetting(config);
        environment_ = {
            "DISPLAY=" + display.toStdString(),
            "HOME=" + home_.path().toStdString(),
            "XDG_CONFIG_HOME=" + config.toStdString(),
            "XDG_CACHE_HOME=" + home_.filePath(QStringLiteral(".cache")).toStdString(),
            "XDG_DATA_HOME=" + home_.filePath(QStringLiteral(".local/share")).toStdString(),
            "XDG_RUNTIME_DIR=" + runtime.toStdString(),
            "PATH=/usr/local/bin:/usr/bin:/bin",
            "LANG=C.UTF-8",
            "NO_AT_BRIDGE=1",
            "GTK_A11Y=none",
            "GIO_USE_VFS=local",
            "GTK_USE_PORTAL=0",
        };
        StartBus();
    }

    ~DesktopSession() { EndEverythingStarted(); }

    DesktopSession(const DesktopSession&) = delete;
    DesktopSession& operator=(const DesktopSession&) = delete;

    bool ready() const { return !busAddress_.empty(); }

    // Starts `program` with `arguments` in the session, its output discarded.
    bool Start(const std::string& program, const std::vector<std::string>& arguments) {
        return Spawn(program, arguments, -1) > 0;
    }

  private:
    static void WriteThunarFullPathSetting(const QString& config) {
        const QString folder = config + QStringLiteral("/xfce4/xfconf/xfce-perchannel-xml");
        QDir().mkpath(folder);
        QFile file(folder + QStringLiteral("/thunar.xml"));
        if (!file.open(QIODevice::WriteOnly)) return;
        file.write(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<channel name=\"thunar\" version=\"1.0\">\n"
            "  <property name=\"misc-full-path-in-window-title\" type=\"bool\" value=\"true\"/>\n"
            "</channel>\n");
    }

    // The bus prints its address once it listens. Services it starts on
    // demand get its environment, so it runs with the session's.
    void StartBus() {
        int pipe[2];
        if (::pipe2(pipe, O_CLOEXEC) != 0) return;
        const pid_t bus =
            Spawn("dbus-daemon", {"--session", "--nofork", "--print-address=1"}, pipe[1]);
        ::close(pipe[1]);
        std::string address;
        pollfd readable{pipe[0], POLLIN, 0};
        char c = 0;
        while (bus > 0 && ::poll(&readable, 1, 10000) == 1 && ::read(pipe[0], &c, 1) == 1 &&
               c != '\n') {
            address += c;
        }
        ::close(pipe[0]);
        if (address.empty()) return;
        busAddress_ = address;
        environment_.push_back("DBUS_SESSION_BUS_ADDRESS=" + address);
    }

    // The child's standard output goes to `outputFd` (or nowhere), its
    // standard error nowhere.
    pid_t Spawn(const std::string& program, const std::vector<std::string>& arguments,
                int outputFd) {
        std::vector<std::string> words{program};
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        argv.reserve(words.size() + 1);
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        std::vector<std::string> variables = environment_;
        std::vector<char*> envp;
        envp.reserve(variables.size() + 1);
        for (std::string& variable : variables) envp.push_back(variable.data());
        envp.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        ::posix_spawn_file_actions_init(&actions);
        ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        if (outputFd >= 0) {
            ::posix_spawn_file_actions_adddup2(&actions, outputFd, STDOUT_FILENO);
        } else {
            ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        }
        ::posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        pid_t pid = -1;
        const int error =
            ::posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
        ::posix_spawn_file_actions_destroy(&actions);
        return error == 0 ? pid : -1;
    }

    // Ends every child that was not there before the session, round after
    // round, since a helper whose parent ends becomes a child in turn: asked
    // to end first, killed after two seconds, and reaped; ten seconds at most.
    void EndEverythingStarted() {
        const auto start = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
            std::vector<pid_t> started;
            for (pid_t pid : ChildProcesses()) {
                if (!before_.contains(pid)) started.push_back(pid);
            }
            if (started.empty()) return;
            const bool patient = std::chrono::steady_clock::now() - start < std::chrono::seconds(2);
            for (pid_t pid : started) ::kill(pid, patient ? SIGTERM : SIGKILL);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            for (pid_t pid : started) ::waitpid(pid, nullptr, WNOHANG);
        }
    }

    QTemporaryDir home_;
    std::set<pid_t> before_;
    std::vector<std::string> environment_;
    std::string busAddress_;
};

}  // namespace teishutsu::test
