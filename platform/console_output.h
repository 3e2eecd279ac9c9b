// Where the answers to the program's own command line go.
#pragma once

namespace teishutsu {

// Lets what the program prints reach the console it was started from. A
// Windows program with screens is made without a console of its own, so
// that none opens beside them; started from a command prompt, it writes to
// that prompt's console only once attached to it. Output already sent to a
// file or a pipe stays there. Nothing to do on POSIX, where a terminal is
// the standard output as inherited.
void ReachTheStartingConsole();

}  // namespace teishutsu
