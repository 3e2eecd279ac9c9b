// Access to the kit's INI files by paths relative to the program folder.
#pragma once

#include <chrono>
#include <functional>

#include "platform/text.h"

namespace teishutsu {

// The program folder (the folder of the program file, or KIT_FOLDER for the
// headless tools) with its trailing "\". Found once in main() and handed down.
struct ProgramFolder {
    Text path;  // CP932, ends in "\"
    Text Join(const Text& relativePath) const { return path + relativePath; }
};

// ReadIniValue on program folder + `relativeIniPath`, empty text as default.
Text ReadIniString(const ProgramFolder& folder, const Text& relativeIniPath, const Text& section,
                   const Text& key);

// How WriteIniString waits between attempts; tests pass one that does not sleep.
using RetryWait = std::function<void(std::chrono::milliseconds)>;
void SleepFor(std::chrono::milliseconds duration);

// WriteIniValue on program folder + `relativeIniPath`, with up to ten retries
// 100 ms apart (eleven attempts in all); the last attempt's Error reaches the
// caller, its text "<full path> に書き込めません".
void WriteIniString(const ProgramFolder& folder, const Text& relativeIniPath, const Text& section,
                    const Text& key, const Text& value, const RetryWait& wait = SleepFor);

}  // namespace teishutsu
