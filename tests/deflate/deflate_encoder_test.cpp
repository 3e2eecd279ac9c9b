// The encoder is checked by zlib's inflate (raw, window bits -15), never by
// itself. The block structure rules are checked with a small reader of the
// stream's block headers below, which decodes just enough to find them.
#include "deflate/deflate_encoder.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <numeric>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/error.h"
#include "deflate/deflate_block_writer.h"
#include "deflate/deflate_huffman.h"
#include "deflate/deflate_match_finder.h"
#include "deflate/memory_streams.h"

namespace teishutsu {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The buffer has one byte more than expected, so a stream that decodes to too much shows up: one
// extra byte makes the result longer than the input it is compared with, and more than that keeps
// inflate from reaching Z_STREAM_END. It also gives zlib a real output pointer when nothing is
// expected.
Bytes Inflate(const Bytes& compressed, std::size_t expectedBytes) {
    Bytes out(expectedBytes + 1);
    z_stream stream{};
    EXPECT_EQ(inflateInit2(&stream, -15), Z_OK);
    // The cast is needed where zlib declares next_in without const; inflate does not write to its
    // input.
    stream.next_in = const_cast<Bytef*>(compressed.data());
    stream.avail_in = static_cast<uInt>(compressed.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    // One call is enough, since all the input and all the room for the output are given up front.
    // Z_STREAM_END is then the sole status of a stream that was decoded through its final block.
    const int status = inflate(&stream, Z_FINISH);
    EXPECT_EQ(status, Z_STREAM_END) << (stream.msg != nullptr ? stream.msg : "");
    EXPECT_EQ(stream.avail_in, 0U) << "bytes after the final block";
    // Cut to what zlib really produced, so that a stream that decodes to too little fails the
    // caller's comparison instead of passing on the zeros the buffer started with.
    out.resize(stream.total_out);
    inflateEnd(&stream);
    return out;
}

// The reference for DeflateResult::crc32. Starting from 0 it also covers the empty input, whose
// CRC is 0 whether or not the vector's data pointer is null.
std::uint32_t ZlibCrc(const Bytes& bytes) {
    return static_cast<std::uint32_t>(crc32(0, bytes.data(), static_cast<uInt>(bytes.size())));
}

// ---- inputs -------------------------------------------------------------

Bytes RandomBytes(std::size_t size, unsigned seed) {
    // The standard fixes the numbers mt19937 gives for a seed, so these bytes are the same on
    // every platform and a failing case can be repeated.
    std::mt19937 random(seed);
    Bytes bytes(size);
    for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random());
    return bytes;
}

// The last copy of the unit may be cut: "abc" over 65536 bytes is 21845 whole copies and one more
// "a". The unit must not be empty unless size is 0, because the index is taken modulo its length.
Bytes Repeat(const std::string& unit, std::size_t size) {
    Bytes bytes(size);
    for (std::size_t index = 0; index < size; ++index)
        bytes[index] = static_cast<std::uint8_t>(unit[index % unit.size()]);
    return bytes;
}

// Words drawn with a skewed distribution, lines and punctuation: text-like,
// with matches of every length and distance and no zero byte.
Bytes TextLike(std::size_t size, unsigned seed) {
    static const char* const kWords[] = {"the",        "of",       "and",      "to",    "in",
                                         "submission", "examinee", "answer",   "file",  "archive",
                                         "受験者",     "提出",     "ファイル", "is",    "for",
                                         "with",       "deflate",  "window",   "block", "code"};
    std::mt19937 random(seed);
    // With 0.2 the first word comes up in 20% of the draws, the second in 16%, and so on
    // downwards. The standard leaves the algorithm of a distribution open, so the text may differ
    // between standard libraries for the same seed; tests on it should compare sizes with some
    // room, not with exact numbers.
    std::geometric_distribution<int> pick(0.2);
    std::string text;
    while (text.size() < size) {
        // The draw has no upper bound, so the whole tail of the distribution, about 1.4% of the
        // draws, falls on the last of the 20 words.
        text += kWords[std::min(pick(random), 19)];
        // One draw of 20 decides what follows the word: 0 ends the line, 1 gives a comma, 2 a
        // space and then a number, anything else a space. No separator follows the number, so the
        // next word joins it directly.
        const auto roll = static_cast<unsigned>(random() % 20);
        text += roll == 0 ? ".\r\n" : roll == 1 ? ", " : " ";
        if (roll == 2) text += std::to_string(random() % 100000);
    }
    // The loop overshoots by part of a word, so the text is cut to the exact size, perhaps in the
    // middle of a multi-byte character. That does no harm, as the text is used as bytes.
    text.resize(size);
    return {text.begin(), text.end()};
}

// Runs of text, random bytes, zeros and copies from far back, in one stream.
Bytes Mixed(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    Bytes bytes;
    while (bytes.size() < size) {
        // Runs are 1 to 50000 bytes long, so the kind of data changes both inside a block and
        // between blocks.
        const std::size_t run = 1 + random() % 50000;
        Bytes part;
        switch (random() % 4) {
            case 0:
                // The bytes so far are added to the seed, so that two text runs of one stream do
                // not start with the same words and turn into one long repeat.
                part = TextLike(run, seed + static_cast<unsigned>(bytes.size()));
                break;
            case 1:
                part = RandomBytes(run, seed + static_cast<unsigned>(bytes.size()));
                break;
            case 2:
                // One value is drawn for the whole run, which gives long matches at distance 1.
                part.assign(run, static_cast<std::uint8_t>(random()));
                break;
            default: {
                // Distances go up to 40000, past the 32768 that Deflate can express, so some of
                // these copies can be matched and others cannot.
                const std::size_t back = 1 + random() % 40000;
                for (std::size_t index = 0; index < run; ++index) {
                    // The position in the whole stream of the byte about to be added. Its source
                    // lies in the earlier runs while index < back, and in this run after that, so
                    // a short distance repeats itself: back 3 gives the last three bytes over and
                    // over. Positions before the stream's start yield 0x55: with 100 bytes so far
                    // and back 150, that is the first 50 bytes of the run, and the next one copies
                    // byte 0.
                    const std::size_t at = bytes.size() + part.size();
                    part.push_back(
                        at >= back ? (index < back ? bytes[at - back] : part[index - back]) : 0x55);
                }
            }
        }
        bytes.insert(bytes.end(), part.begin(), part.end());
    }
    bytes.resize(size);
    return bytes;
}

// ---- a source that hands out tiny pieces --------------------------------

class TrickleSource final : public ByteSource {
  public:
    // The bytes are held by reference and must outlive the source. largestRead must not be 0, as
    // it is used as a modulus.
    TrickleSource(const Bytes& bytes, unsigned seed, std::size_t largestRead)
        : bytes_(bytes), random_(seed), largestRead_(largestRead) {}
    std::size_t Read(std::uint8_t* buffer, std::size_t capacityBytes) override {
        // At least one byte is wanted each time, so for a buffer with room a result of 0 comes up
        // just at the end of the bytes. A random 0 before that would look like the end of the
        // input.
        const std::size_t want = 1 + random_() % largestRead_;
        const std::size_t count = std::min({want, capacityBytes, bytes_.size() - position_});
        std::memcpy(buffer, bytes_.data() + position_, count);
        position_ += count;
        return count;
    }

