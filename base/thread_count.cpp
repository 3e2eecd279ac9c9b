/*
 * Clamps the core count to 1 to 8; an unknown count, reported as 0, gives 1.
 */
#include "base/thread_count.h"

#include <algorithm>
#include <thread>

namespace teishutsu {

int DefaultThreadCount() {
    const unsigned cores = std::thread::hardware_concurrency();
    return static_cast<int>(std::clamp(cores, 1U, 8U));
}

}  // namespace teishutsu
