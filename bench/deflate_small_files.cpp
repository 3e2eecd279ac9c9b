// Raw Deflate of a folder of many small files, one file after the other on
// one thread, as one worker of the archive writer deflates them: each file
// is one stream from memory, and the encoder keeps its working memory from
// one to the next. What this measures is the cost a stream pays besides its
// bytes (its tables, its block's codes) and how well a worker's memory stays
// in the cache from file to file, which the corpus classes, a few large
// files each, do not show. zlib level 6 deflates the same files for scale.
//
//   bench_deflate_small_files FOLDER [ROUNDS]
//
// FOLDER is searched recursively (bench/make-corpus.py -o DIR many gives
// DIR/many). Times are the process's CPU time, medians of ROUNDS (default 5)
// interleaved rounds.
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/bench_timing.h"
#include "deflate/deflate_encoder.h"

namespace {

namespace fs = std::filesystem;
using teishutsu::bench::CpuSeconds;
using teishutsu::bench::Median;
using Bytes = std::vector<std::uint8_t>;

std::size_t DeflateOurs(const Bytes& in) {
    return teishutsu::DeflateBytes(in.data(), in.size(), teishutsu::kNormalDeflate).size();
}

std::size_t DeflateZlib(const Bytes& in, Bytes& out) {
    z_stream stream{};
    deflateInit2(&stream, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    out.resize(deflateBound(&stream, in.size()));
    stream.next_in = const_cast<Bytef*>(in.data());
    stream.avail_in = static_cast<uInt>(in.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    const std::size_t size = stream.total_out;
    deflateEnd(&stream);
    return size;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FOLDER [ROUNDS]\n", argv[0]);
        return 2;
    }
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    std::vector<fs::path> paths;
    for (const auto& item : fs::recursive_directory_iterator(argv[1])) {
        if (item.is_regular_file()) paths.push_back(item.path());
    }
    // The order of a walk, not of the directory's hash: the same every run.
    std::sort(paths.begin(), paths.end());
    std::vector<Bytes> files;
    std::uint64_t inputBytes = 0;
    for (const auto& path : paths) {
        std::ifstream in(path, std::ios::binary);
        files.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        inputBytes += files.back().size();
    }

    std::vector<double> ours;
    std::vector<double> zlib;
    std::uint64_t oursBytes = 0;
    std::uint64_t zlibBytes = 0;
    Bytes scratch;
    for (int round = 0; round < rounds; ++round) {
        oursBytes = 0;
        zlibBytes = 0;
        double start = CpuSeconds();
        for (const Bytes& file : files) oursBytes += DeflateOurs(file);
        ours.push_back(CpuSeconds() - start);
        start = CpuSeconds();
        for (const Bytes& file : files) zlibBytes += DeflateZlib(file, scratch);
        zlib.push_back(CpuSeconds() - start);
    }
    std::printf("%zu files, %.1f MB, medians of %d rounds, one thread\n", files.size(),
                static_cast<double>(inputBytes) / 1e6, rounds);
    std::printf("| engine  | CPU s  | ns/byte | size/input | CPU/zlib-6 | size/zlib-6 |\n");
    std::printf("|---------|--------|---------|------------|------------|-------------|\n");
    const auto row = [&](const char* name, double seconds, std::uint64_t bytes) {
        std::printf("| %-7s | %6.3f | %7.2f | %10.4f | %10.3f | %11.4f |\n", name, seconds,
                    seconds * 1e9 / static_cast<double>(inputBytes),
                    static_cast<double>(bytes) / static_cast<double>(inputBytes),
                    seconds / Median(zlib),
                    static_cast<double>(bytes) / static_cast<double>(zlibBytes));
    };
    row("ours", Median(ours), oursBytes);
    row("zlib-6", Median(zlib), zlibBytes);
    return 0;
}