  private:
    const Bytes& bytes_;
    std::mt19937 random_;
    std::size_t largestRead_;
    std::size_t position_ = 0;
};

// Appends each write in the order it arrives, so `bytes` is the compressed stream as a file would
// hold it.
class VectorSink final : public ByteSink {
  public:
    void Write(const std::uint8_t* data, std::size_t sizeBytes) override {
        bytes.insert(bytes.end(), data, data + sizeBytes);
        ++writeCount;
    }
    Bytes bytes;
    int writeCount = 0;
};

// ---- a reader of block headers ------------------------------------------

struct BlockInfo {
    int type = 0;  // 0 stored, 1 fixed, 2 dynamic
    bool final = false;
    // Set for stored blocks, 0 for the coded kinds.
    std::size_t storedBytes = 0;
    // The three longest code lengths are read from the header of a dynamic block and stay 0 for
    // the other types, the fixed one included, although its codes have up to 9 bits.
    int maxLitLenBits = 0;
    int maxDistanceBits = 0;
    int maxCodeLengthBits = 0;
};

// Walks the blocks of a raw Deflate stream, decoding coded blocks just far
// enough to reach the next header. Throws on a malformed stream.
class BlockReader {
  public:
    // Keeps a reference, so the stream must outlive the reader. The position is not reset by
    // Blocks(), so a reader serves for one walk.
    explicit BlockReader(const Bytes& stream) : stream_(stream) {}

    // Returns one entry per block, in stream order. A block's end is not recorded in its header,
    // so a coded block has to be decoded up to its end code, while a stored one can be jumped over
    // by its length. The walk stops after the first block marked final; bytes behind it are left
    // to Inflate, which checks for them.
    std::vector<BlockInfo> Blocks() {
        std::vector<BlockInfo> blocks;
        for (;;) {
            BlockInfo block;
            block.final = Bits(1) != 0;
            block.type = static_cast<int>(Bits(2));
            if (block.type == 0) {
                // The length fields of a stored block start on a byte boundary, so the rest of the
                // current byte is skipped: bit position 3 becomes 8, and 8 stays 8.
                bitPosition_ = (bitPosition_ + 7) & ~std::size_t{7};
                const std::uint32_t length = Bits(16);
                const std::uint32_t complement = Bits(16);
                // The second field is the length with all its 16 bits inverted: 5 goes with
                // 0xFFFA. A walk that has lost its place almost surely fails here instead of
                // jumping by a random length.
                if ((length ^ 0xFFFF) != complement) throw std::runtime_error("bad NLEN");
                block.storedBytes = length;
                bitPosition_ += 8 * std::size_t{length};
            } else if (block.type == 1) {
                // The fixed code has 288 symbols, although 286 and 287 stand for nothing, because
                // the canonical codes come out right only when their lengths are counted too.
                // SkipData throws if one of them turns up in the data.
                std::array<int, 288> litLen{};
                for (int symbol = 0; symbol < 288; ++symbol)
                    litLen[static_cast<std::size_t>(symbol)] = symbol < 144   ? 8
                                                               : symbol < 256 ? 9
                                                               : symbol < 280 ? 7
                                                                              : 8;
                // Thirty codes of five bits leave the patterns 30 and 31 without a symbol; Decode
                // runs out of lengths on them and throws.
                std::array<int, 30> distance{};
                distance.fill(5);
                SkipData(Code(litLen.data(), 288), Code(distance.data(), 30));
            } else if (block.type == 2) {
                // The three counts are stored less their minimum. At least 257 literal and length
                // codes are sent because the end code, 256, must be among them.
                const int litLenCount = static_cast<int>(Bits(5)) + 257;
                const int distanceCount = static_cast<int>(Bits(5)) + 1;
                const int codeLengthCount = static_cast<int>(Bits(4)) + 4;
                // The lengths of the code length code come in this order, which puts the seldom
                // used ones last, so the stream can leave them out. Those not sent keep the length
                // 0 and get no code.
                static constexpr int kOrder[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                   11, 4,  12, 3, 13, 2, 14, 1, 15};
                std::array<int, 19> codeLengthBits{};
                for (int index = 0; index < codeLengthCount; ++index)
                    codeLengthBits[static_cast<std::size_t>(kOrder[index])] =
                        static_cast<int>(Bits(3));
                block.maxCodeLengthBits =
                    *std::max_element(codeLengthBits.begin(), codeLengthBits.end());
                const Code codeLengthCode(codeLengthBits.data(), 19);
                // Both alphabets go into one list, since a repeat may start in the literal and
                // length codes and run on into the distance codes. It is split at litLenCount once
                // it is complete.
                std::vector<int> lengths;
                while (static_cast<int>(lengths.size()) < litLenCount + distanceCount) {
                    const int symbol = Decode(codeLengthCode);
                    if (symbol < 16) {
                        lengths.push_back(symbol);
                    } else if (symbol == 16) {
                        if (lengths.empty()) throw std::runtime_error("repeat without length");
                        // Symbol 16 repeats the length before it 3 to 6 times, so it cannot come
                        // first.
                        lengths.insert(lengths.end(), 3 + Bits(2), lengths.back());
                    } else {
                        // Both symbols stand for runs of zero lengths: 17 for 3 to 10 with three
                        // extra bits, 18 for 11 to 138 with seven.
                        lengths.insert(lengths.end(), symbol == 17 ? 3 + Bits(3) : 11 + Bits(7), 0);
                    }
                }
                // A repeat may overshoot the end: with 258 lengths due and 257 read, a run of 3
                // makes 260. That is malformed, and the split below would give the distance code
                // the wrong end.
                if (static_cast<int>(lengths.size()) != litLenCount + distanceCount)
                    throw std::runtime_error("lengths overrun");
                block.maxLitLenBits =
                    *std::max_element(lengths.begin(), lengths.begin() + litLenCount);
                block.maxDistanceBits =
                    *std::max_element(lengths.begin() + litLenCount, lengths.end());
                // Decoding to the end code leaves the position on the first bit of the next
                // header, which is all that is wanted from the data.
                SkipData(Code(lengths.data(), litLenCount),
                         Code(lengths.data() + litLenCount, distanceCount));
            } else {
                throw std::runtime_error("reserved block type");
            }
            blocks.push_back(block);
            if (block.final) break;
        }
        return blocks;
    }

