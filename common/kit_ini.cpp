#include "common/kit_ini.h"

#include <thread>

#include "common/error.h"
#include "common/ini_file.h"

namespace teishutsu {
namespace {

// The first attempt and ten retries, 100 ms apart: about a second in all,
// enough for another program of the kit to let go of the file.
constexpr int kWriteAttempts = 11;
constexpr std::chrono::milliseconds kRetryPause{100};

}  // namespace

Text ReadIniString(const ProgramFolder& folder, const Text& relativeIniPath, const Text& section,
                   const Text& key) {
    return ReadIniValue(folder, relativeIniPath, section, key);
}

void SleepFor(std::chrono::milliseconds duration) {
    std::this_thread::sleep_for(duration);
}

void WriteIniString(const ProgramFolder& folder, const Text& relativeIniPath, const Text& section,
                    const Text& key, const Text& value, const RetryWait& wait) {
    for (int attempt = 1;; ++attempt) {
        try {
            WriteIniValue(folder, relativeIniPath, section, key, value);
            return;
        } catch (const Error&) {
            if (attempt == kWriteAttempts) throw;
        }
        wait(kRetryPause);
    }
}

}  // namespace teishutsu
