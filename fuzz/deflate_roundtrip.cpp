// Deflate round trip through zlib's inflate on arbitrary input: the stream
// must decode to the source and the CRC-32 must be zlib's.
//
// The first byte chooses how the rest is used. Below 0x80 the rest is the
// source itself, with the archive writer's settings. From 0x80 on, its low
// bits choose the block kinds and the parser, the next byte the search
// limits, and the rest is a small program that builds a source of up to
// 1 MiB (runs, copies from up to 64 KiB back, random stretches), so that the
// window slides, blocks fill up and stored blocks cross the window's edge.
#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "deflate/deflate_encoder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kMaxBuiltBytes = 1U << 20;

Bytes Build(const std::uint8_t* program, std::size_t size) {
    Bytes out;
    std::uint32_t state = 0x9E3779B9U;
    for (std::size_t at = 0; at + 3 <= size && out.size() < kMaxBuiltBytes; at += 3) {
        const std::uint8_t op = program[at];
        const std::uint8_t a = program[at + 1];
        const std::uint8_t b = program[at + 2];
        const std::size_t count = static_cast<std::size_t>(op >> 2) + 1;
        switch (op & 3) {
            case 0:  // the two operand bytes, repeated
                for (std::size_t index = 0; index < count; ++index)
                    out.push_back(index % 2 ? b : a);
                break;
            case 1: {  // a copy from up to 64 KiB back, overlapping allowed
                if (out.empty()) break;
                const std::size_t distance =
                    std::min<std::size_t>((std::size_t{a} << 8 | b) + 1, out.size());
                for (std::size_t index = 0; index < count * 9; ++index)
                    out.push_back(out[out.size() - distance]);
                break;
            }
            case 2:  // a run of one byte
                out.insert(out.end(), count * (std::size_t{b} + 1), a);
                break;
            default:  // random bytes
                state ^= std::uint32_t{a} << 8 | b;
                for (std::size_t index = 0; index < count * 257; ++index) {
                    state ^= state << 13;
                    state ^= state >> 17;
                    state ^= state << 5;
                    out.push_back(static_cast<std::uint8_t>(state >> 24));
                }
        }
    }
    if (out.size() > kMaxBuiltBytes) out.resize(kMaxBuiltBytes);
    return out;
}

void Check(const Bytes& source, const teishutsu::DeflateSettings& settings) {
    teishutsu::DeflateResult result;
    const Bytes compressed =
        teishutsu::DeflateBytes(source.data(), source.size(), settings, &result);
    if (result.outSizeBytes != compressed.size() || result.inSizeBytes != source.size())
        std::abort();

    Bytes back(source.size() + 1);
    z_stream stream{};
    if (inflateInit2(&stream, -15) != Z_OK) std::abort();
    stream.next_in = const_cast<Bytef*>(compressed.data());
    stream.avail_in = static_cast<uInt>(compressed.size());
    stream.next_out = back.data();
    stream.avail_out = static_cast<uInt>(back.size());
    const int status = inflate(&stream, Z_FINISH);
    const std::size_t produced = stream.total_out;
    const bool allRead = stream.avail_in == 0;
    inflateEnd(&stream);
    if (status != Z_STREAM_END || !allRead || produced != source.size()) std::abort();
    if (!std::equal(source.begin(), source.end(), back.begin())) std::abort();
    const auto crc =
        static_cast<std::uint32_t>(crc32(0, source.data(), static_cast<uInt>(source.size())));
    if (result.crc32 != crc) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || data[0] < 0x80) {
        Check(size == 0 ? Bytes{} : Bytes(data + 1, data + size), teishutsu::kNormalDeflate);
        return 0;
    }
    if (size < 2) return 0;
    teishutsu::DeflateSettings settings;
    std::uint32_t kinds = data[0] & 7U;
    if ((kinds & (teishutsu::kDeflateAllowFixed | teishutsu::kDeflateAllowDynamic)) == 0) {
        kinds |= teishutsu::kDeflateAllowDynamic;
    }
    settings.optionBits = kinds | ((data[0] & 8U) != 0 ? teishutsu::kDeflateLazyMatching : 0U);
    if ((data[0] & 0x10U) != 0) {
        // Small limits reach the edge cases of the quarter rule and the lazy test.
        settings.chainLimit = 1 + (data[1] & 7);
        settings.goodMatchLength = 3 + (data[1] >> 3 & 7);
        settings.lazyLimit = 3 + (data[1] >> 6) * 20;
        settings.niceMatchLength = (data[0] & 0x20U) != 0 ? 3 + data[1] % 40 : 258;
        settings.quietAfterSearches = (data[0] & 0x40U) != 0 ? 0 : 1 + data[1] % 5;
    }
    Check(Build(data + 2, size - 2), settings);
    return 0;
}
