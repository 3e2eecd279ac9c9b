#include "platform/program_path.h"

#include <filesystem>
#include <system_error>

namespace teishutsu {

std::optional<std::string> RunningProgramPath() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return std::nullopt;
    return program.string();
}

}  // namespace teishutsu
