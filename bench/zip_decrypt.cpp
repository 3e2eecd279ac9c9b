// The read-back check's decryption loop alone (readback/zip_decryption.h):
// streams of one size decrypted one after another, and the same streams
// decrypted together, in time per byte and in CPU cycles per byte (the
// time-stamp counter's, on x86-64). The runs are repeated and the fastest
// kept, as the machine may be shared.
//
//   bench_zip_decrypt [STREAM_BYTES...]     (default 1500 16384 1048576)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#if defined(__x86_64__)
#include <x86intrin.h>
#endif

#include "readback/zip_decryption.h"

namespace {

using namespace teishutsu;

constexpr std::size_t kTotalBytes = std::size_t{32} << 20;
constexpr int kRounds = 5;

std::uint64_t Ticks() {
#if defined(__x86_64__)
    return __rdtsc();
#else
    return 0;
#endif
}

struct Cost {
    double nanosecondsPerByte = 1e30;
    double ticksPerByte = 1e30;
};

// The fastest of a few rounds of `decrypt` over `bytes` bytes.
Cost Measure(std::size_t bytes, const std::function<void()>& decrypt) {
    Cost best;
    for (int round = 0; round < kRounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        const std::uint64_t startTicks = Ticks();
        decrypt();
        const std::uint64_t ticks = Ticks() - startTicks;
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        best.nanosecondsPerByte =
            std::min(best.nanosecondsPerByte, seconds * 1e9 / static_cast<double>(bytes));
        best.ticksPerByte =
            std::min(best.ticksPerByte, static_cast<double>(ticks) / static_cast<double>(bytes));
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::size_t> sizes;
    for (int i = 1; i < argc; ++i) sizes.push_back(std::strtoull(argv[i], nullptr, 10));
    if (sizes.empty()) sizes = {1500, 16384, 1048576};

    std::printf("| %12s | %8s | %14s | %14s | %16s | %16s | %7s |\n", "stream bytes", "streams",
                "alone ns/B", "together ns/B", "alone cycles/B", "together cycl/B", "gain");
    std::printf("|%s|%s|%s|%s|%s|%s|%s|\n", "--------------", "----------", "----------------",
                "----------------", "------------------", "------------------", "---------");
    for (const std::size_t streamBytes : sizes) {
        if (streamBytes == 0) continue;
        const std::size_t streams = std::max<std::size_t>(1, kTotalBytes / streamBytes);
        std::vector<std::uint8_t> data(streams * streamBytes);
        for (std::size_t i = 0; i < data.size(); ++i) {
            data[i] = static_cast<std::uint8_t>(i * 2654435761U >> 13);
        }
        std::vector<ZipDecipher> keys(streams, ZipDecipher("bench-Pw!42"));
        std::vector<DecryptRun> runs;
        for (std::size_t i = 0; i < streams; ++i) {
            runs.push_back({&keys[i], data.data() + i * streamBytes, streamBytes});
        }
        const Cost alone = Measure(data.size(), [&] {
            for (const DecryptRun& run : runs) run.decipher->Decrypt(run.data, run.sizeBytes);
        });
        const Cost together = Measure(data.size(), [&] { DecryptTogether(runs); });
        std::printf("| %12zu | %8zu | %14.2f | %14.2f | %16.1f | %16.1f | %6.2fx |\n", streamBytes,
                    streams, alone.nanosecondsPerByte, together.nanosecondsPerByte,
                    alone.ticksPerByte, together.ticksPerByte,
                    alone.nanosecondsPerByte / together.nanosecondsPerByte);
    }
    return 0;
}
