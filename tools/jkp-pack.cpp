// jkp-pack KIT_FOLDER VENUE_CODE EXAMINEE_NUMBER: builds the submission file
// of the kit in KIT_FOLDER as the registration screen does, with the two
// texts (UTF-8) in place of the venue-code and examinee-number fields.
//
// Like the registration screen, it logs "TSMain：提出用ファイル作成" just
// before the build, so the kit's log (and the copy of it in the archive)
// reads as after a run of the program.
//
// Success: prints the file name (UTF-8, without folder) and exits 0.
// Failure: prints the message the screen would show ("圧縮エラー", an empty
// line, the reason) on stderr and exits 1, as does a folder that is not a
// kit's. A wrong command line exits 2.
#include <cstdio>
#include <string>

#include "common/app_log.h"
#include "common/coded_message.h"
#include "common/messages.h"
#include "platform/cp932.h"
#include "platform/file_system.h"
#include "platform/process_setup.h"
#include "submission/submission_package.h"
#include "tools/tool_cli.h"
#include "zip/zip_writer.h"

namespace teishutsu {
namespace {

// The coded message on stderr, its CR LF line breaks as the terminal's.
class StderrPresenter final : public MessagePresenter {
  public:
    int Present(void*, const MessageBoxRequest& request) override {
        const std::string lines =
            tool::WithLfLineBreaks(request.displayMessage.empty() ? Utf8ForDisplay(request.message)
                                                                  : request.displayMessage);
        std::fprintf(stderr, "%s\n", lines.c_str());
        return kOk;
    }
};

const tool::Usage kUsage = {
    "jkp-pack", "KIT_FOLDER VENUE_CODE EXAMINEE_NUMBER",
    "Builds the submission file (.jkp) of the kit in KIT_FOLDER as the program's\n"
    "registration screen does, with VENUE_CODE and EXAMINEE_NUMBER (UTF-8) as the\n"
    "two entry fields, and logs the build in the kit's log like the program.\n"
    "The password comes from KIT_FOLDER/teishutsu.ini ([Archive] Password).\n\n"
    "Prints the file name (without folder) on success.\n"
    "Exit status: 0 built; 1 not built (the reason on standard error), also for\n"
    "a folder that is not a kit's; 2 a wrong command line.\n"};

int Fail(const char* what, const char* value) {
    std::fprintf(stderr, "jkp-pack: %s: %s\n", what, value);
    return 1;
}

}  // namespace
}  // namespace teishutsu

int main(int argc, char** argv) {
    using namespace teishutsu;
    const tool::CommandLine line = tool::ParseCommandLine(argc, argv, kUsage, /*argumentCount=*/3);
    if (line.exitStatus) return *line.exitStatus;
    const char* const kitArgument = line.arguments[0];
    const char* const venueArgument = line.arguments[1];
    const char* const examineeArgument = line.arguments[2];
    PrepareProcessForBuilds();
    // The archive writer wants absolute paths; the kit is named as the
    // caller's shell sees it.
    const std::optional<ProgramFolder> folder = tool::KitFolderOrReport(kUsage, kitArgument);
    if (!folder) return tool::kFailure;
    const auto venueCode = Cp932FromUtf8(venueArgument);
    if (!venueCode) return Fail("the venue code has no Shift_JIS form", venueArgument);
    const auto examineeNumber = Cp932FromUtf8(examineeArgument);
    if (!examineeNumber) return Fail("the examinee number has no Shift_JIS form", examineeArgument);

    return tool::RunReportingErrors(kUsage, [&] {
        AppendLog(*folder, log_lines::TSMainBuildSubmission());
        ZipWriter writer;
        StderrPresenter presenter;
        const Text fileName =
            BuildSubmissionFile(writer, *folder, *venueCode, *examineeNumber, presenter, {});
        if (fileName.empty()) return 1;
        std::printf("%s\n", Utf8ForDisplay(fileName).c_str());
        return std::fflush(stdout) == 0 ? 0 : 1;
    });
}
