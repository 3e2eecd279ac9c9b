// Whose X server answers at a display number. Xvfb's own choice of a free
// display (-displayfd) races with servers that start at the same moment: it
// may report a number and then lose it to another server and end, and a
// test would then put its windows on someone else's display. A server that
// holds a number by lock file names itself there (/tmp/.X<number>-lock, its
// process id as text); one that chose its number with -displayfd takes no
// lock file (Debian 12's Xvfb), and then the number is ours while our server
// still runs and its socket is there.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace teishutsu {

inline bool XServerIsOurs(const std::string& displayNumber, pid_t serverPid) {
    std::ifstream lock("/tmp/.X" + displayNumber + "-lock");
    long holder = 0;
    if (lock >> holder) return holder == static_cast<long>(serverPid);
    // The state letter follows the command name's closing parenthesis; a
    // server that ended is a zombie (Z) or dead (X) until it is reaped.
    std::ifstream stat("/proc/" + std::to_string(serverPid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return false;
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos || close + 2 >= line.size()) return false;
    const char state = line[close + 2];
    if (state == 'Z' || state == 'X') return false;
    std::error_code error;
    return std::filesystem::exists("/tmp/.X11-unix/X" + displayNumber, error);
}

}  // namespace teishutsu
