// What cutting one large file into pieces costs and buys: its raw Deflate
// as one stream and in pieces (deflate/parallel_deflate.h) with 1 to N
// threads, the size and wall time of each, and a check that every piece
// stream is the same whatever the threads and inflates with zlib to the
// file. The file is read into memory first.
//
//   bench_piece_cost FILE [MAX_THREADS]      (default 8)
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "deflate/memory_streams.h"
#include "deflate/parallel_deflate.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace teishutsu;

bool InflatesTo(const Bytes& stream, const Bytes& source) {
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return false;
    Bytes out(1 << 20);
    z.next_in = const_cast<Bytef*>(stream.data());
    z.avail_in = static_cast<uInt>(stream.size());
    std::size_t at = 0;
    int status = Z_OK;
    bool same = true;
    while (status == Z_OK) {
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        status = inflate(&z, Z_NO_FLUSH);
        const std::size_t got = out.size() - z.avail_out;
        same = same && at + got <= source.size() &&
               std::equal(out.begin(), out.begin() + static_cast<long>(got),
                          source.begin() + static_cast<long>(at));
        at += got;
    }
    inflateEnd(&z);
    return same && status == Z_STREAM_END && z.avail_in == 0 && at == source.size();
}

template <typename Run>
double Seconds(const Run& run) {
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_piece_cost FILE [MAX_THREADS]\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const Bytes source{std::istreambuf_iterator<char>(in), {}};
    const int maxThreads = argc > 2 ? std::stoi(argv[2]) : 8;

    Bytes whole;
    const double wholeSeconds = Seconds([&] {
        MemorySource input(source.data(), source.size());
        VectorSink sink(whole);
        DeflateStream(input, sink);
    });
    std::printf("%-14s %14s %10s %9s\n", "how", "bytes", "vs whole", "wall s");
    std::printf("%-14s %14zu %10.6f %9.2f\n", "one stream", whole.size(), 1.0, wholeSeconds);
    Bytes first;
    for (int threads = 1; threads <= maxThreads; threads *= 2) {
        Bytes pieces;
        const double seconds = Seconds([&] {
            MemorySource input(source.data(), source.size());
            VectorSink sink(pieces);
            DeflatePieces(input, source.size(), sink, threads);
        });
        const std::string how = "pieces, " + std::to_string(threads) + " thr";
        std::printf("%-14s %14zu %10.6f %9.2f%s\n", how.c_str(), pieces.size(),
                    static_cast<double>(pieces.size()) / static_cast<double>(whole.size()), seconds,
                    first.empty() || pieces == first ? "" : "  DIFFERENT BYTES");
        if (first.empty()) first = std::move(pieces);
    }
    const bool inflates = InflatesTo(first, source) && InflatesTo(whole, source);
    std::printf("zlib inflates both to the file: %s\n", inflates ? "yes" : "NO");
    return inflates ? 0 : 1;
}
