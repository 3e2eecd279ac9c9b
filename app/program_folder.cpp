#include "app/program_folder.h"

#include <filesystem>
#include <system_error>

#include "common/kit_path.h"
#include "platform/file_system.h"

namespace teishutsu {

std::optional<ProgramFolder> ProgramFolderOf(const std::string& nativeProgramPath) {
    const std::size_t slash = nativeProgramPath.find_last_of('/');
    if (slash == std::string::npos) return std::nullopt;
    return ProgramFolderFromNative(nativeProgramPath.substr(0, slash + 1));
}

std::optional<ProgramFolder> FindProgramFolder() {
    std::error_code error;
    // The link names the program file itself, whatever the working directory
    // or the name the program was started by.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return std::nullopt;
    return ProgramFolderOf(program.string());
}

}  // namespace teishutsu
