#include "app/build_hold.h"

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "platform/file_system.h"

namespace teishutsu {
namespace {

// A test that never lets go must not keep the program for ever.
constexpr std::chrono::minutes kLongestHold{2};
constexpr std::chrono::milliseconds kLookEvery{10};

// Through the file services, which take every path wide on Windows. The
// variable's bytes are taken for the native form (UTF-8): on Windows the C
// run-time gives them in the ANSI code page, which agrees for the ASCII
// paths tests use.
void WaitForFile(const std::string& path) {
    const auto deadline = std::chrono::steady_clock::now() + kLongestHold;
    const std::optional<Text> kitPath = KitPathFromNative(path);
    while (!(kitPath && FileExists(*kitPath)) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(kLookEvery);
    }
}

}  // namespace

SubmissionProgress HeldForTests(const SubmissionProgress& progress) {
    const char* release = std::getenv("TEISHUTSU_TEST_HOLD_BUILD");
    if (release == nullptr || *release == '\0') return progress;
    return [progress, path = std::string(release), held = false](
               BuildPhase phase, std::uint64_t done, std::uint64_t total) mutable {
        if (progress) progress(phase, done, total);
        if (held) return;
        held = true;
        WaitForFile(path);
    };
}

}  // namespace teishutsu
