// Pieces deflated apart, joined, must be one stream that zlib inflates to the
// source, and the same bytes whatever the number of threads.
#include "deflate/parallel_deflate.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "deflate/memory_streams.h"
#include "zip/zip_test_support.h"

namespace teishutsu {
namespace {

using Bytes = std::vector<std::uint8_t>;

// zlib's inflate of one whole stream, with nothing after its final block.
Bytes Inflate(const Bytes& stream) {
    const auto out = testing::Inflate(std::string(stream.begin(), stream.end()));
    EXPECT_TRUE(out) << "not one complete stream";
    return out ? Bytes(out->begin(), out->end()) : Bytes();
}

std::uint32_t ZlibCrc(const std::uint8_t* data, std::size_t sizeBytes) {
    return static_cast<std::uint32_t>(crc32(0, data, static_cast<uInt>(sizeBytes)));
}

// Text with long-range repeats, a stretch of noise (stored blocks) and runs.
Bytes MixedBytes(std::size_t sizeBytes) {
    std::mt19937 random(7);
    Bytes bytes;
    bytes.reserve(sizeBytes);
    while (bytes.size() < sizeBytes) {
        const std::string line = "entry " + std::to_string(random() % 5000) +
                                 ": answers kept as the examinee left them\r\n";
        bytes.insert(bytes.end(), line.begin(), line.end());
        if (random() % 400 == 0) {
            for (int i = 0; i < 70000; ++i) bytes.push_back(static_cast<std::uint8_t>(random()));
        }
        if (random() % 300 == 0) bytes.insert(bytes.end(), 5000, 'z');
    }
    bytes.resize(sizeBytes);
    return bytes;
}

class BufferSource final : public ByteSource {
  public:
    explicit BufferSource(const Bytes& bytes, std::size_t failAtBytes = SIZE_MAX)
        : bytes_(bytes), failAt_(failAtBytes) {}
    std::size_t Read(std::uint8_t* buffer, std::size_t capacityBytes) override {
        if (position_ >= failAt_) throw std::runtime_error("read fails");
        // Odd amounts, as a file read may return.
        const std::size_t count = std::min(
            {capacityBytes, bytes_.size() - position_, std::size_t{40000} + position_ % 977});
        if (count != 0) std::memcpy(buffer, bytes_.data() + position_, count);
        position_ += count;
        return count;
    }
    std::size_t position() const { return position_; }

  private:
    const Bytes& bytes_;
    std::size_t position_ = 0;
    std::size_t failAt_;
};

class BufferSink final : public ByteSink {
  public:
    explicit BufferSink(std::size_t failAtBytes = SIZE_MAX) : failAt_(failAtBytes) {}
    void Write(const std::uint8_t* data, std::size_t sizeBytes) override {
        if (bytes.size() + sizeBytes > failAt_) throw std::runtime_error("write fails");
        bytes.insert(bytes.end(), data, data + sizeBytes);
    }
    Bytes bytes;

