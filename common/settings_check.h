// Whether the program settings let the package step run: the one check that
// the program runs when it starts and the proctor's preflight runs before the
// exam, so both say the same thing about the same file.
#pragma once

#include "common/kit_ini.h"

namespace teishutsu {

enum class SettingsState {
    kUsable,          // the settings file is readable and holds a password
    kFileMissing,     // no teishutsu.ini in the program folder (or a link out of it)
    kFileUnreadable,  // it is there but cannot be read (permissions, a folder,
                      // a FIFO, far too large)
    kNoPassword,      // readable, but [Archive] Password is missing or empty
};

// Reads teishutsu.ini of `folder` once. The password itself is never kept,
// returned or shown.
SettingsState CheckProgramSettings(const ProgramFolder& folder);

}  // namespace teishutsu
