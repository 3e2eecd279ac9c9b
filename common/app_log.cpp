#include "common/app_log.h"

#include <cerrno>
#include <cstdio>

#include "common/messages.h"
#include "platform/file_handle.h"
#include "platform/file_system.h"

namespace teishutsu {
namespace {

Text EntryLine(const LocalTime& now, const Text& text) {
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d/%02d/%02d\t%02d:%02d:%02d.%03d\t", now.year, now.month,
                  now.day, now.hour, now.minute, now.second, now.millisecond);
    return stamp + text + "\r\n";
}

}  // namespace

void AppendLog(const ProgramFolder& folder, const Text& text, const Text& subFolder,
               const Text& fileName, const Clock& clock) {
    try {
        Text path = folder.Join("system\\");
        if (!subFolder.empty()) path += subFolder + "\\";
        path += fileName;

        Text bytes = EntryLine(clock.Now(), text);
        // Exclusive creation decides who writes the header, so two writers
        // racing on a missing log never write it twice; an existing log is
        // only ever appended to, never truncated. Exclusive creation never
        // follows a link at the name, and opening an existing log refuses
        // anything but a regular file without waiting on it (a FIFO there
        // once held the program before its first window).
        // The log exists for all but the first line, so it is opened for
        // appending first: one lookup of its name per line, not two.
        bool created = false;
        FileHandle log = FileHandle::Open(path, FileHandle::Mode::kAppend);
        if (!log.IsOpen() && errno == ENOENT) {
            log = FileHandle::Open(path, FileHandle::Mode::kCreateNewAppend);
            if (log.IsOpen()) {
                created = true;
                bytes = log_lines::Header() + "\r\n\r\n" + bytes;
            } else if (errno == EEXIST) {
                log = FileHandle::Open(path, FileHandle::Mode::kAppend);
            }
        }
        if (!log.IsOpen()) return;
        // A log reached through a link out of the kit folder is not the
        // kit's log: nothing goes there, and a file made there goes again.
        if (log.LiesInside(folder.path) != true) {
            if (created) RemoveFile(path);
            return;
        }
        // One write per call, so that lines of concurrent writers never mix.
        // No fsync per line: a sync costs milliseconds, a folder of 10,000
        // answer files logs 10,000 lines, and the package step syncs the
        // log once before the submission file that holds it is handed over.
        log.WriteAll(bytes.data(), bytes.size());
    } catch (...) {
        // Logging is best effort: a lost line must never stop the exam.
    }
}

}  // namespace teishutsu
