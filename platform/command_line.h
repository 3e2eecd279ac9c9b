// The arguments a program was started with, in UTF-8, the native form of
// paths here. On Linux they are argv as given; on Windows they come from the
// wide command line, since the narrow argv went through the ANSI code page
// and lost every character it has no form for.
#pragma once

#include <string>
#include <vector>

namespace teishutsu {

// argv[0] included. Raises nothing: an argument with no UTF-8 form (a lone
// surrogate on Windows) keeps the narrow argument `argv` holds for it.
std::vector<std::string> Utf8Arguments(int argc, char** argv);

}  // namespace teishutsu
