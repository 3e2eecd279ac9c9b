// The read-back check alone (readback/submission_verify.h) on a finished
// archive: ReadBackArchive run ROUNDS times, each round's wall time and the
// process's CPU time (user + system, the check's threads included), and the
// medians. Compare builds by running them in turn on the same archive.
//
//   bench_read_back ARCHIVE PASSWORD [ROUNDS]     (default 9)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_timing.h"
#include "common/error.h"
#include "platform/cp932.h"
#include "platform/file_system.h"
#include "readback/submission_verify.h"

namespace {

using namespace teishutsu;
using bench::CpuSeconds;
using bench::Median;

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_read_back ARCHIVE PASSWORD [ROUNDS]\n");
        return 2;
    }
    const std::optional<Text> archive = KitPathFromNative(argv[1]);
    if (!archive) {
        std::fprintf(stderr, "bench_read_back: not a usable path: %s\n", argv[1]);
        return 2;
    }
    const Text password = argv[2];
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 9;
    std::vector<double> wall;
    std::vector<double> cpu;
    std::size_t entries = 0;
    for (int round = 0; round < rounds; ++round) {
        const double cpuBefore = CpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        try {
            entries = ReadBackArchive(*archive, password).size();
        } catch (const Error& error) {
            std::fprintf(stderr, "bench_read_back: %s\n", Utf8ForDisplay(error.text()).c_str());
            return 1;
        }
        wall.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        cpu.push_back(CpuSeconds() - cpuBefore);
    }
    std::printf("%zu entries, %d rounds: wall %.1f ms, CPU %.1f ms (medians)\n", entries, rounds,
                Median(wall) * 1e3, Median(cpu) * 1e3);
    return 0;
}
