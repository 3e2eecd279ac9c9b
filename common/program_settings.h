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
//   Excel.Application.WindowClasses=libreoffice-calc;et;excel.exe
//                                 per APP value, the WM_CLASS names of its
//                                 main windows besides APP検索名
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/kit_ini.h"
#include "platform/text.h"

namespace teishutsu {

inline constexpr const char* kProgramSettingsFile = "teishutsu.ini";

// The archive password (CP932), or why there is none: the key is missing or
// empty, or the file cannot be read. The problem is worded for whoever
// prepares the machine and names the file and its section (CP932). The
// program says it at start, the package step refuses with it, and the
// settings check of the tools reports it. The caller must never log, show
// or store the password.
struct ArchivePasswordSetting {
    std::optional<Text> password;
    Text problem;  // empty when there is a password
};
ArchivePasswordSetting ReadArchivePassword(const ProgramFolder& folder);

// The two halves of ReadArchivePassword.
std::optional<Text> ArchivePassword(const ProgramFolder& folder);
std::optional<Text> ArchivePasswordProblem(const ProgramFolder& folder);

// The process names (native, UTF-8) that count as the automation server
// `app` running. A missing key gives the defaults below; a key that is there
// gives its own list, separated by ";" with blanks around each name removed,
// so an empty value turns the question off for that application. Names that
// are not valid CP932 are dropped.
std::vector<std::string> OfficeProcessNames(const ProgramFolder& folder, const Text& app);

// The WM_CLASS names (class or instance, UTF-8) that mark a main window of
// `app`, besides the kit's APP検索名: key "<APP>.WindowClasses" of [Office],
// read by the rules of OfficeProcessNames, or the defaults below. X11 names:
// the Windows build's office check asks for APP検索名 alone.
inline constexpr const char* kWindowClassesSuffix = ".WindowClasses";
std::vector<std::string> OfficeWindowClasses(const ProgramFolder& folder, const Text& app);

// The defaults: the programs that open the kit's documents on Linux.
// LibreOffice runs every kind of document in one soffice.bin (started by the
// soffice script); WPS Office runs its spreadsheet, writer and presentation
// programs as et, wps and wpp; under Wine the Windows programs keep their own
// names. Access has no WPS counterpart. Empty for any other APP value.
std::vector<std::string> DefaultOfficeProcessNames(const Text& app);

// No Linux office suite names its main window XLMAIN: LibreOffice's carry
// the class "libreoffice-calc", "-writer", "-impress", "-base" (and
// "libreoffice-startcenter" with no document), WPS Office's "et", "wps",
// "wpp" (or "wpsoffice" when it runs every kind in one window), and Wine
// names a Windows program's windows after its executable ("excel.exe").
std::vector<std::string> DefaultOfficeWindowClasses(const Text& app);

}  // namespace teishutsu
