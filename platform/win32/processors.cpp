#include "platform/processors.h"

#include <windows.h>

#include <bit>
#include <cstdint>
#include <thread>

namespace teishutsu {

int UsableProcessorCount() {
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) != 0 && process != 0) {
        return std::popcount(static_cast<std::uintptr_t>(process));
    }
    // A process spread over several processor groups has no single mask.
    const unsigned machine = std::thread::hardware_concurrency();
    return machine > 0 ? static_cast<int>(machine) : 1;
}

}  // namespace teishutsu
