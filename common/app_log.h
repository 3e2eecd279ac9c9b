// The kit's log: one time-stamped line appended per call.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "common/kit_ini.h"
#include "platform/clock.h"
#include "platform/file_handle.h"
#include "platform/text.h"

namespace teishutsu {

// Appends "yyyy/mm/dd<TAB>hh:nn:ss.zzz<TAB>text<CR LF>" to program folder +
// "system\" + (subFolder + "\" when not empty) + fileName. A new file starts
// with the header line "以下のログを検出しました。" and an empty line. The
// file is opened, written (handed to the operating system, not synced to the
// disk) and closed for every line; every failure is swallowed, and an
// existing log is never emptied. Only a regular file of the log's own takes
// lines: a symbolic link at the log's name, or a file with another name too
// (a hard link), takes none.
void AppendLog(const ProgramFolder& folder, const Text& text, const Text& subFolder = {},
               const Text& fileName = "log.txt", const Clock& clock = SystemClock());

// The same log for a run of lines from one caller (the walk of the practical
// folder logs a line for every file): each line is opened, checked to lie
// inside the kit, written and closed on its own as with AppendLog, but the
// log's name is looked up once, and the kit folder is held open for the
// run so that the system can open the log below it, which answers the
// question of where the file lies without asking for its place each time.
//
// Hold takes a line stamped now but writes it later, together with the lines
// held after it: once they come to kHeldBytes, at the next Append or Flush,
// and when the KitLog goes. Lines held together are one write, each checked
// and written as one line of Append is, so another writer's line can fall
// between two runs of held lines but never inside one. The walk of a folder
// of many answer files opens the log once for some 200 of its lines.
class KitLog {
  public:
    KitLog(const ProgramFolder& folder, const Text& subFolder = {},
           const Text& fileName = "log.txt", const Clock& clock = SystemClock());
    ~KitLog();
    KitLog(const KitLog&) = delete;
    KitLog& operator=(const KitLog&) = delete;

    void Append(const Text& text);
    void Hold(const Text& text);
    void Flush();

    static constexpr std::size_t kHeldBytes = std::size_t{16} * 1024;

  private:
    FileHandle Open(FileHandle::Mode mode, FileHandle::Info& opened, bool& inside);
    bool IsInsideKit(const FileHandle& log);
    void Write(Text bytes);

    const ProgramFolder& folder_;
    const Clock& clock_;
    std::optional<std::string> nativePath_;
    bool beneathTried_ = false;
    FileHandle kitFolder_;                 // open while the log can be opened below it
    std::string pathBelowKit_;             // the log's native path from the kit folder on
    std::optional<std::string> kitPlace_;  // the kit folder, links followed, once found
    Text held_;                            // stamped lines not written yet
};

}  // namespace teishutsu