  private:
    // Canonical decoding, one bit at a time: slow and plain.
    struct Code {
        // Keeps the symbols sorted by code length and then by value, which is the order in which
        // canonical codes are given out, so the codes themselves need not be stored. Symbols of
        // length 0 have no code and are left out. For lengths (3, 3, 3, 3, 3, 2, 4, 4) the list is
        // 5, 0, 1, 2, 3, 4, 6, 7, with counts 1, 5 and 2 for two, three and four bits. Lengths
        // must not exceed 15.
        Code(const int* lengths, int count) {
            for (int symbol = 0; symbol < count; ++symbol) {
                if (lengths[symbol] > 0)
                    ++countPerLength[static_cast<std::size_t>(lengths[symbol])];
            }
            for (int bits = 1; bits < 16; ++bits) {
                for (int symbol = 0; symbol < count; ++symbol) {
                    if (lengths[symbol] == bits) symbols.push_back(symbol);
                }
            }
        }
        std::array<int, 16> countPerLength{};
        std::vector<int> symbols;
    };

    // Takes the bits of a byte from the lowest up, and the first one read becomes the lowest of
    // the value. The byte 0x03 thus gives Bits(1) = 1 and then Bits(2) = 1: a final block of type
    // 1. A count of 0 reads nothing and returns 0.
    std::uint32_t Bits(int count) {
        std::uint32_t value = 0;
        for (int bit = 0; bit < count; ++bit, ++bitPosition_) {
            // Tested for each bit, since a number may reach over several bytes and the stream may
            // end inside it.
            if (bitPosition_ / 8 >= stream_.size()) throw std::runtime_error("stream ends early");
            value |=
                static_cast<std::uint32_t>((stream_[bitPosition_ / 8] >> (bitPosition_ % 8)) & 1)
                << bit;
        }
        return value;
    }

    // A Huffman code is sent from its highest bit, the other way round from the numbers Bits
    // reads, so it is put together one bit at a time. `first` is the lowest code of the current
    // length and `index` the place of its symbol in the list. With the lengths shown at Code, the
    // bits 0, 1, 1 go like this: no code has one bit; at two bits the value 1 is not below the
    // count 1, so index becomes 1 and first 2; at three bits 3 - 2 = 1 is below 5, so the answer
    // is symbols[2], symbol 1.
    int Decode(const Code& code) {
        int first = 0;
        int index = 0;
        int value = 0;
        for (int bits = 1; bits < 16; ++bits) {
            value |= static_cast<int>(Bits(1));
            const int count = code.countPerLength[static_cast<std::size_t>(bits)];
            if (value - first < count)
                return code.symbols[static_cast<std::size_t>(index + value - first)];
            index += count;
            // The next length's codes start behind all codes of this length, with one bit
            // appended. The value is shifted in step, so it never falls below `first` and the
            // difference stays a valid offset.
            first = (first + count) << 1;
            value <<= 1;
        }
        throw std::runtime_error("invalid code");
    }

    void SkipData(const Code& litLen, const Code& distance) {
        // Extra bits of the length symbols 257 to 285. The last entry is 0 because symbol 285
        // means the length 258 alone.
        static constexpr int kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
        for (;;) {
            const int symbol = Decode(litLen);
            // Literals carry no further bits. A length symbol is followed by its extra bits, the
            // distance code and the distance's extra bits, and each has to be consumed in that
            // order to stay in step, even though the values are dropped.
            if (symbol < 256) continue;
            if (symbol == 256) return;
            if (symbol > 285) throw std::runtime_error("bad length symbol");
            Bits(kLengthExtra[symbol - 257]);
            const int distanceSymbol = Decode(distance);
            if (distanceSymbol > 29) throw std::runtime_error("bad distance symbol");
            // Distance symbols gain one extra bit with every second symbol from 4 on: 4 and 5 have
            // one, 6 and 7 two, 29 has 13.
            Bits(distanceSymbol < 4 ? 0 : distanceSymbol / 2 - 1);
        }
    }

