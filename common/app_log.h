// The kit's log: one time-stamped line appended per call.
#pragma once

#include "common/kit_ini.h"
#include "platform/clock.h"
#include "platform/text.h"

namespace teishutsu {

// Appends "yyyy/mm/dd<TAB>hh:nn:ss.zzz<TAB>text<CR LF>" to program folder +
// "system\" + (subFolder + "\" when not empty) + fileName. A new file starts
// with the header line "以下のログを検出しました。" and an empty line. The
// file is opened, written (handed to the operating system, not synced to the
// disk) and closed for every line; every failure is swallowed, and an
// existing log is never emptied.
void AppendLog(const ProgramFolder& folder, const Text& text, const Text& subFolder = {},
               const Text& fileName = "log.txt", const Clock& clock = SystemClock());

}  // namespace teishutsu
