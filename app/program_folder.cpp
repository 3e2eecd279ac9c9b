/*
 * Derives the kit folder from the path of the running program file.
 */
#include "app/program_folder.h"

#include "common/kit_path.h"
#include "platform/file_system.h"
#include "platform/program_path.h"

namespace teishutsu {

std::optional<ProgramFolder> ProgramFolderOf(const std::string& nativeProgramPath) {
    const std::size_t slash = nativeProgramPath.find_last_of('/');
    if (slash == std::string::npos) return std::nullopt;
    // The slash is kept: "/kit/teishutsu" gives "/kit/". A path without one names no folder and
    // has already returned nothing.
    return ProgramFolderFromNative(nativeProgramPath.substr(0, slash + 1));
}

std::optional<ProgramFolder> FindProgramFolder() {
    const std::optional<std::string> program = RunningProgramPath();
    if (!program) return std::nullopt;
    return ProgramFolderOf(*program);
}

}  // namespace teishutsu
