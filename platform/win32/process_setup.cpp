#include "platform/process_setup.h"

namespace teishutsu {

// Windows has no file-size signal, and its heap is shared by the threads
// already: nothing to set up.
void PrepareProcessForBuilds() {}

}  // namespace teishutsu
