// jkp-check KIT_FOLDER: the proctor's check of a kit before the exam, one
// line per finding ("OK", "注意" or "エラー", what was found and what to do).
// jkp-check --log KIT_FOLDER: the kit's log (system/log.txt, Shift_JIS with
// CR LF) in UTF-8 on standard output.
#include <cstdio>
#include <string>
#include <string_view>

#include "answers/preflight.h"
#include "platform/cp932.h"
#include "platform/file_system.h"
#include "platform/kit_file.h"
#include "submission/submission_plan.h"
#include "tools/tool_cli.h"

namespace teishutsu {
namespace {

const tool::Usage kUsage = {
    "jkp-check", "[--log] KIT_FOLDER",
    "Checks a kit before the exam: the settings file, its password (never\n"
    "shown) and who may read it, the program file, the kit's INI files, 部数\n"
    "and each part's folder, the folders the hand-over writes and how its\n"
    "medium lets the final name be made (a file is made and removed there to\n"
    "find out), the log, free space for the submission file, everything the\n"
    "build would refuse (the build's own plan, each file to be stored opened\n"
    "for reading as the user who runs this), signs of an earlier sitting, the\n"
    "Japanese fonts, the X display, the office detection and what of it runs\n"
    "now, and the single-instance lock of this desktop session. Run it as the\n"
    "examinee's user. One line per finding, each problem a line of its own:\n"
    "  OK      nothing to do\n"
    "  注意    the hand-over works, but something may spoil it\n"
    "  エラー  the hand-over would fail; the line says what to do\n\n"
    "With --log, prints the kit's log (system/log.txt, Shift_JIS) in UTF-8.\n\n"
    "Exit status: 0 nothing blocks (or the log was printed); 1 an エラー line,\n"
    "a folder that is not a kit's, or no log; 2 a wrong command line.\n"};

int Check(const ProgramFolder& folder) {
    const SystemAnswerServices answers;
    bool blocked = false;
    PreflightServices services = SystemPreflightServices(answers);
    services.submissionPlan = CheckSubmissionPlan;
    for (const PreflightFinding& finding : RunPreflight(folder, services)) {
        blocked = blocked || finding.verdict == Verdict::kError;
        // Padded to eight terminal columns: "OK" takes two, "注意" four and
        // "エラー" six.
        const char* pad = finding.verdict == Verdict::kOk       ? "      "
                          : finding.verdict == Verdict::kNotice ? "    "
                                                                : "  ";
        std::printf("%s%s%s\n", VerdictLabel(finding.verdict), pad, finding.text.c_str());
    }
    std::puts(blocked ? "エラーがあります。試験の前に直してください。"
                      : "提出を止めるものはありません。");
    if (std::fflush(stdout) != 0) return tool::kFailure;
    return blocked ? tool::kFailure : tool::kSuccess;
}

// Far more than the lines of any number of runs; the whole log is held in
// memory to be converted.
constexpr std::uint64_t kMaxLogBytes = std::uint64_t{64} << 20;

int PrintLog(const ProgramFolder& folder) {
    const Text path = folder.Join("system\\log.txt");
    const std::string shown = SystemPathFromNative(NativePath(path).value_or(Utf8ForDisplay(path)));
    // Never a FIFO or a link out of the kit, as everywhere the kit is read.
    const KitFileContents log = ReadKitFile(folder.path, path, kMaxLogBytes);
    switch (log.state) {
        case KitFileState::kRead:
            std::fputs(tool::WithLfLineBreaks(Utf8ForDisplay(log.bytes)).c_str(), stdout);
            return std::fflush(stdout) == 0 ? tool::kSuccess : tool::kFailure;
        case KitFileState::kMissing:
            std::fprintf(stderr, "jkp-check: ログがありません: %s\n", shown.c_str());
            break;
        case KitFileState::kNotRegular:
        case KitFileState::kTooLarge:
        case KitFileState::kUnreadable:
            std::fprintf(stderr, "jkp-check: ログを読めません: %s\n", shown.c_str());
            break;
    }
    return tool::kFailure;
}

}  // namespace
}  // namespace teishutsu

int main(int argc, char** argv) {
    using namespace teishutsu;
    const tool::CommandLine line =
        tool::ParseCommandLine(argc, argv, kUsage, /*argumentCount=*/1, {"--log"});
    if (line.exitStatus) return *line.exitStatus;
    const bool log = line.Has("--log");
    // A kit without its system folder is one of the findings, not a refusal.
    const std::optional<ProgramFolder> folder =
        tool::KitFolderOrReport(kUsage, line.arguments[0], /*requireSystemFolder=*/log);
    if (!folder) return tool::kFailure;
    return tool::RunReportingErrors(kUsage,
                                    [&] { return log ? PrintLog(*folder) : Check(*folder); });
}
