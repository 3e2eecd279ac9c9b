// How many processors this process may run on: those of its affinity mask,
// which a launcher (taskset, start /affinity, a job object) may have
// narrowed below the machine's count. Threads sized by the machine's count
// would then share the few processors they get, each with its own buffers.
#pragma once

namespace teishutsu {

// At least 1.
int UsableProcessorCount();

}  // namespace teishutsu
