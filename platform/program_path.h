// Where the running program file is, whatever the working directory or the
// name it was started by.
#pragma once

#include <optional>
#include <string>

namespace teishutsu {

// The native path of the running program file: the target of
// /proc/self/exe here (a link to the program leads to the linked file), the
// module's own file name on Windows. Nothing when the system will not say.
std::optional<std::string> RunningProgramPath();

}  // namespace teishutsu
