#include "platform/process_setup.h"

#include <cxxabi.h>

namespace teishutsu {
namespace {

void NothingToUndo(void*) {}

}  // namespace

// Windows has no file-size signal, and its heap is shared by the threads
// already. One thing to order: at a thread's end the thread library runs the
// destructors of its keys in the order the keys were made. The C++ run-time
// makes its key for thread_local destructors at the first of them, and the
// compiler's thread-local storage makes its own at the first thread_local
// touched, which is always earlier; so the storage was freed first and the
// package step's thread_local buffers then destroyed in freed memory (a
// crash of jkp-pack at its first worker's end). Registering a destructor
// here, before any thread_local is touched, makes the run-time's key first.
void PrepareProcessForBuilds() {
    static const bool registered = [] {
        return __cxxabiv1::__cxa_thread_atexit(NothingToUndo, nullptr, nullptr) == 0;
    }();
    (void)registered;
}

// A process of the same user may always read another's memory on Windows,
// and a crash dump is written only where the user has set Windows Error
// Reporting to keep dumps: nothing a process can refuse for itself here.
void KeepOutOfCoreDumps() {}

}  // namespace teishutsu
