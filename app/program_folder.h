// Where the program runs from: the folder of the program file, so that a
// copy of the program file in any kit folder runs on that kit.
#pragma once

#include <optional>

#include "common/kit_ini.h"

namespace teishutsu {

// The folder of the running program file (platform/program_path.h) in kit form
// with its trailing "\", standing for the native folder whatever its name
// (common/kit_path.h), or nothing when it cannot be read.
std::optional<ProgramFolder> FindProgramFolder();

// The same for a given native path of a program file.
std::optional<ProgramFolder> ProgramFolderOf(const std::string& nativeProgramPath);

}  // namespace teishutsu
