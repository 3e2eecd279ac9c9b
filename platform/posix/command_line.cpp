/*
 * Copies the arguments byte for byte, the program's name included.
 */
#include "platform/command_line.h"

namespace teishutsu {

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
    return {argv, argv + argc};
}

}  // namespace teishutsu
