// ListFiles with the callers' arguments over a generated tree of practical
// answers (folders of mixed-case Latin and Japanese names), and the sort alone
// on the same paths. The tree lives in a temporary folder made per run.
//
//   bench_list_files [--benchmark_filter=...]
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/kit_path.h"
#include "common/list_files.h"
#include "platform/file_system.h"

namespace {

namespace fs = std::filesystem;
using teishutsu::Text;

// Each object owns one folder on disk, filled by the constructor and removed by the destructor, so
// a Tree has to stay alive as long as its files are being listed.
class Tree {
  public:
    Tree(int folderCount, int filesPerFolder) {
        // mkdtemp writes the unique name over the six X's in place, so the template has to be a
        // writable string, which then holds the folder's real path.
        std::string pattern = (fs::temp_directory_path() / "teishutsu-bench-list-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
        root_ = pattern;
        const char* const stems[] = {"Answer", "answer", "表計算", "ソフト", "Report", "資料"};
        for (int folder = 0; folder < folderCount; ++folder) {
            // The extra level below PartN means that files are found only by descending two
            // folders.
            const fs::path dir = root_ / ("Part" + std::to_string(folder)) / "sub";
            fs::create_directories(dir);
            for (int file = 0; file < filesPerFolder; ++file) {
                // The stem repeats every six files but the number does not: file 0 is
                // Answer0.xlsx, file 1 answer1.xlsx, file 6 Answer6.xlsx. No two names in a folder
                // are equal, even with case ignored.
                const std::string name =
                    std::string(stems[file % 6]) + std::to_string(file) + ".xlsx";
                std::ofstream(dir / name) << "x";
            }
        }
        kitRoot_ = *teishutsu::KitPathFromNative(root_.string());
    }
    ~Tree() { fs::remove_all(root_); }
    const Text& kitRoot() const { return kitRoot_; }

  private:
    fs::path root_;
    Text kitRoot_;
};

void BM_ListFiles(benchmark::State& state) {
    const Tree tree(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    std::size_t listed = 0;
    for (auto _ : state) {
        // A fresh vector per round keeps the results from piling up; its growth and release are
        // part of the time.
        std::vector<Text> result;
        teishutsu::ListFiles(tree.kitRoot(), 63, true, "*.*", result, true, false);
        listed = result.size();
        benchmark::DoNotOptimize(result.data());
    }
    state.counters["files"] = static_cast<double>(listed);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(listed));
}
// The arguments are folders and files per folder: 5 x 20 makes 100 files, 20 x 500 makes 10,000.
BENCHMARK(BM_ListFiles)->Args({5, 20})->Args({20, 500})->Unit(benchmark::kMillisecond);

void BM_SortFileList(benchmark::State& state) {
    const Tree tree(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    std::vector<Text> paths;
    teishutsu::ListFiles(tree.kitRoot(), 63, true, "*.*", paths, true, false);
    // Reversed so that the sort does not start from the order the listing returned.
    std::reverse(paths.begin(), paths.end());
    for (auto _ : state) {
        // The sort works in place, so each round needs its own unsorted copy, and the time
        // includes making it.
        std::vector<Text> copy = paths;
        teishutsu::SortFileList(copy);
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(paths.size()));
}
BENCHMARK(BM_SortFileList)->Args({20, 500})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
