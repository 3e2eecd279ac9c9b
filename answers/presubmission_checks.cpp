#include "answers/presubmission_checks.h"

#include <algorithm>

#include "answers/answer_survey.h"
#include "common/archive_limits.h"
#include "common/messages.h"
#include "common/program_settings.h"
#include "platform/cp932.h"

namespace teishutsu {
namespace {

Text SystemIniValue(const ProgramFolder& folder, const char* keyUtf8) {
    return ReadIniString(folder, "system\\system.ini", Sjis("基本情報"), Sjis(keyUtf8));
}

// Parts 1 to 部数, at most the five slots.
int SurveyedPartCount(const ProgramFolder& folder) {
    // A 部数 of 7 gives 5 here, while 0 or less passes through and makes the loops that count from 1
    // run no round.
    return std::min(ReadPartCount(folder), kPartSlots);
}

}  // namespace

BlockingAnswerFile FindBlockingAnswerFile(const ProgramFolder& folder,
                                          const AnswerServices& services) {
    std::optional<PracticalFolderListing> listing;
    const OfficeRunningQuestion officeRunning = OfficeSuiteRunning(folder, services.runningApps);
    for (int n = 1; n <= SurveyedPartCount(folder); ++n) {
        if (ReadPartConfig(folder, n).kind != "2") continue;
        if (!listing) listing = ListPracticalFolder(folder);
        const std::vector<AnswerFile> candidates = WithoutExcludedFiles(folder, n, listing->files);
        std::vector<std::string> nativePaths;
        nativePaths.reserve(candidates.size());
        for (const AnswerFile& file : candidates) nativePaths.push_back(file.nativePath);
        // Every candidate is read, whatever its time: a file saved before the
        // exam start is not listed, yet being open it would still be lost.
        const std::vector<AnswerFileTime> times =
            ReadAnswerFileTimes(nativePaths, services.openFiles, officeRunning);
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            if (!times[i]) {
                return {BlockingFileKind::kHeldOpen, candidates[i].path, candidates[i].nativePath};
            }
        }
    }
    if (!listing || listing->problems.empty()) return {};
    const auto isName = [](const TreeItem& item) {
        return item.state == TreeItemState::kNoShiftJisName ||
               item.state == TreeItemState::kWindowsCharacter ||
               item.state == TreeItemState::kWindowsName ||
               item.state == TreeItemState::kSameKitName;
    };
    const auto& problems = listing->problems;
    const auto name = std::find_if(problems.begin(), problems.end(), isName);
    const TreeItem& first = name != problems.end() ? *name : problems.front();
    return {name != problems.end() ? BlockingFileKind::kNameWithoutSjis
                                   : BlockingFileKind::kNotStorable,
            PracticalFolder(folder) + "\\" + first.relativePath, first.nativePath};
}

Text BlockingFileMessage(BlockingFileKind kind) {
    switch (kind) {
        case BlockingFileKind::kHeldOpen:
            return messages::AnswerFileOpen();
        case BlockingFileKind::kNameWithoutSjis:
            return messages::AnswerNameWithoutSjis();
        case BlockingFileKind::kNotStorable:
            return messages::AnswerNotStorable();
        case BlockingFileKind::kNone:
            break;
    }
    return {};
}

int ArchiveCheckPartCount(const ProgramFolder& folder) {
    return std::max(SurveyedPartCount(folder), 0);
}

Text FindArchiveLimitProblem(const ProgramFolder& folder) {
    return CertainArchiveLimitText(MeasureKitArchive(folder, ArchiveCheckPartCount(folder)));
}

Text ArchiveLimitMessage() {
    return messages::ArchiveLimitPassed();
}

Text OfficeDisplayName(const Text& app) {
    if (app == "Excel.Application") return "Excel";
    if (app == "Word.Application") return "Word";
    if (app == "PowerPoint.Application") return "PowerPoint";
    if (app == "Access.Application") return "Access";
    return {};
}

bool IsAutomationServerRunning(const ProgramFolder& folder, const Text& app,
                               const RunningApps& runningApps) {
    return runningApps.AutomationServerRunning(Utf8ForDisplay(app),
                                               OfficeProcessNames(folder, app));
}

std::vector<std::string> OfficeMainWindowClasses(const ProgramFolder& folder, const Text& app,
                                                 const Text& windowClass) {
#ifdef _WIN32
    // The office suite itself names its main window's class, and the kit
    // gives that name; the settings' classes are X11 ones of Linux programs.
    (void)folder;
    (void)app;
    std::vector<std::string> classes;
#else
    std::vector<std::string> classes = OfficeWindowClasses(folder, app);
#endif
    // The window system speaks UTF-8; a class name that is not valid CP932
    // names no window.
    if (auto native = Utf8FromCp932(windowClass)) classes.insert(classes.begin(), *native);
    return classes;
}

bool OfficeApplicationBlocks(const ProgramFolder& folder, const AnswerServices& services) {
    const Text app = SystemIniValue(folder, "APP");
    const Text windowClass = SystemIniValue(folder, "APP検索名");
    // Where the office windows may be out of sight, no window found says
    // nothing; a running office process must stop the hand-over by itself.
    if (!services.windows.SeesEveryWindow()) {
        return IsAutomationServerRunning(folder, app, services.runningApps);
    }
    // A window alone does not block, since another program may use the same class name; the
    // process has to run too.
    if (services.windows.HasShownWindowOfClass(OfficeMainWindowClasses(folder, app, windowClass))) {
        return IsAutomationServerRunning(folder, app, services.runningApps);
    }
    // PowerPoint can run as an automation server with no window of the
    // class the kit names; it still holds the presentation.
    if (app == "PowerPoint.Application") {
        return IsAutomationServerRunning(folder, app, services.runningApps);
    }
    // With every window in view and none of these classes shown, a running Excel, Word or Access
    // process does not stop the hand-over.
    return false;
}

// Looks only at APP, not at what is running, so the text makes sense only after
// OfficeApplicationBlocks has returned true.
Text OfficeApplicationMessage(const ProgramFolder& folder) {
    return messages::OfficeApplicationRunning(OfficeDisplayName(SystemIniValue(folder, "APP")));
}

bool IsCheckBoxMode(const ProgramFolder& folder) {
    for (int n = 1; n <= SurveyedPartCount(folder); ++n) {
        const PartConfig config = ReadPartConfig(folder, n);
        // Both values must sit in the same part: kind "2" in part 1 and type "3" in part 2 do not
        // add up to the mode.
        if (config.kind == "2" && config.examType == "3") return true;
    }
    return false;
}

bool ConfirmationBoxesPass(bool checkBoxMode, const std::array<bool, 3>& ticked) {
    // Outside check-box mode the ticks are not looked at; inside it, true, false, true fails.
    return !checkBoxMode || std::all_of(ticked.begin(), ticked.end(), [](bool t) { return t; });
}

}  // namespace teishutsu
