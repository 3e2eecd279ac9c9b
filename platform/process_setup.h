// What a process that builds submission files sets up before its first
// thread, whatever its screens.
#pragma once

namespace teishutsu {

// A write past a file-size limit fails like a full disk (an error the
// package step reports) instead of ending the process; and the allocator
// keeps two heaps for all threads, not one per thread: the package step's
// worker threads each free large buffers, which separate heaps would keep,
// some 3 to 5 MiB at the peak for nothing in speed.
void PrepareProcessForBuilds();

// Keeps the process out of core dumps from now to its end, and its memory
// out of reach of debuggers of the same user: called before the settings
// file, which holds the archive password, is first read. Nothing when the
// system refuses (the process is then as it was).
void KeepOutOfCoreDumps();

}  // namespace teishutsu
