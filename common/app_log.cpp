#include "common/app_log.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "common/messages.h"
#include "platform/file_handle.h"
#include "platform/file_system.h"

namespace teishutsu {
namespace {

// Appends the line of `text` at `now` to `out`.
void AddEntryLine(Text& out, const LocalTime& now, const Text& text) {
    char stamp[32];
    const int length =
        std::snprintf(stamp, sizeof stamp, "%04d/%02d/%02d\t%02d:%02d:%02d.%03d\t", now.year,
                      now.month, now.day, now.hour, now.minute, now.second, now.millisecond);
    out.append(stamp, static_cast<std::size_t>(std::clamp(length, 0, int{sizeof stamp} - 1)));
    out += text;
    out += "\r\n";
}

Text EntryLine(const LocalTime& now, const Text& text) {
    Text line;
    AddEntryLine(line, now, text);
    return line;
}

}  // namespace

KitLog::KitLog(const ProgramFolder& folder, const Text& subFolder, const Text& fileName,
               const Clock& clock)
    : folder_(folder), clock_(clock) {
    try {
        Text path = folder.Join("system\\");
        if (!subFolder.empty()) path += subFolder + "\\";
        path += fileName;
        nativePath_ = NativePath(path);
    } catch (...) {
        // Logging is best effort: a log that cannot be named takes no lines.
    }
}

bool KitLog::IsInsideKit(const FileHandle& log) {
    if (!kitPlace_) {
        const auto kit = NativePath(folder_.path);
        if (kit) kitPlace_ = FileHandle::FolderPlace(*kit);
        if (!kitPlace_) return false;
    }
    return log.LiesInsidePlace(*kitPlace_) == true;
}

// The log opened below the kit folder when the system can resolve its name
// so: a file found that way lies inside the kit, with no further question.
// A name it refuses (a link out of the kit, or an absolute one back into it)
// and a system without that resolution open it by its name instead, and the
// file's place is then asked. `inside` tells which of the two it was.
FileHandle KitLog::Open(FileHandle::Mode mode, FileHandle::Info& opened, bool& inside) {
    if (!beneathTried_) {
        beneathTried_ = true;
        const auto kit = NativePath(folder_.path);
        if (kit && !kit->empty() && kit->back() == '/' && nativePath_->starts_with(*kit)) {
            kitFolder_ = FileHandle::OpenFolder(*kit);
            pathBelowKit_ = nativePath_->substr(kit->size());
        }
    }
    if (kitFolder_.IsOpen()) {
        FileHandle file = FileHandle::OpenBeneath(kitFolder_, pathBelowKit_, mode, opened);
        const int error = errno;
        if (file.IsOpen() || (error != EXDEV && error != ENOSYS && error != EPERM)) {
            inside = file.IsOpen();
            errno = error;
            return file;
        }
        if (error == ENOSYS) kitFolder_.Close();
    }
    inside = false;
    return FileHandle::OpenNative(*nativePath_, mode, opened);
}

KitLog::~KitLog() {
    Flush();
}

void KitLog::Append(const Text& text) {
    Flush();
    if (!nativePath_) return;
    try {
        Write(EntryLine(clock_.Now(), text));
    } catch (...) {
        // Logging is best effort: a lost line must never stop the exam.
    }
}

void KitLog::Hold(const Text& text) {
    if (!nativePath_) return;
    try {
        AddEntryLine(held_, clock_.Now(), text);
    } catch (...) {
        return;  // best effort, as every line
    }
    if (held_.size() >= kHeldBytes) Flush();
}

void KitLog::Flush() {
    if (held_.empty()) return;
    Text lines;
    lines.swap(held_);
    try {
        Write(std::move(lines));
    } catch (...) {
        // Logging is best effort: a lost line must never stop the exam.
    }
}

// `bytes`: whole stamped lines.
void KitLog::Write(Text bytes) {
    // Exclusive creation never follows a link at the name, and opening an
    // existing log refuses anything but a regular file without waiting on
    // it (a FIFO there once held the program before its first window); an
    // existing log is only ever appended to, never truncated. The log
    // exists for all but the first line, so it is opened for appending
    // first: one lookup of its name per write, not two.
    bool created = false;
    bool inside = false;
    FileHandle::Info opened;
    FileHandle log = Open(FileHandle::Mode::kAppend, opened, inside);
    if (!log.IsOpen() && errno == ENOENT) {
        log = Open(FileHandle::Mode::kCreateNewAppend, opened, inside);
        if (log.IsOpen()) {
            created = true;
            opened.sizeBytes = 0;
        } else if (errno == EEXIST) {
            log = Open(FileHandle::Mode::kAppend, opened, inside);
        }
    }
    if (!log.IsOpen()) return;
    // The log is only ever a file of its own: opened without following a
    // link at its name (above), and with no second name, which a hard
    // link to an answer file would be: the build's lines would be
    // written into the examinee's file and archived as their answer.
    if (!created && opened.linkCount != 1) return;
    // A log reached through a link out of the kit folder is not the
    // kit's log: nothing goes there, and a file made there goes again.
    if (!inside && !IsInsideKit(log)) {
        if (created) RemoveNativeFile(*nativePath_);
        return;
    }
    if (opened.sizeBytes == 0) {
        // A log is created empty and gets its header with its creator's
        // first line, so a writer that opened it in between could put its
        // line first. Whoever finds the log empty takes its lock, and
        // whoever still finds it empty then writes the header: exactly
        // one writer does, and always before any line. A log with bytes
        // in it already has its header, so other lines need no lock.
        log.LockExclusive();
        const auto now = log.Stat();
        if (!now) return;
        if (now->sizeBytes == 0) bytes = log_lines::Header() + "\r\n\r\n" + bytes;
    }
    // One write per call, so that lines of concurrent writers never mix.
    // No fsync per line: a sync costs milliseconds, a folder of 10,000
    // answer files logs 10,000 lines, and the package step syncs the
    // log once before the submission file that holds it is handed over.
    log.WriteAll(bytes.data(), bytes.size());
}

void AppendLog(const ProgramFolder& folder, const Text& text, const Text& subFolder,
               const Text& fileName, const Clock& clock) {
    KitLog(folder, subFolder, fileName, clock).Append(text);
}

}  // namespace teishutsu
