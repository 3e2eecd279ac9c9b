// The program's own settings, apart from the kit's: teishutsu.ini in the
// program folder (for the headless tools, in KIT_FOLDER), read by the same
// INI rules as the kit's files. Unlike the kit's files it is edited by hand,
// so a UTF-8 byte order mark before its first line is skipped.
//
//   [Archive]
//   Password=...                  the submission file's password
//   [Office]
//   Excel.Application=soffice.bin;et;EXCEL.EXE
//                                 per APP value, the process names that count
//                                 as that application running
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/kit_ini.h"
#include "platform/text.h"

namespace teishutsu {

inline constexpr const char* kProgramSettingsFile = "teishutsu.ini";

// The archive password (CP932), or nothing when the key is missing or empty.
// The caller must never log, show or store it.
std::optional<Text> ArchivePassword(const ProgramFolder& folder);

// The process names (native, UTF-8) that count as the automation server
// `app` running. A missing key gives the defaults below; a key that is there
// gives its own list, separated by ";" with blanks around each name removed,
// so an empty value turns the question off for that application. Names that
// are not valid CP932 are dropped.
std::vector<std::string> OfficeProcessNames(const ProgramFolder& folder, const Text& app);

// The defaults: the programs that open the kit's documents on Linux.
// LibreOffice runs every kind of document in one soffice.bin (started by the
// soffice script); WPS Office runs its spreadsheet, writer and presentation
// programs as et, wps and wpp; under Wine the Windows programs keep their own
// names. Access has no WPS counterpart. Empty for any other APP value.
std::vector<std::string> DefaultOfficeProcessNames(const Text& app);

}  // namespace teishutsu
