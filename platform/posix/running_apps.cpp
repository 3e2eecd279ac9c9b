#include "platform/running_apps.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <memory>

namespace teishutsu {
namespace {

// The kernel keeps a command name of at most 15 bytes (TASK_COMM_LEN - 1).
constexpr std::size_t kCommandNameBytes = 15;

char AsciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    }
    return true;
}

bool IsWindowsProgramName(std::string_view name) {
    return name.size() > 4 && EqualsIgnoringAsciiCase(name.substr(name.size() - 4), ".exe");
}

// Up to `maxBytes` of a small /proc file; empty when it cannot be read.
std::string ReadSmallFile(const std::string& path, std::size_t maxBytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    std::string contents(maxBytes, '\0');
    std::size_t filled = 0;
    while (filled < maxBytes) {
        const ssize_t got = ::read(fd, contents.data() + filled, maxBytes - filled);
        if (got <= 0) break;
        filled += static_cast<std::size_t>(got);
    }
    ::close(fd);
    contents.resize(filled);
    return contents;
}

bool IsAllDigits(const char* name) {
    if (*name == '\0') return false;
    for (; *name != '\0'; ++name) {
        if (*name < '0' || *name > '9') return false;
    }
    return true;
}

// The state letter of /proc/<pid>/stat, after the command name in
// parentheses (which may itself hold ")").
char ProcessState(const std::string& statText) {
    const std::size_t close = statText.rfind(')');
    if (close == std::string::npos || close + 2 >= statText.size()) return '?';
    return statText[close + 2];
}

}  // namespace

bool ProcessBearsName(std::string_view name, std::string_view command, std::string_view argv0) {
    if (name.empty()) return false;
    const std::size_t separator = argv0.find_last_of("/\\");
    const std::string_view argvName =
        separator == std::string_view::npos ? argv0 : argv0.substr(separator + 1);
    const std::string_view commandForm = name.substr(0, kCommandNameBytes);
    if (IsWindowsProgramName(name)) {
        return EqualsIgnoringAsciiCase(command, commandForm) ||
               EqualsIgnoringAsciiCase(argvName, name);
    }
    return command == commandForm || argvName == name;
}

bool ProcRunningApps::AnyRunning(const std::vector<std::string>& processNames) const {
    if (processNames.empty()) return false;
    std::unique_ptr<DIR, int (*)(DIR*)> proc(::opendir(procRoot_.c_str()), ::closedir);
    if (!proc) return false;
    while (const dirent* entry = ::readdir(proc.get())) {
        if (!IsAllDigits(entry->d_name)) continue;
        const std::string folder = procRoot_ + "/" + entry->d_name + "/";
        std::string command = ReadSmallFile(folder + "comm", 64);
        if (!command.empty() && command.back() == '\n') command.pop_back();
        std::string argv0 = ReadSmallFile(folder + "cmdline", 4096);
        argv0.resize(argv0.find('\0') == std::string::npos ? argv0.size() : argv0.find('\0'));
        for (const std::string& name : processNames) {
            if (!ProcessBearsName(name, command, argv0)) continue;
            const char state = ProcessState(ReadSmallFile(folder + "stat", 512));
            if (state != 'Z' && state != 'X') return true;
        }
    }
    return false;
}

}  // namespace teishutsu
