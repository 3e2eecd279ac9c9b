#include "platform/stdio_file.h"

#include <sys/stat.h>

namespace teishutsu {

std::FILE* OpenStdioFile(const std::string& nativePath, const char* mode) {
    return std::fopen(nativePath.c_str(), mode);
}

bool RemoveStdioFile(const std::string& nativePath) {
    return std::remove(nativePath.c_str()) == 0;
}

bool IsSameFile(std::FILE* open, const std::string& nativePath) {
    struct stat openStat {};
    struct stat pathStat {};
    return ::fstat(::fileno(open), &openStat) == 0 && ::stat(nativePath.c_str(), &pathStat) == 0 &&
           openStat.st_dev == pathStat.st_dev && openStat.st_ino == pathStat.st_ino;
}

}  // namespace teishutsu
