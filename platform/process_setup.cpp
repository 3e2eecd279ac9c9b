/*
 * Keeps oversized writes from killing the process and caps malloc arenas.
 */
#include "platform/process_setup.h"

#include <malloc.h>

#include <csignal>

namespace teishutsu {

void PrepareProcessForBuilds() {
    std::signal(SIGXFSZ, SIG_IGN);
#ifdef M_ARENA_MAX
    mallopt(M_ARENA_MAX, 2);
#endif
}

}  // namespace teishutsu
