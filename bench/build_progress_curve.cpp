// The progress curve of one whole build: AssembleSubmissionFile on a kit
// with a progress handler that records when each figure came, then one row
// per tenth of the bar: when the bar reached it and in which phase. A
// truthful bar reaches each tenth about a tenth of the build's time later
// than the one before, and 100% only at the end.
//
//   bench_build_progress_curve KIT_FOLDER
//
// Each run leaves a .jkp in the kit: remove it before the next, so that the
// final names stay the same.
#include <chrono>
#include <cstdio>
#include <vector>

#include "platform/cp932.h"
#include "platform/file_system.h"
#include "submission/submission_package.h"
#include "zip/zip_writer.h"

namespace {

using namespace teishutsu;
using Steady = std::chrono::steady_clock;

struct Sample {
    double seconds;
    BuildPhase phase;
    double share;
};

const char* PhaseName(BuildPhase phase) {
    switch (phase) {
        case BuildPhase::kCompressing:
            return "compressing";
        case BuildPhase::kWriting:
            return "writing";
        case BuildPhase::kChecking:
            return "checking";
    }
    return "?";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_build_progress_curve KIT_FOLDER\n");
        return 2;
    }
    const std::optional<Text> path = KitPathFromNative(argv[1]);
    if (!path) {
        std::fprintf(stderr, "bench_build_progress_curve: not a usable path: %s\n", argv[1]);
        return 2;
    }
    const ProgramFolder folder{*path + (path->ends_with('\\') ? "" : "\\")};
    std::vector<Sample> samples;
    const auto start = Steady::now();
    ZipWriter writer;
    const SubmissionResult result = AssembleSubmissionFile(
        writer, folder, "12345", "101", SystemClock(),
        [&](BuildPhase phase, std::uint64_t done, std::uint64_t total) {
            const double seconds = std::chrono::duration<double>(Steady::now() - start).count();
            samples.push_back(
                {seconds, phase, total == 0 ? 0.0 : static_cast<double>(done) / total});
        });
    const double endSeconds = std::chrono::duration<double>(Steady::now() - start).count();
    if (!result.succeeded()) {
        std::fprintf(stderr, "bench_build_progress_curve: %s\n",
                     Utf8ForDisplay(result.errorText).c_str());
        return 1;
    }
    std::printf("build %.2f s, %zu progress calls\n", endSeconds, samples.size());
    std::printf("  bar   reached at   share of build   phase\n");
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (i == 0 || samples[i].phase != samples[i - 1].phase) {
            std::printf("  %s from %.2f s at %.0f%%\n", PhaseName(samples[i].phase),
                        samples[i].seconds, 100 * samples[i].share);
        }
    }
    std::size_t next = 0;
    for (int tenth = 0; tenth <= 10; ++tenth) {
        while (next < samples.size() && samples[next].share + 1e-9 < tenth / 10.0) ++next;
        if (next == samples.size()) break;
        std::printf("  %3d%%  %8.2f s    %6.0f%%          %s\n", tenth * 10, samples[next].seconds,
                    100 * samples[next].seconds / endSeconds, PhaseName(samples[next].phase));
    }
    return 0;
}
