/*
 * Does nothing here, so callers need no case of their own.
 */
#include "platform/console_output.h"

namespace teishutsu {

void ReachTheStartingConsole() {}

}  // namespace teishutsu
