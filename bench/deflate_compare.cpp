// Raw Deflate of the benchmark corpus by our encoder and by the anchors:
// zlib level 6, zlib level 6 tuned to our search limits (deflateTune 16, 24,
// 258, 32) and libdeflate level 6. Every engine also computes the CRC-32 of
// its input with its own library, as the archive writer needs it. Files are
// read into memory first; times are the process's CPU time (one thread),
// medians of several rounds measured in the same run, rounds interleaved so
// that drift hits every engine alike.
//
//   bench_deflate_compare CORPUS_DIR [ROUNDS]
//
// CORPUS_DIR holds one folder per class (bench/make-corpus.py -o CORPUS_DIR).
// Japanese prose is reported apart, whole and per encoding, outside the
// total of the four classes the anchors are quoted on.
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#if __has_include(<libdeflate.h>)
#include <libdeflate.h>
// Set only where the header is found; the fourth engine and its release are compiled under it, and
// the tables size themselves by the engine list.
#define HAVE_LIBDEFLATE 1
#endif

#include "bench/bench_timing.h"
#include "deflate/deflate_encoder.h"

namespace {

namespace fs = std::filesystem;
using teishutsu::bench::CpuSeconds;
using teishutsu::bench::Median;
using Bytes = std::vector<std::uint8_t>;

// One class of the corpus, held in memory whole so that no disk access falls inside a timed
// stretch. `sizeBytes` is the sum over `files`, the divisor of the printed ratios.
struct Corpus {
    std::string name;
    std::vector<Bytes> files;
    std::uint64_t sizeBytes = 0;
    bool inTotal = false;
};

// One engine compresses one buffer into `out` (large enough) and returns the size.
struct Engine {
    std::string name;
    // `out` is one buffer shared by every call and keeps its size, so the compressed length is the
    // returned value, not out.size().
    std::function<std::size_t(const Bytes& in, Bytes& out, std::uint32_t& crc)> run;
};

// Hands out a buffer piece by piece. It keeps a reference, so the buffer must outlive it; once all
// is read, further calls return 0.
class SpanSource final : public teishutsu::ByteSource {
  public:
    explicit SpanSource(const Bytes& bytes) : bytes_(bytes) {}
    std::size_t Read(std::uint8_t* buffer, std::size_t capacityBytes) override {
        const std::size_t count = std::min(capacityBytes, bytes_.size() - position_);
        std::copy_n(bytes_.data() + position_, count, buffer);
        position_ += count;
        return count;
    }

  private:
    const Bytes& bytes_;
    std::size_t position_ = 0;
};

// Writes over the front of a reused buffer. Bytes past `size_` are left over from earlier files,
// which is why the length is counted here.
class SpanSink final : public teishutsu::ByteSink {
  public:
    explicit SpanSink(Bytes& out) : out_(out) {}
    void Write(const std::uint8_t* data, std::size_t sizeBytes) override {
        // `size_` never exceeds the buffer's size, so the subtraction cannot wrap. With 1,000 of
        // 1,024 bytes used, a write of 100 exceeds the 24 left and grows the buffer to 1,100.
        if (sizeBytes > out_.size() - size_) out_.resize(size_ + sizeBytes);
        std::copy_n(data, sizeBytes, out_.data() + size_);
        size_ += sizeBytes;
    }
    std::size_t size() const { return size_; }

