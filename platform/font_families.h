// The font families installed for this user, as fontconfig (which Qt's
// font database reads on Linux) lists them, for checks that run without Qt.
#pragma once

#include <string>
#include <vector>

namespace teishutsu {

// Every family name of every installed font (UTF-8), localised names
// included ("IPAGothic" and "IPAゴシック"); empty when fontconfig cannot be
// initialised.
std::vector<std::string> InstalledFontFamilies();

}  // namespace teishutsu
