// What the files of ZipArchive's save share: its own use of the thread count.
#pragma once

#include "base/thread_count.h"
#include "zip/zip_archive.h"

namespace teishutsu::zip {

// Threads for the entries, and for the pieces of one large entry.
inline int ThreadCount(const ZipSettings& settings) {
    return settings.threadCount > 0 ? settings.threadCount : DefaultThreadCount();
}

}  // namespace teishutsu::zip
