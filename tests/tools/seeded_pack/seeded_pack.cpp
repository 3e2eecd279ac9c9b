// seeded-pack KIT_FOLDER VENUE_CODE EXAMINEE_NUMBER: jkp-pack's build with
// the two seams that only tests set, a fixed clock and a seeded source of the
// encryption headers' random bytes, so that two builds of the program (Linux
// and Windows) can be asked for the same file byte for byte. A test program:
// never installed, and no shipped tool takes a seed. With --header-bytes the
// random bytes are first those read from standard input: the bytes another
// program drew for its file, so that this one makes the same file again.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "common/app_log.h"
#include "common/messages.h"
#include "platform/clock.h"
#include "platform/cp932.h"
#include "platform/file_system.h"
#include "platform/process_setup.h"
#include "submission/submission_package.h"
#include "tools/tool_cli.h"
#include "zip/random_source.h"
#include "zip/zip_writer.h"

namespace teishutsu {
namespace {

class StderrPresenter final : public MessagePresenter {
  public:
    int Present(void*, const MessageBoxRequest& request) override {
        std::fprintf(stderr, "%s\n", Utf8ForDisplay(request.message).c_str());
        return kOk;
    }
};

// The bytes given, in the order they are asked for; then the seeded ones.
class ReplayedRandomSource final : public RandomSource {
  public:
    ReplayedRandomSource(std::vector<std::uint8_t> given, RandomSource& after)
        : given_(std::move(given)), after_(after) {}
    void Fill(std::uint8_t* buffer, std::size_t sizeBytes) override {
        const std::size_t fromGiven = std::min(sizeBytes, given_.size() - used_);
        std::copy_n(given_.begin() + static_cast<std::ptrdiff_t>(used_), fromGiven, buffer);
        used_ += fromGiven;
        if (fromGiven < sizeBytes) after_.Fill(buffer + fromGiven, sizeBytes - fromGiven);
    }

  private:
    std::vector<std::uint8_t> given_;
    std::size_t used_ = 0;
    RandomSource& after_;
};

std::vector<std::uint8_t> ReadStandardInput() {
    std::vector<std::uint8_t> bytes;
    std::uint8_t buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, stdin)) > 0;) {
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
    return bytes;
}

const tool::Usage kUsage = {
    "seeded-pack", "[--header-bytes] KIT_FOLDER VENUE_CODE EXAMINEE_NUMBER",
    "jkp-pack with a fixed clock (2027/01/03 10:20:30.456) and the random bytes\n"
    "of a fixed seed. With --header-bytes, the random bytes are first those of\n"
    "standard input, in the order they are drawn. For tests only.\n"};

// A time the demo kit's exam dates and its staged file times do not meet.
constexpr LocalTime kBuildTime{2027, 1, 3, 10, 20, 30, 456};
constexpr std::uint64_t kSeed = 0x7465697368757473;

}  // namespace
}  // namespace teishutsu

int main(int argc, char** argv) {
    using namespace teishutsu;
    const tool::CommandLine line =
        tool::ParseCommandLine(argc, argv, kUsage, 3, {"--header-bytes"});
    if (line.exitStatus) return *line.exitStatus;
    PrepareProcessForBuilds();
    const std::optional<ProgramFolder> folder = tool::KitFolderOrReport(kUsage, line.arguments[0]);
    if (!folder) return tool::kFailure;
    const auto venueCode = Cp932FromUtf8(line.arguments[1]);
    const auto examineeNumber = Cp932FromUtf8(line.arguments[2]);
    if (!venueCode || !examineeNumber) return 2;
    return tool::RunReportingErrors(kUsage, [&] {
        const FixedClock clock(kBuildTime);
        AppendLog(*folder, log_lines::TSMainBuildSubmission(), {}, "log.txt", clock);
        SeededRandomSource seeded(kSeed);
        ReplayedRandomSource random(
            line.Has("--header-bytes") ? ReadStandardInput() : std::vector<std::uint8_t>{}, seeded);
        ZipWriter writer(random);
        StderrPresenter presenter;
        const Text fileName =
            BuildSubmissionFile(writer, *folder, *venueCode, *examineeNumber, presenter, {}, clock);
        if (fileName.empty()) return 1;
        std::printf("%s\n", Utf8ForDisplay(fileName).c_str());
        return std::fflush(stdout) == 0 ? 0 : 1;
    });
}