  private:
    Bytes& out_;
    std::size_t size_ = 0;
};

// The CRC comes with the result of the one streaming call, where the other engines make a separate
// call over the input for it.
std::size_t RunOurs(const Bytes& in, Bytes& out, std::uint32_t& crc) {
    SpanSource source(in);
    SpanSink sink(out);
    crc = teishutsu::DeflateStream(source, sink).crc32;
    return sink.size();
}

// Compresses one file in a single call on a stream that is reset, not rebuilt, so the timing
// leaves out its allocation.
std::size_t RunZlib(z_stream& stream, bool tuned, const Bytes& in, Bytes& out, std::uint32_t& crc) {
    // deflateReset restores the level's own limits, so the tuning follows it.
    deflateReset(&stream);
    if (tuned) deflateTune(&stream, 16, 24, 258, 32);
    stream.next_in = const_cast<Bytef*>(in.data());
    stream.avail_in = static_cast<uInt>(in.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    // Z_FINISH returns Z_STREAM_END only when all input is taken and all output fitted; anything
    // else would leave a size that means nothing, so the run ends.
    if (deflate(&stream, Z_FINISH) != Z_STREAM_END) {
        std::fprintf(stderr, "zlib deflate failed\n");
        std::exit(1);
    }
    crc = static_cast<std::uint32_t>(crc32(0, in.data(), static_cast<uInt>(in.size())));
    // The reset set this counter to 0, so it covers this file alone.
    return stream.total_out;
}

// Loads each class whose folder exists and skips the others, so the result can be shorter than the
// list of names, or empty.
std::vector<Corpus> LoadCorpus(const fs::path& root) {
    std::vector<Corpus> classes;
    // practical repeats files of text and compressed; prose came later than
    // the anchors' figures.
    const std::pair<const char*, bool> names[] = {
        {"text", true},       {"binary", true}, {"compressed", true},  {"pathological", true},
        {"practical", false}, {"prose", false}, {"prose/sjis", false}, {"prose/utf8", false}};
    for (const auto& [name, inTotal] : names) {
        const fs::path folder = root / name;
        if (!fs::is_directory(folder)) continue;
        Corpus corpus{name, {}, 0, inTotal};
        std::vector<fs::path> paths;
        // The walk goes into subfolders, so "prose" also takes in the files of prose/sjis and
        // prose/utf8, which are loaded again for their own rows. None of the three is in the
        // total, so nothing counts twice there.
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            if (entry.is_regular_file()) paths.push_back(entry.path());
        }
        // A directory walk has no defined order; sorting gives every run the same sequence of
        // files.
        std::sort(paths.begin(), paths.end());
        for (const auto& path : paths) {
            std::ifstream file(path, std::ios::binary);
            Bytes bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
            corpus.sizeBytes += bytes.size();
            corpus.files.push_back(std::move(bytes));
        }
        classes.push_back(std::move(corpus));
    }
    return classes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s CORPUS_DIR [ROUNDS]\n", argv[0]);
        return 2;
    }
    // atoi gives 0 for text that is no number, which becomes 1 round. At least one is needed, as
    // Median reads an element of its list.
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const std::vector<Corpus> classes = LoadCorpus(argv[1]);
    if (classes.empty()) {
        std::fprintf(stderr, "no corpus classes in %s\n", argv[1]);
        return 2;
    }

