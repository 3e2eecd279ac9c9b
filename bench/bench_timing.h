// Timing for the benchmark programs: the process's CPU time (every thread's,
// user and system) and the median of a series of rounds.
#pragma once

#include <algorithm>
#include <ctime>
#include <vector>

namespace teishutsu::bench {

inline double CpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

inline double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

}  // namespace teishutsu::bench
