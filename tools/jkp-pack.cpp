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
// line, the reason) on stderr and exits 1. A wrong command line exits 2.
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>

#include "common/app_log.h"
#include "common/coded_message.h"
#include "common/kit_path.h"
#include "common/messages.h"
#include "package/submission_package.h"
#include "package/zip_writer.h"
#include "platform/cp932.h"
#include "platform/file_system.h"

namespace teishutsu {
namespace {

// The coded message on stderr, its CR LF line breaks as the terminal's.
class StderrPresenter final : public MessagePresenter {
  public:
    int Present(void*, const MessageBoxRequest& request) override {
        std::string text = Utf8ForDisplay(request.message);
        std::string lines;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
            lines += text[i];
        }
        std::fprintf(stderr, "%s\n", lines.c_str());
        return kOk;
    }
};

int Fail(const char* what, const char* value) {
    std::fprintf(stderr, "jkp-pack: %s: %s\n", what, value);
    return 1;
}

}  // namespace
}  // namespace teishutsu

int main(int argc, char** argv) {
    using namespace teishutsu;
    if (argc != 4) {
        std::fputs("usage: jkp-pack KIT_FOLDER VENUE_CODE EXAMINEE_NUMBER\n", stderr);
        return 2;
    }
    // A write past a file-size limit fails like a full disk instead of ending
    // the process, so the build reports it.
    std::signal(SIGXFSZ, SIG_IGN);
    // The archive writer wants absolute paths; the kit is named as the
    // caller's shell sees it, and used by that name.
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(argv[1], error);
    if (error) return Fail("the folder cannot be found", argv[1]);
    const auto venueCode = Cp932FromUtf8(argv[2]);
    if (!venueCode) return Fail("the venue code has no Shift_JIS form", argv[2]);
    const auto examineeNumber = Cp932FromUtf8(argv[3]);
    if (!examineeNumber) return Fail("the examinee number has no Shift_JIS form", argv[3]);

    const ProgramFolder folder = ProgramFolderFromNative(absolute.lexically_normal().string());
    AppendLog(folder, log_lines::TSMainBuildSubmission());
    ZipWriter writer;
    StderrPresenter presenter;
    const Text fileName =
        BuildSubmissionFile(writer, folder, *venueCode, *examineeNumber, presenter, nullptr);
    if (fileName.empty()) return 1;
    std::printf("%s\n", Utf8ForDisplay(fileName).c_str());
    return std::fflush(stdout) == 0 ? 0 : 1;
}
