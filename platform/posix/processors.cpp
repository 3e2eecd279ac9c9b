#include "platform/processors.h"

#include <sched.h>

#include <thread>

namespace teishutsu {

int UsableProcessorCount() {
    cpu_set_t mask;
    CPU_ZERO(&mask);
    if (sched_getaffinity(0, sizeof mask, &mask) == 0) {
        const int count = CPU_COUNT(&mask);
        if (count > 0) return count;
    }
    // A machine of more processors than the mask can name, or a kernel
    // that does not tell: the machine's count.
    const unsigned machine = std::thread::hardware_concurrency();
    return machine > 0 ? static_cast<int>(machine) : 1;
}

}  // namespace teishutsu
