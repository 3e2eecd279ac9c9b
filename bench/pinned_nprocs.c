// Preloaded by bench/compare.sh --cpus into the programs it times: a
// program pinned to some processors counts only those, as it would on a PC
// that has that many. Without it std::thread::hardware_concurrency() (glibc's
// get_nprocs) reports every processor of the machine under taskset, and a
// program sizes its thread pool for a machine it does not run on.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <sched.h>
#include <sys/sysinfo.h>
#include <unistd.h>

static int PinnedCount(void) {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 0;
    return CPU_COUNT(&set);
}

int get_nprocs(void) {
    const int count = PinnedCount();
    return count > 0 ? count : 1;
}

long sysconf(int name) {
    if (name == _SC_NPROCESSORS_ONLN) {
        const int count = PinnedCount();
        if (count > 0) return count;
    }
    static long (*next)(int);
    if (next == NULL) *(void**)&next = dlsym(RTLD_NEXT, "sysconf");
    return next(name);
}