    const Bytes& stream_;
    // Counted in bits from the lowest bit of byte 0, and shared by all the steps of the walk: Bits
    // advances it, and a stored block moves it past its padding and data.
    std::size_t bitPosition_ = 0;
};

// ---- round trips ----------------------------------------------------------

struct RoundTripCase {
    const char* name;
    Bytes input;
};

std::vector<RoundTripCase> RoundTripCases() {
    // The random sizes sit around multiples of 65535, the most a stored block can hold: 65535 fits
    // one, 65536 is one byte more, 131071 is two full ones and a byte, 196606 three and a byte.
    // The shortest inputs lie on both sides of three bytes, the shortest match.
    return {
        {"empty", {}},
        {"one byte", {0x41}},
        {"two bytes", {0x00, 0xFF}},
        {"three equal bytes", Repeat("a", 3)},
        {"four equal bytes", Repeat("a", 4)},
        {"abc 65536 bytes", Repeat("abc", 65536)},
        {"short period 1000", Repeat("xyzxy", 1000)},
        {"zeros 1 MiB", Bytes(1 << 20, 0)},
        {"random 1 MiB", RandomBytes(1 << 20, 1)},
        {"random 65535", RandomBytes(65535, 2)},
        {"random 65536", RandomBytes(65536, 3)},
        {"random 131071", RandomBytes(131071, 4)},
        {"random 196606", RandomBytes(196606, 5)},
        {"text 1 MiB", TextLike(1 << 20, 6)},
        {"mixed 3 MiB", Mixed(3 << 20, 7)},
        // Copies from just inside and just beyond the window.
        {"period 32768",
         [] {
             // Random bytes hold no long repeats of their own, so the long matches all lie exactly
             // 32768 back, the largest distance Deflate can express. An error of one in the
             // window's limit would show here.
             Bytes unit = RandomBytes(32768, 8);
             Bytes bytes;
             for (int copy = 0; copy < 4; ++copy)
                 bytes.insert(bytes.end(), unit.begin(), unit.end());
             return bytes;
         }()},
        {"period 32769",
         [] {
             // Here the copies lie one byte beyond the reach of a distance code. The encoder has
             // to do without them; a match at 32769 could not be written correctly.
             Bytes unit = RandomBytes(32769, 9);
             Bytes bytes;
             for (int copy = 0; copy < 4; ++copy)
                 bytes.insert(bytes.end(), unit.begin(), unit.end());
             return bytes;
         }()},
        {"period 32767",
         [] {
             // One byte inside the limit, the neighbour of the two cases above on the near side.
             Bytes unit = RandomBytes(32767, 10);
             Bytes bytes;
             for (int copy = 0; copy < 4; ++copy)
                 bytes.insert(bytes.end(), unit.begin(), unit.end());
             return bytes;
         }()},
    };
}

// Besides the decoded bytes, this checks the figures DeflateBytes reports through its last
// argument against values worked out on their own: zlib's CRC and the sizes of the two buffers.
TEST(DeflateEncoderTest, RoundTripsThroughZlib) {
    for (const RoundTripCase& test : RoundTripCases()) {
        SCOPED_TRACE(test.name);
        DeflateResult result;
        const Bytes compressed =
            DeflateBytes(test.input.data(), test.input.size(), kNormalDeflate, &result);
        EXPECT_EQ(Inflate(compressed, test.input.size()), test.input);
        EXPECT_EQ(result.crc32, ZlibCrc(test.input));
        EXPECT_EQ(result.inSizeBytes, test.input.size());
        EXPECT_EQ(result.outSizeBytes, compressed.size());
    }
}

TEST(DeflateEncoderTest, CompressesWhatRepeats) {
    const Bytes zeros(1 << 20, 0);
    // Close to the least Deflate can do: a match covers at most 258 bytes, so 1 MiB takes some
    // 4064 of them, and at one bit each for length and distance that is 1016 bytes. The limit
    // leaves about 80 for headers and the start of the run.
    EXPECT_LT(DeflateBytes(zeros.data(), zeros.size()).size(), 1100U);
    const Bytes text = TextLike(1 << 20, 11);
    EXPECT_LT(DeflateBytes(text.data(), text.size()).size(), text.size() / 3);
}

// A stream that ends within the first fill hashes into tables sized to it,
// in the memory a thread keeps from stream to stream: what one stream left
// there, in tables of another size, must change neither the next stream's
// bytes nor its validity. Each is deflated alone on a new thread for its
// reference, then all in turn on one thread, long and short alternating.
TEST(DeflateEncoderTest, StreamsOfEverySizeGiveTheSameBytesAfterAnyOther) {
    // The inputs one byte below, at and one byte above this size lie on the border between streams
    // that end within the first fill and those that do not.
    constexpr std::size_t kFirstFill = deflate::MatchFinder::kCapacityBytes;
    const std::vector<Bytes> inputs = {TextLike(300000, 51),         Bytes{},
                                       TextLike(kFirstFill - 1, 52), Bytes{'a', 'b', 'c'},
                                       TextLike(kFirstFill, 53),     TextLike(4096, 54),
                                       Mixed(kFirstFill + 1, 55),    TextLike(1000, 56),
                                       RandomBytes(70000, 57),       TextLike(200000, 58)};
    std::vector<Bytes> alone(inputs.size());
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        // Joined at once, so the references are made one after another and each result is complete
        // before it is read.
        std::thread([&] { alone[i] = DeflateBytes(inputs[i].data(), inputs[i].size()); }).join();
    }
    // A new thread again, so that nothing the test's own thread deflated earlier is in the kept
    // memory and the first input starts from the same state as its reference.
    std::thread([&] {
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            // A trace belongs to the thread that sets it, so it has to be set inside the lambda.
            SCOPED_TRACE(testing::Message()
                         << "input " << i << ", " << inputs[i].size() << " bytes");
            const Bytes compressed = DeflateBytes(inputs[i].data(), inputs[i].size());
            EXPECT_EQ(compressed, alone[i]);
            EXPECT_EQ(Inflate(compressed, inputs[i].size()), inputs[i]);
        }
    }).join();
}

// The output depends on the bytes alone, not on how the source hands them out.
TEST(DeflateEncoderTest, TinyReadsGiveTheSameStream) {
    const Bytes input = Mixed(400000, 12);
    const Bytes whole = DeflateBytes(input.data(), input.size());
    // One byte at a time is the extreme; 7 and 300 give reads of uneven length, so that fills end
    // at ever different places. The number serves as the seed too.
    for (const std::size_t largestRead : {std::size_t{1}, std::size_t{7}, std::size_t{300}}) {
        SCOPED_TRACE(largestRead);
        TrickleSource source(input, static_cast<unsigned>(largestRead), largestRead);
        VectorSink sink;
        const DeflateResult result = DeflateStream(source, sink);
        EXPECT_EQ(sink.bytes, whole);
        EXPECT_EQ(result.crc32, ZlibCrc(input));
        EXPECT_EQ(result.inSizeBytes, input.size());
    }
}

TEST(DeflateEncoderTest, EveryOptionCombinationDecodes) {
    const Bytes input = Mixed(300000, 13);
    // Runs through the subsets of the kinds a block may have. Those with neither coded kind are
    // skipped, since ChooseBlockKind would be left without a choice for a block that cannot be
    // stored.
    for (std::uint32_t kinds = 1; kinds < 8; ++kinds) {
        if ((kinds & (kDeflateAllowFixed | kDeflateAllowDynamic)) == 0) continue;
        for (const bool lazy : {false, true}) {
            SCOPED_TRACE(testing::Message() << "kinds " << kinds << " lazy " << lazy);
            DeflateSettings settings;
            settings.optionBits = kinds | (lazy ? kDeflateLazyMatching : 0);
            const Bytes compressed = DeflateBytes(input.data(), input.size(), settings);
            EXPECT_EQ(Inflate(compressed, input.size()), input);
            for (const BlockInfo& block : BlockReader(compressed).Blocks()) {
                // Translates the type found in the stream back to its option bit, so the check
                // rests on what was written and not on what the encoder says it chose.
                const std::uint32_t kindBit = block.type == 0   ? kDeflateAllowStored
                                              : block.type == 1 ? kDeflateAllowFixed
                                                                : kDeflateAllowDynamic;
                EXPECT_NE(settings.optionBits & kindBit, 0U) << "block type " << block.type;
            }
        }
    }
}

