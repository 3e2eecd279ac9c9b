// The answer file survey: for each of the five part slots, what the
// confirmation screen lists and whether the part must be confirmed before the
// submission file is made. It only reads the kit's configuration and the
// practical folder; each run gives a whole new result.
//
// Texts are CP932 (platform/text.h), paths kit paths (common/kit_path.h).
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "answers/answer_services.h"
#include "common/file_tree.h"
#include "common/kit_ini.h"
#include "common/kit_ini_reader.h"
#include "platform/clock.h"
#include "platform/text.h"

namespace teishutsu {

inline constexpr int kPartSlots = 5;

// 試験区分 "1", "2", anything else (the empty text included).
enum class PartKind { kOther, kKnowledge, kPractical };

// The two-line notice of a practical part that was started and lists
// nothing. kListedOnly is the wording of exam type "3".
enum class NotSavedNotice { kNone, kStandard, kListedOnly };

// The two lines of a notice (empty texts for kNone).
Text NoticeFirstLine(NotSavedNotice notice);
Text NoticeSecondLine(NotSavedNotice notice);

inline constexpr const char* kBlack = "#000000";
inline constexpr const char* kRed = "#FF0000";

struct SurveyLine {
    Text text;                    // CP932
    std::string colour = kBlack;  // "#RRGGBB"
    // Set only for the line of a file or folder that cannot be stored and
    // whose CP932 form does not read back as the name on disk (a character
    // without a Shift_JIS form, 〜 U+301C whose form reads as ～ U+FF5E): the
    // whole line in UTF-8, the name as it is on disk. This is what the
    // screen and jkp-survey show for the line. `text` then holds the same
    // line in CP932, with "?" for each character that has no CP932 form.
    std::string nativeText;
};

struct PartSurvey {
    int number = 0;  // 1 to 5
    bool shown = false;
    PartKind kind = PartKind::kOther;
    Text title;  // 部種名称; empty for Other parts and hidden slots
    // The first line of a shown part is always the empty text.
    std::vector<SurveyLine> lines;
    int fileCount = 0;  // file lines among `lines` (practical parts only)
    bool needsConfirmation = false;
    NotSavedNotice notice = NotSavedNotice::kNone;
};

struct AnswerSurvey {
    // Five hidden slots numbered 1 to 5, no flag set: the state before the
    // first run.
    AnswerSurvey();

    int partCount = 0;  // 部数, 0 when missing or not a number
    std::array<PartSurvey, kPartSlots> parts;
    bool checkMode = false;     // a shown part has 試験区分 "2" and 受験タイプ "3"
    int lastPracticalPart = 0;  // the highest shown practical part, 0 for none
};

// The settings of part n from system\<n>\setup.ini, section 基本情報.
struct PartConfig {
    Text kind;      // 試験区分
    Text examType;  // 受験タイプ
    Text title;     // 部種名称
    Text started;   // 試験開始
};
PartConfig ReadPartConfig(const ProgramFolder& folder, int partNumber);
PartConfig ReadPartConfig(KitIniReader& ini, int partNumber);

// 部数 of system\system.ini as written (common/part_count.h), 0 when missing
// or not a number: the survey looks at no more than its five slots, so a
// damaged 部数 costs it nothing.
int ReadPartCount(const ProgramFolder& folder);

// Program folder + "実技用", without a trailing separator.
Text PracticalFolder(const ProgramFolder& folder);

// One file of the practical folder that can be an answer file.
struct AnswerFile {
    Text path;               // full kit path (display, log lines)
    Text relativePath;       // below the practical folder, kit form
    std::string nativePath;  // what every read of the file uses
};

// Everything below the practical folder that could be an answer file.
struct PracticalFolderListing {
    // Files that pass ListFiles' attribute test (mask 63, plain files
    // accepted, hidden files left out), sorted as ListFiles sorts.
    std::vector<AnswerFile> files;
    // Everything that cannot be stored as it is (common/file_tree.h): names
    // the kit cannot hold, links out of the kit, folders that cannot be
    // listed, FIFOs and the like. Hidden files and dangling links are not
    // among them (they are never stored). Sorted like `files`.
    std::vector<TreeItem> problems;
};
PracticalFolderListing ListPracticalFolder(const ProgramFolder& folder);

// `files` less those that system\<n>\update_check.ini, section 更新チェック,
// names (byte for byte, case-sensitive, relative to the practical folder).
std::vector<AnswerFile> WithoutExcludedFiles(const ProgramFolder& folder, int partNumber,
                                             std::vector<AnswerFile> files);

// The practical folder's files that are not excluded for part n, in the
// order of the listing.
std::vector<AnswerFile> ListAnswerCandidates(const ProgramFolder& folder, int partNumber);

// Whether an office lock file (".~lock.NAME#", "~$NAME") beside a file that
// no process holds open still marks it as open: only while a process of the
// configured office lists runs, since a crashed suite leaves them behind.
// Asked only when such a lock file is met.
using OfficeRunningQuestion = std::function<bool()>;

// A question that asks the program settings' office lists of `folder`
// (every APP value the kit may name) once, on first use.
OfficeRunningQuestion OfficeSuiteRunning(const ProgramFolder& folder,
                                         const RunningApps& runningApps);

// The update time of an answer file (local time, seconds cut to even), or
// nothing for Unreadable: the file is held open by another process (or an
// office lock file names it while the office runs), cannot be opened, or
// its time cannot be read. Paths are native.
using AnswerFileTime = std::optional<LocalTime>;
AnswerFileTime ReadAnswerFileTime(const std::string& nativePath, const OpenFileProbe& probe,
                                  const OfficeRunningQuestion& officeRunning);
// The same for many files at once: one answer per path, in order.
std::vector<AnswerFileTime> ReadAnswerFileTimes(const std::vector<std::string>& nativePaths,
                                                const OpenFileProbe& probe,
                                                const OfficeRunningQuestion& officeRunning);

// "yyyy/mm/dd hh:nn:ss".
Text FormatUpdateTime(const LocalTime& time);

// One survey of the five part slots.
AnswerSurvey SurveyAnswerFiles(const ProgramFolder& folder, const AnswerServices& services);

// The state text of a file line whose name has no Shift_JIS form (CP932).
Text RenameStateText();

}  // namespace teishutsu
