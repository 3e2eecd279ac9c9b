// How many threads the archive's pipelines (the writer's entries, the
// pieces of one large entry, the read-back check) run when not told.
#pragma once

namespace teishutsu {

// As many threads as cores, at most 8, one on a single core.
int DefaultThreadCount();

}  // namespace teishutsu