TEST(DeflateEncoderTest, OtherLimitsDecode) {
    const Bytes input = Mixed(300000, 14);
    struct Limits {
        // The order of these fields is the order of the numbers in the list below, and all are
        // plain ints, so the compiler would not notice two of them swapped.
        int good, chain, lazy, nice, quietAfter, quietChain, storedInterval;
    };
    // Mostly extremes: limits of 0 and 1, 3 as the shortest match and 258 as the longest. The
    // limits steer how hard the search works, so they may change the size, which is not checked
    // here, but never the decoded bytes.
    for (const Limits& limits :
         {Limits{0, 1, 0, 3, 64, 1, 16}, Limits{4, 3, 4, 258, 0, 1, 16},
          Limits{258, 4096, 258, 258, 1, 0, 1}, Limits{8, 128, 16, 128, 2, 5, 1000}}) {
        SCOPED_TRACE(testing::Message() << limits.good << "/" << limits.chain << "/" << limits.lazy
                                        << "/" << limits.nice << "/" << limits.quietAfter << "/"
                                        << limits.quietChain << "/" << limits.storedInterval);
        DeflateSettings settings;
        settings.goodMatchLength = limits.good;
        settings.chainLimit = limits.chain;
        settings.lazyLimit = limits.lazy;
        settings.niceMatchLength = limits.nice;
        settings.quietAfterSearches = limits.quietAfter;
        settings.quietChainLimit = limits.quietChain;
        settings.storedSearchInterval = limits.storedInterval;
        const Bytes compressed = DeflateBytes(input.data(), input.size(), settings);
        EXPECT_EQ(Inflate(compressed, input.size()), input);
    }
}

// Behind stored blocks most positions go unsearched. What follows must still
// be found: a long repeat of the stored bytes, and text after them.
TEST(DeflateEncoderTest, SparseSearchBehindStoredBlocksLosesNothingThatCounts) {
    const Bytes random = RandomBytes(150000, 21);
    Bytes input = random;
    // The repeat follows directly on its original, so it lies exactly 20000 back, well inside the
    // window, and starts where the encoder has seen nothing but incompressible data.
    input.insert(input.end(), random.end() - 20000, random.end());
    const Bytes text = TextLike(100000, 22);
    input.insert(input.end(), text.begin(), text.end());
    const Bytes tail = RandomBytes(70000, 23);
    input.insert(input.end(), tail.begin(), tail.end());

    DeflateSettings everywhere;
    // An interval of 1 leaves no position out, which makes this the yardstick for the default
    // settings.
    everywhere.storedSearchInterval = 1;
    const Bytes full = DeflateBytes(input.data(), input.size(), everywhere);
    const Bytes sparse = DeflateBytes(input.data(), input.size());
    EXPECT_EQ(Inflate(sparse, input.size()), input);
    EXPECT_NE(sparse, full) << "the sparse search was never used";
    EXPECT_LE(sparse.size(), full.size() + 64);
    // The sum has no term for the 20000 repeated bytes: 150000 + 70000 + 33333 = 253333. They have
    // to fit, as matches, into what the text leaves of its third.
    EXPECT_LT(sparse.size(), random.size() + tail.size() + text.size() / 3);
}

// The search without branches on the heads (a chain limit of one) finds
// what the walk finds with that limit, at every position of a stream whose
// heads are never set, set by the stream before, near and far.
TEST(DeflateMatchFinderTest, QuietSearchFindsWhatAOneCandidateWalkFinds) {
    Bytes mixed = RandomBytes(20000, 31);
    const Bytes text = TextLike(20000, 32);
    mixed.insert(mixed.end(), text.begin(), text.end());
    mixed.insert(mixed.end(), mixed.begin() + 1000, mixed.begin() + 9000);
    // A run of zeros, for matches at distance 1 that overlap the position they are searched for.
    mixed.resize(mixed.size() + 3000, 0);
    const Bytes tail = RandomBytes(8000, 33);
    mixed.insert(mixed.end(), tail.begin(), tail.end());

    // One finder serves all three streams, because the heads left by the stream before are part of
    // what is tested.
    auto finder = std::make_unique<deflate::MatchFinder>();
    int differences = 0;
    int matches = 0;
    // The second stream ends with the bytes of the first, and the third equals the second, so
    // stale heads for the very same byte sequences are met. A search that took them for positions
    // in the current stream would give itself away.
    for (const Bytes* stream : std::array<const Bytes*, 3>{&tail, &mixed, &mixed}) {
        finder->Restart();
        MemorySource source(stream->data(), stream->size());
        finder->Fill(source);
        // The whole stream has to be in after one Fill, because the loop below walks all its
        // positions without filling again.
        ASSERT_EQ(finder->EndIndex(), stream->size());
        // Stops where fewer than three bytes are left. The sum on the left avoids a subtraction,
        // which would wrap around for a stream shorter than that.
        for (std::uint32_t index = 0; index + 3 <= finder->EndIndex(); ++index) {
            // Inserted once per position, and both searches start from the same candidates, so a
            // difference can come from the search alone.
            const deflate::Candidates start = finder->Insert(index);
            const std::uint32_t maxBytes = std::min(finder->EndIndex() - index, 258U);
            // The length a match has to exceed: 2 accepts any match, the others stand for a search
            // that already holds one.
            for (const std::uint32_t beatBytes : {2U, 3U, 6U}) {
                const deflate::Match walked =
                    finder->Find(index, start, beatBytes, maxBytes, 1, 258);
                const deflate::Match quiet =
                    finder->FindQuiet(index, start, beatBytes, maxBytes, 258);
                // Counted rather than expected one by one: there are some 378,000 comparisons, and
                // a broken search would flood the log.
                differences += walked.lengthBytes != quiet.lengthBytes ||
                               walked.distanceBytes != quiet.distanceBytes;
                matches += walked.lengthBytes != 0;
            }
        }
    }
    EXPECT_EQ(differences, 0);
    EXPECT_GT(matches, 10000) << "too few matches to show anything";
}

// A match of three bytes is tried only as far back as the encoder would use
// it; a longer match further back is still found, by the chain and by the
// quiet search alike.
TEST(DeflateMatchFinderTest, ThreeByteMatchesReachOnlyAsFarAsTheyAreUsed) {
    struct Case {
        // The first three cases mark the border: a match of three bytes counts at 4096 and no
        // longer at 4097. The last two show that the border does not apply to longer ones.
        std::uint32_t distanceBytes;
        std::uint32_t repeatedBytes;
        std::uint32_t expectedBytes;  // 0: no match
    };
    const Case cases[] = {{4000, 3, 3},  {4096, 3, 3}, {4097, 3, 0},
                          {20000, 3, 0}, {5000, 5, 5}, {20000, 9, 9}};
    constexpr std::uint32_t kFrom = 100;
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::Message() << "distance " << test.distanceBytes << ", "
                                        << test.repeatedBytes << " bytes");
        Bytes stream = RandomBytes(30000, 41);
        const std::uint32_t at = kFrom + test.distanceBytes;
        // Plants the repeat, and the inverted byte behind it ends the match right there, since XOR
        // with 0xFF always changes a byte. For the distance 4000, bytes 4100 to 4102 equal 100 to
        // 102, and 4103 differs from 103.
        std::copy_n(stream.begin() + kFrom, test.repeatedBytes, stream.begin() + at);
        stream[at + test.repeatedBytes] =
            static_cast<std::uint8_t>(stream[kFrom + test.repeatedBytes] ^ 0xFF);

        auto finder = std::make_unique<deflate::MatchFinder>();
        finder->Restart();
        MemorySource source(stream.data(), stream.size());
        finder->Fill(source);
        deflate::Candidates start;
        // All earlier positions have to be inserted, in ascending order, to become candidates.
        // Only what the last call returns, the candidates for `at`, is used.
        for (std::uint32_t index = 0; index <= at; ++index) start = finder->Insert(index);
        // To beat 2 means that three bytes are enough, so a result of 0 for a repeat of three
        // comes from its distance. The chain limit of 32 lets the walk pass chance candidates in
        // between.
        const deflate::Match walked = finder->Find(at, start, 2, 258, 32, 258);
        const deflate::Match quiet = finder->FindQuiet(at, start, 2, 258, 258);
        for (const deflate::Match& found : {walked, quiet}) {
            EXPECT_EQ(found.lengthBytes, test.expectedBytes);
            if (test.expectedBytes != 0) {
                EXPECT_EQ(found.distanceBytes, test.distanceBytes);
            }
        }
    }
}

