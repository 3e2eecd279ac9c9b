#include "platform/process_setup.h"

namespace teishutsu {

// Windows has no file-size signal, and its heap is shared by the threads
// already. Nothing to order for thread_local objects either: the tool
// chain's run-time runs their destructors only after the thread library
// has freed the thread's storage, whatever is made first, so the core
// keeps none with a destructor (base/reuse_pool.h).
void PrepareProcessForBuilds() {}

// A process of the same user may always read another's memory on Windows,
// and a crash dump is written only where the user has set Windows Error
// Reporting to keep dumps: nothing a process can refuse for itself here.
void KeepOutOfCoreDumps() {}

}  // namespace teishutsu
