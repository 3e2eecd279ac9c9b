// What the submission file's format can hold, in one place for the package
// step's plan, the confirmation screen's checks and the proctor's check.
// The archive is a one-disk ZIP without ZIP64 (the receiving side reads no
// other): its entry count is a 16-bit field, and every size and offset a
// 32-bit one.
//
// Two limits are certain before anything is written: the number of entries
// and the size of each file. The size of the archive as a whole depends on
// how well the files compress; only a build that really passes it finds out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/file_tree.h"
#include "common/kit_ini.h"
#include "platform/text.h"

namespace teishutsu {

inline constexpr std::uint64_t kMaxArchiveEntries = 0xFFFF;
// The largest file the archive can hold: its size must fit 32 bits, so a
// file of 4 GiB or more cannot go in.
inline constexpr std::uint64_t kMaxArchivedFileBytes = 0xFFFFFFFF;
// The largest archive: the central directory must end within 32-bit offsets.
inline constexpr std::uint64_t kMaxArchiveBytes = 0xFFFFFFFF;

inline bool IsTooLargeToArchive(std::uint64_t fileSizeBytes) {
    return fileSizeBytes > kMaxArchivedFileBytes;
}

// A file of the practical folder that goes into the archive as the package
// step collects it (submission/practical_files.h): a file, not hidden.
bool IsArchivedPracticalItem(const TreeItem& item);

// The kit as the package step would archive it, measured without writing
// or logging anything.
struct ArchiveMeasure {
    std::uint64_t entryCount = 0;
    std::uint64_t fileBytes = 0;  // the files' sizes added up, before compression
    // Native paths below the program folder ("実技用/…"), in walk order.
    std::vector<std::string> tooLargeFiles;
};

// The measure of the kit in `folder` with parts 1 to `partCount`: the
// system files that exist, each part's files, and the practical folder's
// files once when any part is a practical one.
ArchiveMeasure MeasureKitArchive(const ProgramFolder& folder, int partCount);

// What to tell the examinee, in CP932, each saying what to do. The
// detail of a failed build and of the screen's box.
Text TooManyEntriesText(std::uint64_t entryCount);
Text FilesTooLargeText(const std::vector<std::string>& nativeRelativePaths);
Text ArchiveTooLargeText();

// The limit `measure` certainly passes, as one of the texts above; empty
// when it passes none.
Text CertainArchiveLimitText(const ArchiveMeasure& measure);

// Whether the files together are larger than an archive can be: then only
// compression can make it fit.
inline bool MayPassArchiveSize(const ArchiveMeasure& measure) {
    return measure.fileBytes > kMaxArchiveBytes;
}

// A count with a comma every three digits ("65,535").
std::string GroupedDigits(std::uint64_t value);

}  // namespace teishutsu
