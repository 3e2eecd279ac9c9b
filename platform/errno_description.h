// The system's own words for an errno value, in UTF-8.
#pragma once

#include <string>

namespace teishutsu {

std::string ErrnoDescription(int errorNumber);

}  // namespace teishutsu