    z_stream zlib6{};
    // Negative window bits ask for raw Deflate, without the zlib header and trailer, with a window
    // of 2^15 bytes.
    deflateInit2(&zlib6, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    z_stream zlibTuned{};
    deflateInit2(&zlibTuned, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);

    // The lambdas refer to the two streams instead of owning them, so no engine may run after the
    // deflateEnd calls below.
    std::vector<Engine> engines = {
        {"ours", RunOurs},
        {"zlib-6", [&](const Bytes& in, Bytes& out,
                       std::uint32_t& crc) { return RunZlib(zlib6, false, in, out, crc); }},
        {"zlib-6-tuned",
         [&](const Bytes& in, Bytes& out, std::uint32_t& crc) {
             return RunZlib(zlibTuned, true, in, out, crc);
         }},
    };
#ifdef HAVE_LIBDEFLATE
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(6);
    engines.push_back({"libdeflate-6", [&](const Bytes& in, Bytes& out, std::uint32_t& crc) {
                           const std::size_t size = libdeflate_deflate_compress(
                               compressor, in.data(), in.size(), out.data(), out.size());
                           crc = libdeflate_crc32(0, in.data(), in.size());
                           return size;
                       }});
#endif

    std::size_t largest = 0;
    for (const Corpus& corpus : classes) {
        for (const Bytes& file : corpus.files) largest = std::max(largest, file.size());
    }
    // Room for input that does not shrink: a largest file of 800,000 bytes gives 800,000 + 100,000
    // + 1,024 = 901,024. Allocated once, before any timing.
    Bytes out(largest + largest / 8 + 1024);

    // sizes[engine][class], seconds[engine][class][round]
    std::vector<std::vector<std::uint64_t>> sizes(engines.size(),
                                                  std::vector<std::uint64_t>(classes.size()));
    std::vector<std::vector<std::vector<double>>> seconds(
        engines.size(), std::vector<std::vector<double>>(classes.size()));
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t c = 0; c < classes.size(); ++c) {
            for (std::size_t e = 0; e < engines.size(); ++e) {
                std::uint64_t total = 0;
                std::uint32_t crcSum = 0;
                // The clock is read around a whole class rather than around each file, so small
                // files do not drown in the cost of reading it.
                const double start = CpuSeconds();
                for (const Bytes& file : classes[c].files) {
                    std::uint32_t crc = 0;
                    total += engines[e].run(file, out, crc);
                    crcSum ^= crc;
                }
                const double stop = CpuSeconds();
                // Each round overwrites the size, while its time is added to the list the median
                // is taken from.
                sizes[e][c] = total;
                seconds[e][c].push_back(stop - start);
                if (crcSum == 0x12345678) std::printf(" ");  // keeps the CRC work observable
            }
        }
    }

    std::printf("raw Deflate, medians of %d rounds; ratio = compressed / original\n\n", rounds);
    std::printf("%-13s %12s", "class", "bytes");
    for (const Engine& engine : engines)
        std::printf(" | %-12s %7s %8s", engine.name.c_str(), "ratio", "CPU ms");
    std::printf("\n");
    std::vector<double> totalSeconds(engines.size());
    std::vector<std::uint64_t> totalSizes(engines.size());
    std::uint64_t totalIn = 0;
    auto printRow = [&](const std::string& name, std::uint64_t inBytes,
                        const std::vector<std::uint64_t>& outBytes,
                        const std::vector<double>& secs) {
        std::printf("%-13s %12llu", name.c_str(), static_cast<unsigned long long>(inBytes));
        for (std::size_t e = 0; e < engines.size(); ++e) {
            std::printf(" | %-12s %7.4f %8.1f", "",
                        static_cast<double>(outBytes[e]) / static_cast<double>(inBytes),
                        secs[e] * 1000);
        }
        std::printf("\n");
    };
    for (std::size_t c = 0; c < classes.size(); ++c) {
        std::vector<std::uint64_t> outBytes(engines.size());
        std::vector<double> secs(engines.size());
        for (std::size_t e = 0; e < engines.size(); ++e) {
            outBytes[e] = sizes[e][c];
            secs[e] = Median(seconds[e][c]);
            if (classes[c].inTotal) {
                // The total is the sum of the classes' medians, not the median of whole rounds.
                // Rounds of 1, 2, 9 and 9, 4, 3 give 2 + 4 = 6, though their sums 10, 6, 12 have
                // the median 10.
                totalSeconds[e] += secs[e];
                totalSizes[e] += outBytes[e];
            }
        }
        if (classes[c].inTotal) totalIn += classes[c].sizeBytes;
        printRow(classes[c].name, classes[c].sizeBytes, outBytes, secs);
    }
    printRow("total (4)", totalIn, totalSizes, totalSeconds);

    // Every engine against zlib level 6, the usual yardstick.
    const std::size_t zlibIndex = 1;
    std::printf(
        "\nagainst zlib level 6: CPU time ratio, size ratio (below 1: faster, smaller)\n\n");
    std::printf("| %-13s", "class");
    for (std::size_t e = 0; e < engines.size(); ++e) {
        if (e != zlibIndex) std::printf(" | %-12s CPU   size  ", engines[e].name.c_str());
    }
    std::printf(" |\n");
    // Divides each engine's figures by those of zlib-6: 1.2 s against 2.0 s prints 0.600, and 990
    // bytes against 1,000 prints 0.9900. The size divisor is at least 1, so a class without files
    // does not divide by 0 there.
    auto printRatios = [&](const std::string& name, const std::vector<std::uint64_t>& outBytes,
                           const std::vector<double>& secs) {
        std::printf("| %-13s", name.c_str());
        for (std::size_t e = 0; e < engines.size(); ++e) {
            if (e == zlibIndex) continue;
            std::printf(" | %12s %5.3f %6.4f", "", secs[e] / secs[zlibIndex],
                        static_cast<double>(outBytes[e]) /
                            static_cast<double>(std::max<std::uint64_t>(outBytes[zlibIndex], 1)));
        }
        std::printf(" |\n");
    };
    for (std::size_t c = 0; c < classes.size(); ++c) {
        std::vector<std::uint64_t> outBytes(engines.size());
        std::vector<double> secs(engines.size());
        for (std::size_t e = 0; e < engines.size(); ++e) {
            outBytes[e] = sizes[e][c];
            // Median sorts a copy of its own, so this yields the same figure as in the first
            // table.
            secs[e] = Median(seconds[e][c]);
        }
        printRatios(classes[c].name, outBytes, secs);
    }
    printRatios("total (4)", totalSizes, totalSeconds);

    deflateEnd(&zlib6);
    deflateEnd(&zlibTuned);
#ifdef HAVE_LIBDEFLATE
    libdeflate_free_compressor(compressor);
#endif
    return 0;
}