// ---- block structure ------------------------------------------------------

TEST(DeflateEncoderTest, EmptySourceIsOneFinalBlockWithTheEndCodeAlone) {
    // In bits, low ones first: 1 for final, 1 and 0 for type 1, then the seven zeros of code 256.
    // These ten bits take two bytes, and the six left over are zero.
    const Bytes compressed = DeflateBytes(nullptr, 0);
    EXPECT_EQ(compressed, (Bytes{0x03, 0x00}));  // final fixed block, code 256
}

TEST(DeflateEncoderTest, OneOrTwoBytesAreOneFinalBlockOfLiterals) {
    // Two equal bytes are still too short for a match. The fixed code is cheapest: one byte costs
    // 3 + 8 + 7 = 18 bits, against 48 for a stored block with its padding and length fields.
    for (const Bytes& input : {Bytes{0x7A}, Bytes{0x00, 0x00}}) {
        const Bytes compressed = DeflateBytes(input.data(), input.size());
        const std::vector<BlockInfo> blocks = BlockReader(compressed).Blocks();
        ASSERT_EQ(blocks.size(), 1U);
        EXPECT_TRUE(blocks[0].final);
        EXPECT_EQ(blocks[0].type, 1);
        EXPECT_EQ(Inflate(compressed, input.size()), input);
    }
}

TEST(DeflateEncoderTest, IncompressibleInputIsStoredAndOnlyTheLastBlockIsFinal) {
    const Bytes input = RandomBytes(1 << 20, 15);
    const Bytes compressed = DeflateBytes(input.data(), input.size());
    const std::vector<BlockInfo> blocks = BlockReader(compressed).Blocks();
    std::size_t storedBytes = 0;
    for (std::size_t index = 0; index < blocks.size(); ++index) {
        EXPECT_EQ(blocks[index].type, 0) << "block " << index;
        EXPECT_EQ(blocks[index].final, index + 1 == blocks.size());
        // Blocks end at 32768 tokens; an odd match makes them cover a little more.
        if (index + 1 < blocks.size()) {
            EXPECT_GE(blocks[index].storedBytes, 32768U);
        }
        storedBytes += blocks[index].storedBytes;
    }
    EXPECT_EQ(storedBytes, input.size());
    // A stored block that starts on a byte boundary adds five bytes: the three header bits filled
    // up to a byte, and the two length fields of two bytes each. For about 32 blocks that is some
    // 160 bytes on 1 MiB.
    EXPECT_LE(compressed.size(), input.size() + 5 * blocks.size());
}

TEST(DeflateEncoderTest, DynamicCodesStayWithinTheirLengthLimits) {
    int dynamicBlocks = 0;
    for (const Bytes& input : {TextLike(1 << 20, 16), Mixed(2 << 20, 17), Repeat("abc", 65536)}) {
        const Bytes compressed = DeflateBytes(input.data(), input.size());
        for (const BlockInfo& block : BlockReader(compressed).Blocks()) {
            if (block.type != 2) continue;
            ++dynamicBlocks;
            EXPECT_LE(block.maxLitLenBits, 15);
            EXPECT_LE(block.maxDistanceBits, 15);
            // The lengths of this code are sent in three bits each, so 7 is the most that can be
            // written; the format limits the other two codes to 15.
            EXPECT_LE(block.maxCodeLengthBits, 7);
        }
    }
    // Without this the test would also pass if no dynamic block had been written at all.
    EXPECT_GT(dynamicBlocks, 10);
}

// ---- the block writer -------------------------------------------------------

// A block of more than 65,535 bytes that is cheapest stored goes out in pieces
// of at most 65,535 bytes, taken across both parts of its bytes, and only the
// last piece of the final block is marked final.
TEST(DeflateBlockWriterTest, StoredBlockIsSplitAt65535WithOnlyTheLastPieceFinal) {
    Bytes bytes(200000);
    std::mt19937 random(18);
    for (auto& byte : bytes)
        byte = static_cast<std::uint8_t>(144 + random() % 112);  // 9-bit fixed codes
    // Each token is made from the byte's value directly, which relies on a literal's token being
    // that value.
    std::vector<deflate::Token> tokens(bytes.begin(), bytes.end());
    std::array<std::uint32_t, deflate::kLitLenSymbols> litLenCounts{};
    for (const std::uint8_t byte : bytes) ++litLenCounts[byte];
    std::array<std::uint32_t, deflate::kDistanceSymbols> distanceCounts{};
    const deflate::BlockSymbols symbols{tokens.data(), tokens.size(), litLenCounts.data(),
                                        distanceCounts.data()};

    for (const bool final : {false, true}) {
        VectorSink sink;
        deflate::BlockWriter writer(sink);
        // The parts meet at 70001, inside the second piece: it takes the last 4466 bytes of the
        // first part and 61069 of the second.
        deflate::BlockBytes parts{bytes.data(), 70001, bytes.data() + 70001, bytes.size() - 70001,
                                  true};
        // Dynamic codes are not allowed because they would win: 112 values, evenly spread, need
        // about 7 bits each. Against the fixed code's 9 bits the stored 8 are cheapest.
        const std::uint32_t options = kDeflateAllowStored | kDeflateAllowFixed;
        EXPECT_EQ(writer.WriteBlock(symbols, parts, options, final), deflate::BlockKind::kStored);
        if (!final) {
            // An empty final block closes the stream for zlib.
            const std::array<std::uint32_t, deflate::kLitLenSymbols> noLiterals{};
            const deflate::BlockSymbols empty{nullptr, 0, noLiterals.data(), distanceCounts.data()};
            writer.WriteBlock(empty, deflate::BlockBytes{}, options, true);
        }
        // Must come before the sink is looked at, so that the end of the stream has reached it.
        writer.Finish();
        EXPECT_EQ(writer.BytesWritten(), sink.bytes.size());
        const std::vector<BlockInfo> blocks = BlockReader(sink.bytes).Blocks();
        // 200000 bytes are three pieces of 65535 and one of 3395. The fifth block is the empty one
        // that closes the stream when the tested block is not final.
        ASSERT_EQ(blocks.size(), final ? 4U : 5U);
        for (std::size_t index = 0; index < 4; ++index) {
            EXPECT_EQ(blocks[index].type, 0);
            EXPECT_EQ(blocks[index].storedBytes, index < 3 ? 65535U : 200000U - 3 * 65535U);
            EXPECT_EQ(blocks[index].final, final && index == 3);
        }
        EXPECT_EQ(Inflate(sink.bytes, bytes.size()), bytes);
    }
}

