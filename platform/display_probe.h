// Whether the X display the program would open can be reached, asked
// without Qt: Qt ends the process with an abort when it cannot connect.
#pragma once

#include <string>

namespace teishutsu {

// The display named by DISPLAY ("" when unset).
std::string DisplayName();

// True when an X connection to DisplayName() opens; it is closed again.
bool DisplayReachable();

}  // namespace teishutsu
