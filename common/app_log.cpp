#include "common/app_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string_view>

#include "common/messages.h"
#include "platform/file_system.h"

namespace teishutsu {
namespace {

Text EntryLine(const LocalTime& now, const Text& text) {
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d/%02d/%02d\t%02d:%02d:%02d.%03d\t", now.year, now.month,
                  now.day, now.hour, now.minute, now.second, now.millisecond);
    return stamp + text + "\r\n";
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t count = ::write(fd, bytes.data(), bytes.size());
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
    return true;
}

}  // namespace

void AppendLog(const ProgramFolder& folder, const Text& text, const Text& subFolder,
               const Text& fileName, const Clock& clock) {
    try {
        Text path = folder.Join("system\\");
        if (!subFolder.empty()) path += subFolder + "\\";
        path += fileName;
        const auto native = NativePath(path);
        if (!native) return;

        Text bytes = EntryLine(clock.Now(), text);
        // Exclusive creation decides who writes the header, so two writers
        // racing on a missing log never write it twice; an existing log is
        // only ever appended to, never truncated.
        int fd = ::open(native->c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            bytes = log_lines::Header() + "\r\n\r\n" + bytes;
        } else if (errno == EEXIST) {
            fd = ::open(native->c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        }
        if (fd < 0) return;
        // One write per call, so that lines of concurrent writers never mix.
        // No fsync per line: a sync costs milliseconds, a folder of 10,000
        // answer files logs 10,000 lines, and the package step syncs the
        // log once before the submission file that holds it is handed over.
        WriteAll(fd, bytes);
        ::close(fd);
    } catch (...) {
        // Logging is best effort: a lost line must never stop the exam.
    }
}

}  // namespace teishutsu