// A block's tokens get their length codes from a table filled only for the
// length symbols the block uses: every length, alone in its block or beside
// others of its symbol (11 and 12 share one, 258 has its own after 227-257),
// must come out as zlib reads it, in both coded kinds.
TEST(DeflateBlockWriterTest, EveryMatchLengthIsWrittenAsZlibReadsIt) {
    std::vector<std::vector<std::uint32_t>> blocks;
    // One block for each of the 256 lengths, so that a table entry left unfilled cannot be hidden
    // by another length that fills it.
    for (std::uint32_t length = 3; length <= 258; ++length) blocks.push_back({length});
    blocks.push_back({11, 12, 257, 258, 227, 3});
    std::vector<std::uint32_t> all(256);
    std::iota(all.begin(), all.end(), 3U);
    blocks.push_back(all);

    for (const std::uint32_t kind : {kDeflateAllowFixed, kDeflateAllowDynamic}) {
        for (const std::vector<std::uint32_t>& lengths : blocks) {
            // One literal, then each match repeats it from one byte back.
            std::vector<deflate::Token> tokens{deflate::LiteralToken('x')};
            // The counts have to agree with the tokens, as the writer is given both. The end code
            // is not a token and is not counted here.
            std::array<std::uint32_t, deflate::kLitLenSymbols> litLenCounts{};
            std::array<std::uint32_t, deflate::kDistanceSymbols> distanceCounts{};
            ++litLenCounts['x'];
            std::size_t sizeBytes = 1;
            for (const std::uint32_t length : lengths) {
                tokens.push_back(deflate::MatchToken(length, 1));
                // The index is looked up by the length less 3, the shortest match, so that 3 to
                // 258 become 0 to 255.
                ++litLenCounts[static_cast<std::size_t>(deflate::kFirstLengthSymbol +
                                                        deflate::LengthSymbolIndex(length - 3))];
                ++distanceCounts[static_cast<std::size_t>(deflate::DistanceSymbol(1))];
                sizeBytes += length;
            }
            const deflate::BlockSymbols symbols{tokens.data(), tokens.size(), litLenCounts.data(),
                                                distanceCounts.data()};
            VectorSink sink;
            deflate::BlockWriter writer(sink);
            // No bytes are passed and the block is marked as not storable; with a single kind
            // allowed, the writer has to use the one under test.
            writer.WriteBlock(symbols, deflate::BlockBytes{nullptr, 0, nullptr, 0, false}, kind,
                              true);
            writer.Finish();
            // A match at distance 1 repeats the byte before it, so the whole output is 'x'
            // whatever the lengths are. A wrong length code shows in the number of bytes or in a
            // stream that zlib rejects.
            EXPECT_EQ(Inflate(sink.bytes, sizeBytes), Bytes(sizeBytes, 'x'))
                << "lengths from " << lengths.front() << ", " << lengths.size() << " of them";
        }
    }
}

TEST(DeflateBlockWriterTest, ChoiceFollowsTheCostsAndTheirTies) {
    using deflate::BlockCosts;
    using deflate::BlockKind;
    const std::uint32_t all = kDeflateAllowStored | kDeflateAllowFixed | kDeflateAllowDynamic;
    struct Case {
        // Given as stored, fixed and dynamic bits, in that order.
        BlockCosts costs;
        std::uint32_t options;
        bool storable;
        BlockKind expected;
    };
    const Case cases[] = {
        {{100, 90, 80}, all, true, BlockKind::kDynamic},
        {{100, 80, 90}, all, true, BlockKind::kFixed},
        {{70, 80, 90}, all, true, BlockKind::kStored},
        {{70, 90, 80}, all, true, BlockKind::kStored},
        {{80, 80, 80},
         all,
         true,
         BlockKind::kDynamic},  // ties: dynamic over fixed, coded over stored
        {{80, 80, 90}, all, true, BlockKind::kFixed},
        {{90, 80, 90}, all, true, BlockKind::kFixed},
        {{70, 80, 90}, all, false, BlockKind::kFixed},
        {{70, 80, 90}, kDeflateAllowFixed | kDeflateAllowDynamic, true, BlockKind::kFixed},
        {{100, 80, 90}, kDeflateAllowDynamic, true, BlockKind::kDynamic},
        {{100, 90, 80}, kDeflateAllowFixed | kDeflateAllowStored, true, BlockKind::kFixed},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::Message()
                     << test.costs.storedBits << "/" << test.costs.fixedBits << "/"
                     << test.costs.dynamicBits << " options " << test.options);
        // A kind that is not allowed loses however cheap it is: with 100/80/90 and dynamic alone
        // allowed, dynamic is taken although fixed costs less. In the same way a block that is not
        // storable ignores the 70 for stored and takes fixed at 80.
        EXPECT_EQ(ChooseBlockKind(test.costs, test.options, test.storable), test.expected);
    }
}

TEST(DeflateEncoderTest, StreamErrorsPassThrough) {
    class FailingSink final : public ByteSink {
      public:
        void Write(const std::uint8_t* /*data*/, std::size_t /*sizeBytes*/) override {
            throw Error("disk full");
        }
    };
    class FailingSource final : public ByteSource {
      public:
        std::size_t Read(std::uint8_t* buffer, std::size_t capacityBytes) override {
            // Fails after more than 100000 bytes have been served, so the error arrives in the
            // middle of a stream the encoder is already working on, not at its first read.
            if (served_ > 100000) throw Error("read failed");
            const std::size_t count = std::min<std::size_t>(capacityBytes, 1000);
            std::memset(buffer, 'x', count);
            served_ += count;
            return count;
        }

      private:
        std::size_t served_ = 0;
    };
    // Random input keeps the output large, so the sink is sure to be written to.
    const Bytes input = RandomBytes(300000, 19);
    TrickleSource source(input, 1, 4096);
    FailingSink failingSink;
    EXPECT_THROW(DeflateStream(source, failingSink), Error);
    FailingSource failingSource;
    VectorSink sink;
    EXPECT_THROW(DeflateStream(failingSource, sink), Error);
}

