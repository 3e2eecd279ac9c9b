// Whose X server answers at a display number. Xvfb's own choice of a free
// display (-displayfd) races with servers that start at the same moment: it
// may report a number and then lose it to another server and end, and a
// test would then put its windows on someone else's display. The server that
// holds a number names itself in the lock file /tmp/.X<number>-lock (its
// process id as text).
#pragma once

#include <sys/types.h>

#include <fstream>
#include <string>

namespace teishutsu {

inline bool XServerIsOurs(const std::string& displayNumber, pid_t serverPid) {
    std::ifstream lock("/tmp/.X" + displayNumber + "-lock");
    long holder = 0;
    return static_cast<bool>(lock >> holder) && holder == static_cast<long>(serverPid);
}

}  // namespace teishutsu
