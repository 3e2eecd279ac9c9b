#include "platform/process_setup.h"

#include <malloc.h>
#include <sys/prctl.h>

#include <csignal>

namespace teishutsu {

void PrepareProcessForBuilds() {
    std::signal(SIGXFSZ, SIG_IGN);
#ifdef M_ARENA_MAX
    mallopt(M_ARENA_MAX, 2);
#endif
}

// The whole process rather than the password's pages (MADV_DONTDUMP): the
// password passes through the settings file's bytes, the INI parse, the
// strings that carry it and the encryption keys each worker derives from
// it, and freed heap keeps copies nobody clears; marking the pages of each
// would need page-aligned buffers of our own and miss every copy made
// elsewhere. It stays set after the build, since those copies stay too. In
// a GUI process this costs the core dump of a later crash and a debugger's
// attaching without root, at the end of an exam; the process still reads
// its own /proc/self entries, which the open-file and place checks use.
void KeepOutOfCoreDumps() {
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

}  // namespace teishutsu
