// The answer file survey on a practical folder of 10,000 files in 200
// sub-folders: the whole survey with the real held-open probe (leases, and
// the /proc look alone), and its two halves, the listing and the probe.
//
// The kit is built once in a temporary folder: one practical part, half of
// the files saved after the exam start, a few Japanese names, an
// update_check.ini with a handful of exclusions.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "answers/answer_survey.h"
#include "common/kit_path.h"
#include "platform/cp932.h"
#include "platform/file_system.h"

namespace teishutsu {
namespace {

namespace fs = std::filesystem;

// The two counts multiply to the 10,000 files of the kit; BM_Survey reports the same product as
// its "files" counter.
constexpr int kFolders = 200;
constexpr int kFilesPerFolder = 50;

// Creates the parent folders first, since an output stream does not make them. The text must be
// convertible to CP932, because the result is dereferenced without a check.
void WriteCp932(const fs::path& path, const std::string& utf8) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << *Cp932FromUtf8(utf8);
}

// A complete kit on disk that lives as long as the object: the constructor writes the settings and
// the answer files, and the destructor deletes the whole folder. Both the native root and the
// kit's own form of it are kept, the first for writing files, the second for the code being
// measured.
class BenchKit {
  public:
    BenchKit() {
        std::string pattern =
            (fs::temp_directory_path() / "teishutsu-bench-survey-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        root_ = pattern;
        folder_.path = *KitPathFromNative(root_.string());
        AddTrailingBackslash(folder_.path);
        // Two parts are declared here, and each needs its own numbered folder with a setup.ini;
        // the second is the practical one.
        WriteCp932(root_ / "system/system.ini", "[基本情報]\r\n部数=2\r\n");
        WriteCp932(root_ / "system/1/setup.ini", "[基本情報]\r\n試験区分=1\r\n部種名称=知識\r\n");
        WriteCp932(root_ / "system/2/setup.ini",
                   "[基本情報]\r\n試験区分=2\r\n部種名称=実技\r\n試験開始=1\r\n");
        WriteCp932(
            root_ / "system/2/update_check.ini",
            "[更新チェック]\r\n1=資料0\\file0.txt\r\n2=資料1\\file1.txt\r\n3=readme.txt\r\n");
        // This start time and StartTime() must name the same moment, or the saved-before and
        // saved-after halves no longer split at the exam start.
        WriteCp932(root_ / "system/shiken.ini", "[試験情報]\r\n試験時間=2014/06/19 10:00:00\r\n");
        const std::time_t start = StartTime();
        for (int f = 0; f < kFolders; ++f) {
            // Every tenth folder has a Japanese name.
            const fs::path sub =
                root_ / "実技用" /
                (f % 10 == 0 ? "資料" + std::to_string(f) : "folder" + std::to_string(f));
            fs::create_directories(sub);
            for (int i = 0; i < kFilesPerFolder; ++i) {
                // Multiples of 7 from 0 to 49 give 8 Japanese .xlsx names per folder; the other 42
                // are plain .txt names.
                const fs::path file = sub / (i % 7 == 0 ? "売上表" + std::to_string(i) + ".xlsx"
                                                        : "file" + std::to_string(i) + ".txt");
                // The unnamed stream closes at the end of this statement, so the write is finished
                // before the time is set below and cannot move it again.
                std::ofstream(file, std::ios::binary) << "answer " << f << ' ' << i;
                // Half before the start, half after it.
                const std::time_t when = start + ((i % 2 == 0) ? -3600 : 3600 + i);
                // Access and modification time get the same value. With a 10:00:00 start, even
                // files get 09:00:00, file 1 gets 11:00:01 and file 49 gets 11:00:49.
                const timespec times[2] = {{when, 0}, {when, 0}};
                ::utimensat(AT_FDCWD, file.c_str(), times, 0);
            }
        }
    }
    ~BenchKit() { fs::remove_all(root_); }

    const ProgramFolder& folder() const { return folder_; }

  private:
    // Read as local time. Months count from 0, so 5 is June, and -1 leaves it to mktime to work
    // out whether daylight saving applies.
    static std::time_t StartTime() {
        std::tm local{};
        local.tm_year = 2014 - 1900;
        local.tm_mon = 5;
        local.tm_mday = 19;
        local.tm_hour = 10;
        local.tm_isdst = -1;
        return std::mktime(&local);
    }

    fs::path root_;
    ProgramFolder folder_;
};

// Built on the first call and shared by all the benchmarks here, so the 10,000 files are written
// once; the static's destructor removes them at normal program exit. Callers take it before their
// timed loop, or the first round would include the building.
const BenchKit& Kit() {
    static const BenchKit kit;
    return kit;
}

void BM_Survey(benchmark::State& state, SystemOpenFileProbe::Method method) {
    const SystemOpenFileProbe probe(method);
    const X11WindowFinder windows(":no-server");
    const ProcRunningApps apps;
    const AnswerServices services{probe, windows, apps};
    const ProgramFolder& folder = Kit().folder();  // built outside the timed loop
    int listed = 0;
    for (auto _ : state) {
        const AnswerSurvey survey = SurveyAnswerFiles(folder, services);
        // Index 1 is the second of the kit's two parts, the practical one.
        listed = survey.parts[1].fileCount;
        benchmark::DoNotOptimize(listed);
    }
    // The count the survey arrived at is shown beside the number of files written, so a change in
    // what is listed is visible next to the time.
    state.counters["listed"] = listed;
    state.counters["files"] = kFolders * kFilesPerFolder;
}
// The two captures run the same body on the same kit and differ only in the probe's method, so
// their times compare directly.
BENCHMARK_CAPTURE(BM_Survey, lease, SystemOpenFileProbe::Method::kLeaseFirst)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Survey, proc_scan, SystemOpenFileProbe::Method::kProcessScanOnly)
    ->Unit(benchmark::kMillisecond);

void BM_ListPracticalFolder(benchmark::State& state) {
    const ProgramFolder& folder = Kit().folder();
    for (auto _ : state) {
        const PracticalFolderListing listing = ListPracticalFolder(folder);
        benchmark::DoNotOptimize(listing.files.data());
    }
}
BENCHMARK(BM_ListPracticalFolder)->Unit(benchmark::kMillisecond);

void BM_ReadAnswerFileTimes(benchmark::State& state) {
    std::vector<std::string> paths;
    // The listing is done once, ahead of the loop, so that only the probe and the reading of times
    // are measured.
    for (const AnswerFile& file : ListPracticalFolder(Kit().folder()).files) {
        paths.push_back(file.nativePath);
    }
    const SystemOpenFileProbe probe;
    for (auto _ : state) {
        const auto times = ReadAnswerFileTimes(paths, probe, {});
        benchmark::DoNotOptimize(times.data());
    }
    // Counts one item per path in each round, which makes the reported rate files per second.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * paths.size()));
}
BENCHMARK(BM_ReadAnswerFileTimes)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace teishutsu

BENCHMARK_MAIN();