  private:
    std::size_t failAt_;
};

Bytes Pieces(const Bytes& source, std::uint64_t sizeBytes, int threads,
             DeflateResult* result = nullptr) {
    BufferSource input(source);
    BufferSink sink;
    const DeflateResult figures = DeflatePieces(input, sizeBytes, sink, threads);
    EXPECT_EQ(figures.outSizeBytes, sink.bytes.size());
    if (result != nullptr) *result = figures;
    return sink.bytes;
}

// The cut points around the sizes that matter: one piece, a piece and a
// byte, an exact number of pieces (the last one full), and more pieces than
// any thread count keeps in flight.
TEST(ParallelDeflate, JoinedPiecesInflateToTheSourceAndNeverDependOnThreads) {
    const Bytes source = MixedBytes(9 * kDeflatePieceBytes + 12345);
    for (const std::size_t sizeBytes :
         {std::size_t{0}, std::size_t{1000}, kDeflatePieceBytes, kDeflatePieceBytes + 1,
          3 * kDeflatePieceBytes, source.size()}) {
        DeflateResult oneResult;
        const Bytes one = Pieces(source, sizeBytes, 1, &oneResult);
        EXPECT_EQ(Inflate(one), Bytes(source.data(), source.data() + sizeBytes))
            << sizeBytes << " bytes";
        EXPECT_EQ(oneResult.inSizeBytes, sizeBytes);
        EXPECT_EQ(oneResult.crc32, ZlibCrc(source.data(), sizeBytes));
        for (const int threads : {2, 3, 8}) {
            DeflateResult result;
            EXPECT_TRUE(Pieces(source, sizeBytes, threads, &result) == one)
                << sizeBytes << " bytes, " << threads << " threads";
            EXPECT_EQ(result.crc32, oneResult.crc32);
        }
    }
}

// Lines of phrases of a few common words: text with many near repeats, on
// which the doubled limits for text pay.
Bytes PhraseText(std::size_t sizeBytes, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<std::string> words(300);
    for (std::string& word : words) {
        for (std::size_t i = 0, n = 2 + random() % 7; i < n; ++i) {
            word += static_cast<char>('a' + random() % 26);
        }
    }
    std::vector<std::string> phrases(800);
    for (std::string& phrase : phrases) {
        for (std::size_t i = 0, n = 3 + random() % 4; i < n; ++i) {
            phrase += words[random() % words.size()] + " ";
        }
    }
    Bytes bytes;
    while (bytes.size() < sizeBytes) {
        const std::string& phrase = phrases[random() % phrases.size()];
        bytes.insert(bytes.end(), phrase.begin(), phrase.end());
        if (random() % 8 == 0) bytes.push_back('\n');
    }
    bytes.resize(sizeBytes);
    return bytes;
}

// The cuts cost next to nothing: matches reach back across them.
TEST(ParallelDeflate, CutsCostAlmostNothing) {
    for (const Bytes& source : {MixedBytes(6 * kDeflatePieceBytes), [] {
                                    Bytes text = PhraseText(6 * kDeflatePieceBytes, 11);
                                    for (std::size_t at = kDeflatePieceBytes; at < text.size();
                                         at += kDeflatePieceBytes) {
                                        std::fill_n(text.begin() + static_cast<long>(at), 16, 0);
                                    }
                                    return text;
                                }()}) {
        const Bytes whole = DeflateBytes(source.data(), source.size());
        const Bytes pieces = Pieces(source, source.size(), 4);
        EXPECT_LT(static_cast<double>(pieces.size()), 1.001 * static_cast<double>(whole.size()));
    }
}

// The adjustment for text is decided once, by the first piece, as one stream
// decides it once: a later piece that starts with bytes that are not text
// still gets the doubled limits. The stream is the pieces, each deflated
// with the bytes before it as history, in the first piece's state.
TEST(ParallelDeflate, LaterPiecesTakeTheFirstPiecesTextDecision) {
    // Letters without repeats first: literals, so that the first block's
    // first kilobyte is complete after a literal, where the decision falls.
    Bytes source = PhraseText(2 * kDeflatePieceBytes + 1000, 5);
    std::mt19937 random(9);
    std::generate_n(source.begin(), 2048,
                    [&] { return static_cast<std::uint8_t>('a' + random() % 26); });
    std::fill_n(source.begin() + static_cast<long>(kDeflatePieceBytes), 16, 0);
    const std::size_t historyBytes = 32768;
    const auto piece = [&](std::size_t index, TextAdjustment text, DeflateResult* result) {
        const std::size_t start = index * kDeflatePieceBytes;
        const std::size_t end = std::min(source.size(), start + kDeflatePieceBytes);
        const std::size_t history = std::min(start, historyBytes);
        MemorySource input(source.data() + start, end - start);
        BufferSink sink;
        const DeflateResult figures = DeflatePiece(source.data() + start - history, history, input,
                                                   sink, end == source.size(), text);
        if (result != nullptr) *result = figures;
        return sink.bytes;
    };
    DeflateResult first;
    Bytes expected = piece(0, TextAdjustment::kUndecided, &first);
    ASSERT_EQ(first.textAdjustment, TextAdjustment::kDoubled);
    for (std::size_t index = 1; index < 3; ++index) {
        const Bytes later = piece(index, TextAdjustment::kDoubled, nullptr);
        expected.insert(expected.end(), later.begin(), later.end());
    }
    EXPECT_FALSE(piece(1, TextAdjustment::kUndecided, nullptr) ==
                 piece(1, TextAdjustment::kDoubled, nullptr))
        << "the piece decides differently on its own";
    for (const int threads : {1, 3}) {
        EXPECT_TRUE(Pieces(source, source.size(), threads) == expected) << threads << " threads";
    }
}

// A source that ends before its size (a file cut short while it was read)
// still gives a valid stream of what was read; one that goes on past it is
// read no further.
TEST(ParallelDeflate, ReadsNoMoreThanItsSizeAndSurvivesAShortSource) {
    const Bytes source = MixedBytes(5 * kDeflatePieceBytes);
    for (const int threads : {1, 4}) {
        DeflateResult result;
        const Bytes shorter(source.data(), source.data() + 2 * kDeflatePieceBytes + 7);
        const Bytes cut = Pieces(shorter, source.size(), threads, &result);
        EXPECT_EQ(Inflate(cut), shorter);
        EXPECT_EQ(result.inSizeBytes, shorter.size());

        BufferSource input(source);
        BufferSink sink;
        DeflatePieces(input, 3 * kDeflatePieceBytes, sink, threads);
        EXPECT_EQ(input.position(), 3 * kDeflatePieceBytes);
    }
}

// An error of the source or the sink passes through once the threads have
// ended, and the next call works as before.
TEST(ParallelDeflate, ErrorsOfTheStreamsPassThrough) {
    const Bytes source = MixedBytes(8 * kDeflatePieceBytes);
    for (const int threads : {1, 3}) {
        BufferSource failingInput(source, 3 * kDeflatePieceBytes);
        BufferSink sink;
        EXPECT_THROW(DeflatePieces(failingInput, source.size(), sink, threads), std::runtime_error);
        BufferSource input(source);
        BufferSink failingSink(20000);
        EXPECT_THROW(DeflatePieces(input, source.size(), failingSink, threads), std::runtime_error);
    }
    EXPECT_EQ(Inflate(Pieces(source, source.size(), 3)), source);
}

// Two large sources at once: one gets the threads, the other is deflated
// on its own thread, and both give the bytes of one thread.
TEST(ParallelDeflate, TwoSourcesAtOnceGiveTheirOwnBytes) {
    const Bytes source = MixedBytes(6 * kDeflatePieceBytes);
    const Bytes expected = Pieces(source, source.size(), 1);
    Bytes first;
    Bytes second;
    std::thread other([&] { second = Pieces(source, source.size(), 4); });
    first = Pieces(source, source.size(), 4);
    other.join();
    EXPECT_TRUE(first == expected);
    EXPECT_TRUE(second == expected);
}

// A piece after a history of a byte or two: what inflates with that history
// as zlib's dictionary is the source, even when the source is empty.
TEST(ParallelDeflate, APieceAfterAShortHistoryInflatesWithIt) {
    const Bytes history = PhraseText(100, 3);
    const Bytes source = PhraseText(3000, 5);
    for (const std::size_t historyBytes :
         {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{100}}) {
        for (const std::size_t sourceBytes : {std::size_t{0}, std::size_t{1}, source.size()}) {
            const Bytes piece(source.data(), source.data() + sourceBytes);
            BufferSource input(piece);
            BufferSink sink;
            DeflatePiece(history.data(), historyBytes, input, sink, true,
                         TextAdjustment::kUndecided);
            z_stream z{};
            ASSERT_EQ(inflateInit2(&z, -15), Z_OK);
            ASSERT_EQ(inflateSetDictionary(&z, history.data(), static_cast<uInt>(historyBytes)),
                      Z_OK);
            Bytes out(sourceBytes + 16);
            z.next_in = sink.bytes.data();
            z.avail_in = static_cast<uInt>(sink.bytes.size());
            z.next_out = out.data();
            z.avail_out = static_cast<uInt>(out.size());
            EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END)
                << historyBytes << " bytes of history, " << sourceBytes << " of source";
            out.resize(z.total_out);
            inflateEnd(&z);
            EXPECT_EQ(out, piece);
        }
    }
}

}  // namespace
}  // namespace teishutsu
