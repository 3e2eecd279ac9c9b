// One build of a kit with everything that varies pinned: the clock, the
// random bytes of the encryption headers and the thread count. The archive
// it writes is the same byte for byte as long as the encoder, the container
// and the package step write what they wrote before, so a change meant to
// move code without changing what it writes is checked by comparing the two
// files (bench/kit-fingerprint.sh makes the kit's file times fixed too).
//
//   bench_kit_fingerprint KIT_FOLDER THREADS
//
// Prints the final file name; the .jkp stays in the kit.
#include <cstdio>
#include <cstdlib>

#include "platform/cp932.h"
#include "platform/file_system.h"
#include "submission/submission_package.h"
#include "zip/random_source.h"
#include "zip/zip_writer.h"

int main(int argc, char** argv) {
    using namespace teishutsu;
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_kit_fingerprint KIT_FOLDER THREADS\n");
        return 2;
    }
    const std::optional<Text> path = KitPathFromNative(argv[1]);
    if (!path) {
        std::fprintf(stderr, "bench_kit_fingerprint: not a usable path: %s\n", argv[1]);
        return 2;
    }
    const ProgramFolder folder{*path + (path->ends_with('\\') ? "" : "\\")};
    SeededRandomSource random(20270103);
    ZipWriter writer(random);
    writer.SetThreadCount(std::atoi(argv[2]));
    const FixedClock clock(LocalTime{2027, 1, 3, 10, 20, 30, 400});
    const SubmissionResult result = AssembleSubmissionFile(writer, folder, "12345", "101", clock);
    if (!result.succeeded()) {
        std::fprintf(stderr, "bench_kit_fingerprint: %s\n",
                     Utf8ForDisplay(result.errorText).c_str());
        return 1;
    }
    std::printf("%s\n", Utf8ForDisplay(result.fileName).c_str());
    return 0;
}