// ---- code lengths -----------------------------------------------------------

// Cost and depth of a Huffman code (optimal without a length limit).
struct Huffman {
    std::uint64_t cost = 0;
    int depth = 0;
};
// Merges the two lightest nodes until one is left. Each merge puts one more bit on all the symbols
// below it, so the cost is the sum of the merged weights: for 1, 1, 2, 2 that is 2 + 4 + 6 = 12
// bits.
Huffman HuffmanOf(const std::vector<std::uint64_t>& weights) {
    std::vector<std::pair<std::uint64_t, int>> nodes;  // weight, depth
    nodes.reserve(weights.size());
    for (const std::uint64_t weight : weights) nodes.emplace_back(weight, 0);
    Huffman result;
    while (nodes.size() > 1) {
        // Sorted downwards, so the lightest are at the back, and among equal weights the
        // shallowest. Taking these first keeps the tree as flat as an optimal one can be: 1, 1, 2,
        // 2 gets depth 2, where the other choice would give 3 at the same cost. The caller relies
        // on it when it compares the depth with the limit.
        std::sort(nodes.begin(), nodes.end(), std::greater<>());
        const auto [weightA, depthA] = nodes.back();
        nodes.pop_back();
        const auto [weightB, depthB] = nodes.back();
        nodes.pop_back();
        nodes.emplace_back(weightA + weightB, std::max(depthA, depthB) + 1);
        result.cost += weightA + weightB;
    }
    result.depth = nodes.empty() ? 0 : nodes[0].second;
    return result;
}

TEST(DeflateHuffmanTest, CodeLengthsAreCompleteLimitedAndOptimal) {
    struct Case {
        const char* name;
        std::vector<std::uint32_t> counts;
        int maxBits;
    };
    // Fibonacci counts make the deepest Huffman tree, each merge taking in just one more symbol,
    // so they force the length limit to act.
    std::vector<std::uint32_t> fibonacci = {1, 1};
    while (fibonacci.size() < 25)
        fibonacci.push_back(fibonacci[fibonacci.size() - 1] + fibonacci[fibonacci.size() - 2]);
    // 286 is no power of two, so equal counts still need two lengths: 226 codes of 8 bits and 60
    // of 9 fill the code exactly.
    std::vector<std::uint32_t> flat(286, 7);
    std::vector<std::uint32_t> sparse(286, 0);
    sparse[3] = 5;
    sparse[200] = 1;
    sparse[285] = 1000;
    std::mt19937 random(20);
    std::vector<std::uint32_t> skewed(286);
    for (auto& count : skewed) count = random() % 3 == 0 ? 0 : 1U << (random() % 16);
    // With one symbol used, or none, there is nothing to optimise, but a complete code still needs
    // two entries of one bit each, which is checked below.
    std::vector<std::uint32_t> one(30, 0);
    one[4] = 9;
    const std::vector<std::uint32_t> none(30, 0);
    const Case cases[] = {
        {"fibonacci, limit 15", fibonacci, 15},  // Huffman's depth would be 24
        {"fibonacci, limit 7",
         std::vector<std::uint32_t>(fibonacci.begin(), fibonacci.begin() + 19), 7},
        {"flat 286", flat, 15},
        {"three used", sparse, 15},
        {"skewed", skewed, 15},
        {"one used", one, 15},
        {"none used", none, 15},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const int count = static_cast<int>(test.counts.size());
        std::vector<std::uint8_t> lengths(test.counts.size());
        deflate::BuildCodeLengths(test.counts.data(), count, test.maxBits, lengths.data());
        // Complete (Kraft sum exactly 1), within the limit, every used symbol coded.
        std::uint64_t kraft = 0;
        std::uint64_t cost = 0;
        std::vector<std::uint64_t> used;
        for (int symbol = 0; symbol < count; ++symbol) {
            const int bits = lengths[static_cast<std::size_t>(symbol)];
            EXPECT_LE(bits, test.maxBits);
            if (test.counts[static_cast<std::size_t>(symbol)] != 0) {
                EXPECT_GT(bits, 0);
                used.push_back(test.counts[static_cast<std::size_t>(symbol)]);
            }
            // The Kraft sum in units of the longest code: with a limit of 7, a code of 3 bits
            // takes 16 of the 128 places. Counting whole numbers keeps the comparison exact.
            if (bits > 0) kraft += std::uint64_t{1} << (test.maxBits - bits);
            cost += std::uint64_t{test.counts[static_cast<std::size_t>(symbol)]} *
                    static_cast<std::uint64_t>(bits);
        }
        EXPECT_EQ(kraft, std::uint64_t{1} << test.maxBits);
        EXPECT_GE(std::count_if(lengths.begin(), lengths.end(),
                                [](std::uint8_t bits) { return bits > 0; }),
                  2);
        // For fewer than two symbols HuffmanOf makes no merge and returns a cost of 0, which no
        // real code can reach, since even a single symbol takes one bit.
        if (used.size() >= 2) {
            // Optimal: never better than Huffman, equal to it when Huffman fits.
            const Huffman huffman = HuffmanOf(used);
            EXPECT_GE(cost, huffman.cost);
            // When Huffman's tree is deeper than the limit, its cost is merely a lower bound, and
            // equality cannot be asked for.
            if (huffman.depth <= test.maxBits) {
                EXPECT_EQ(cost, huffman.cost);
            }
        }
    }
}

TEST(DeflateHuffmanTest, CanonicalCodesFollowRfc1951Example) {
    // RFC 1951 §3.2.2: lengths (3, 3, 3, 3, 3, 2, 4, 4) give 010 011 100 101
    // 110 00 1110 1111, sent here bit-reversed.
    const std::uint8_t lengths[8] = {3, 3, 3, 3, 3, 2, 4, 4};
    std::uint16_t codes[8];
    deflate::BuildCanonicalCodes(lengths, 8, codes);
    // Reversed because the stream is filled from the lowest bit while a decoder needs a code's
    // highest bit first: 011 for symbol 1 is kept as 110, and 1110 for symbol 6 as 0111.
    const std::uint16_t expected[8] = {0b010, 0b110, 0b001, 0b101, 0b011, 0b00, 0b0111, 0b1111};
    for (int symbol = 0; symbol < 8; ++symbol) EXPECT_EQ(codes[symbol], expected[symbol]) << symbol;
}

}  // namespace
}  // namespace teishutsu
