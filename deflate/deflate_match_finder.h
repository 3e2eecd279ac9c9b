// The sliding window and the hash chains that find earlier copies of the
// bytes at the current position.
//
// How it works. The source is read into a buffer that holds the last 32 KiB
// (the farthest a Deflate match may reach back) and a lookahead; when the
// current position has moved 32 KiB past the window, the oldest 32 KiB are
// dropped and the rest moves to the front.
//
// Every position goes into two tables. A chain table on its next four
// bytes: its head is the newest position of a hash, and each position links
// to the older ones of its chain. And a table of the newest position of
// each hash of its next three bytes, with no chain behind it. A search first
// tries that one position for a match of three bytes (only the nearest one
// can be worth its distance code, and only within kTooFarForShortMatch:
// further back the encoder drops a match of three bytes, and a longer one
// there is on the four-byte chain as well), then walks the four-byte chain
// from the newest position backwards, at most a given number of candidates
// and never beyond 32 KiB, and keeps the longest match, the nearest among
// equals.
//
// Why two tables rather than one chain on three bytes: a chain on three
// bytes spends its candidates on positions that agree on three bytes only,
// or on none when the hash of different bytes collides, so a walk of a
// given number of candidates reaches less far back. Every candidate of the
// four-byte chain agrees on the bytes a longer match needs, so the walk
// finds every match of four bytes or more that a walk of the same number of
// candidates on a three-byte chain finds, and more; the nearest three-byte
// match is found by the other table. The hashes are multiplicative over the
// whole bytes, so distinct byte strings rarely share a chain.
//
// The work is bound by memory latency rather than by arithmetic: the heads
// of a position are two misses of the cache, and each step of a walk waits
// for the link that names the next candidate. So Insert asks for the next
// position's heads ahead of time (a run of insertions over the bytes of a
// match needs no such help: its loads overlap by themselves, and asking
// measured slower), and the links are 16 bits, one per window
// position, small enough to stay near. (Two links per position, to the
// previous and the second previous candidate, halve the waits of a walk
// but cost a further miss at every insertion, and most positions are only
// inserted: measured slower on every class.) Most candidates then fail
// without a byte-by-byte comparison: a candidate must first agree on the
// four bytes that end one past the best match so far, the only place a
// longer match can differ from the one in hand, and on its first four
// bytes. Matching bytes are compared eight at a time.
//
// Positions in the tables are 32-bit stream positions offset by 64 KiB, so a
// never-set head (0) lies out of reach without a special case and no table
// needs rewriting when the window moves; the links are 16-bit distances, any
// value beyond 32 KiB meaning none. Only once the positions come near 2^32
// are the heads rebased, once per 4 GiB.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "deflate/byte_stream.h"
#include "deflate/deflate_settings.h"
#include "deflate/deflate_tables.h"

namespace teishutsu::deflate {

struct Match {
    std::uint32_t lengthBytes = 0;  // 0: no match
    std::uint32_t distanceBytes = 0;
};

// Where a search at one position starts, as Insert left it.
struct Candidates {
    std::uint32_t nearestThree = 0;  // newest earlier position of the same three-byte hash
    std::uint32_t chain = 0;         // newest earlier position of the same four-byte hash
};

class MatchFinder {
  public:
    static std::uint32_t Load32(const std::uint8_t* bytes) {
        std::uint32_t value;
        std::memcpy(&value, bytes, sizeof value);
        return value;
    }

    static constexpr std::uint32_t kWindowBytes = deflate::kWindowBytes;
    // What a search may need ahead of its position: the longest match and the
    // two bytes after its last position that hashing that position reads.
    static constexpr std::uint32_t kMinLookaheadBytes = kMaxMatchBytes + kMinMatchBytes + 1;
    static constexpr std::uint32_t kSlideBytes = 32768;
    static constexpr std::uint32_t kCapacityBytes = kWindowBytes + kSlideBytes + kMinLookaheadBytes;
    static constexpr int kHash3Bits = 15;
    static constexpr int kHash4Bits = 16;

    MatchFinder() = default;
    MatchFinder(const MatchFinder&) = delete;
    MatchFinder& operator=(const MatchFinder&) = delete;

    const std::uint8_t* Window() const { return window_.data(); }
    // Bytes held, from Window()[0]; positions below are indices into Window().
    std::uint32_t EndIndex() const { return endIndex_; }
    // Stream offset of Window()[0].
    std::uint64_t WindowOffset() const { return windowOffset_; }

    // Starts a new stream in the same memory. The positions go on from the
    // last stream's, a window beyond its end, so that nothing it left in the
    // tables is within reach and nothing needs clearing.
    void Restart();

    // Reads from `source` until the buffer is full or the source ends;
    // returns the number of bytes added at the old EndIndex().
    std::size_t Fill(ByteSource& source);

    // True when `index` has moved far enough for the front of the buffer to go.
    static bool ShouldSlide(std::uint32_t index) { return index >= kWindowBytes + kSlideBytes; }
    // Drops the oldest kSlideBytes: every index goes down by that much.
    void Slide();

    static std::uint32_t Hash3(const std::uint8_t* bytes) {
        return ((Load32(bytes) & kFirstThreeBytes) * 0x1E35A7BDU) >> (32 - kHash3Bits);
    }
    static std::uint32_t Hash4(const std::uint8_t* bytes) {
        return (Load32(bytes) * 0x1E35A7BDU) >> (32 - kHash4Bits);
    }

    // Makes `index` the newest position of its hashes (its three bytes must
    // be held; a fourth past the end reads the cleared padding) and returns
    // where a search at it starts, for Find.
    Candidates Insert(std::uint32_t index) {
        assert(index + kMinMatchBytes <= endIndex_);
        const std::uint32_t position = positionBase_ + index;
        const std::uint8_t* const bytes = window_.data() + index;
        std::uint32_t& three = heads3_[Hash3(bytes)];
        std::uint32_t& head = heads4_[Hash4(bytes)];
        const Candidates found{three, head};
        // The next position's heads are the next misses of the cache; asking
        // for them now lets the loads overlap with this position's search.
        __builtin_prefetch(&heads3_[Hash3(bytes + 1)], 1);
        __builtin_prefetch(&heads4_[Hash4(bytes + 1)], 1);
        three = position;
        links_[position & kSlotMask] = LinkTo(position - found.chain);
        head = position;
        return found;
    }

    // Inserts the positions [from, to), the bytes a match covers, as Insert
    // would. Nothing is searched between them, so the loads of the heads
    // overlap without asking for them ahead; only the position after the run
    // is asked for, for the search that follows. Each position is hashed
    // once, not once more for the prefetch.
    void InsertRun(std::uint32_t from, std::uint32_t to) {
        assert(from >= to || to - 1 + kMinMatchBytes <= endIndex_);
        const std::uint8_t* const window = window_.data();
        for (std::uint32_t index = from; index < to; ++index) {
            const std::uint32_t position = positionBase_ + index;
            heads3_[Hash3(window + index)] = position;
            std::uint32_t& head = heads4_[Hash4(window + index)];
            links_[position & kSlotMask] = LinkTo(position - head);
            head = position;
        }
        __builtin_prefetch(&heads3_[Hash3(window + to)], 1);
        __builtin_prefetch(&heads4_[Hash4(window + to)], 1);
    }

    // The longest match for `index` from `start` (from Insert) that is
    // longer than `beatBytes` and at most `maxBytes` long, examining at most
    // `chainLimit` candidates of the chain and stopping early at `niceBytes`.
    // Among equal lengths the nearest wins.
    Match Find(std::uint32_t index, Candidates start, std::uint32_t beatBytes,
               std::uint32_t maxBytes, std::uint32_t chainLimit, std::uint32_t niceBytes) const {
        Match best;
        const std::uint32_t position = positionBase_ + index;
        // Positions are at least kFirstPosition and links at most kNoLink, so
        // neither a never-set head (0) nor a step back wraps below `lowest`.
        const std::uint32_t lowest = position - kWindowBytes;
        if (maxBytes <= beatBytes || chainLimit == 0) return best;
        const std::uint8_t* const scan = window_.data() + index;
        const std::uint8_t* const window = window_.data();
        const std::uint32_t base = positionBase_;
        std::uint32_t bestBytes = beatBytes;
        const std::uint32_t scanStart = Load32(scan);
        if (bestBytes < kMinMatchBytes && position - start.nearestThree <= kShortMatchReach) {
            const std::uint8_t* const match = window + (start.nearestThree - base);
            if (((Load32(match) ^ scanStart) & kFirstThreeBytes) == 0) {
                bestBytes = 3 + CommonBytes(scan + 3, match + 3, maxBytes - 3);
                best = {bestBytes, position - start.nearestThree};
                if (bestBytes >= niceBytes || bestBytes >= maxBytes) return best;
            }
        }
        std::uint32_t candidate = start.chain;
        if (candidate < lowest || maxBytes < 4) return best;
        // A candidate can beat the best so far only if it agrees up to the
        // byte after it: the first test compares the four bytes that end
        // there (three when there is no match yet), and the first two.
        // The window seen from the end test's offset, so that a step costs
        // one index and two loads from it.
        const std::uint8_t* windowAtEnd = window;
        std::uint32_t endMask = kFirstThreeBytes;
        std::uint32_t scanEnd = 0;
        const auto aimAtBest = [&] {
            const std::uint32_t endOffset = bestBytes >= 3 ? bestBytes - 3 : 0;
            windowAtEnd = window + endOffset;
            endMask = bestBytes >= 3 ? ~std::uint32_t{0} : kFirstThreeBytes;
            scanEnd = Load32(scan + endOffset) & endMask;
        };
        aimAtBest();
        std::uint32_t remaining = chainLimit;

        // True when the walk is over after this candidate.
        const auto examine = [&](std::uint32_t at) {
            const std::uint32_t atIndex = at - base;
            const std::uint8_t* const match = window + atIndex;
            if ((Load32(windowAtEnd + atIndex) & endMask) == scanEnd &&
                Load32(match) == scanStart) {
                const std::uint32_t lengthBytes =
                    4 + CommonBytes(scan + 4, match + 4, maxBytes - 4);
                if (lengthBytes > bestBytes) {
                    bestBytes = lengthBytes;
                    best = {lengthBytes, position - at};
                    if (lengthBytes >= niceBytes || lengthBytes >= maxBytes) return true;
                    aimAtBest();
                }
            }
            return --remaining == 0;
        };
        for (;;) {
            const std::uint32_t link = links_[candidate & kSlotMask];
            if (examine(candidate)) break;
            candidate -= link;
            if (candidate < lowest) break;
        }
        return best;
    }

    // Find with a chain limit of one, the search on data without repeats
    // (DeflateSettings::quietChainLimit), with the same result. There
    // whether a head is still in the window is a coin toss, and branching on
    // it was a third of the mispredicted branches on such data: an old head
    // is swapped for the scan position (a safe load) by a mask, and one
    // branch per head asks whether anything at all differs, which there is
    // nearly always so. Find keeps its branches: where matches are found the
    // heads are mostly in the window, and the tests it skips cost more.
    Match FindQuiet(std::uint32_t index, Candidates start, std::uint32_t beatBytes,
                    std::uint32_t maxBytes, std::uint32_t niceBytes) const {
        Match best;
        if (maxBytes <= beatBytes) return best;
        const std::uint32_t position = positionBase_ + index;
        const std::uint32_t lowest = position - kWindowBytes;
        const std::uint8_t* const scan = window_.data() + index;
        const std::uint8_t* const window = window_.data();
        const std::uint32_t base = positionBase_;
        std::uint32_t bestBytes = beatBytes;
        const std::uint32_t scanStart = Load32(scan);

        const std::uint32_t threeOld = position - start.nearestThree > kShortMatchReach ? 1U : 0U;
        const std::uint8_t* const three =
            window + (Select(threeOld == 0, start.nearestThree, position) - base);
        const std::uint32_t threeDiffers = ((Load32(three) ^ scanStart) & kFirstThreeBytes) |
                                           threeOld | (bestBytes >= kMinMatchBytes ? 1U : 0U);
        if (threeDiffers == 0) {
            bestBytes = 3 + CommonBytes(scan + 3, three + 3, maxBytes - 3);
            best = {bestBytes, position - start.nearestThree};
            if (bestBytes >= niceBytes || bestBytes >= maxBytes) return best;
        }
        if (maxBytes < 4) return best;

        const std::uint32_t chainOld = start.chain < lowest ? 1U : 0U;
        const std::uint32_t endOffset = bestBytes >= 3 ? bestBytes - 3 : 0;
        const std::uint32_t endMask = bestBytes >= 3 ? ~std::uint32_t{0} : kFirstThreeBytes;
        const std::uint32_t scanEnd = Load32(scan + endOffset) & endMask;
        const std::uint8_t* const first =
            window + (Select(chainOld == 0, start.chain, position) - base);
        const std::uint32_t firstDiffers = ((Load32(first + endOffset) & endMask) ^ scanEnd) |
                                           (Load32(first) ^ scanStart) | chainOld;
        if (firstDiffers != 0) return best;
        const std::uint32_t lengthBytes = 4 + CommonBytes(scan + 4, first + 4, maxBytes - 4);
        if (lengthBytes > bestBytes) best = {lengthBytes, position - start.chain};
        return best;
    }

  private:
    // `whenTrue` or `whenFalse` by a mask rather than a jump.
    static std::uint32_t Select(bool condition, std::uint32_t whenTrue, std::uint32_t whenFalse) {
        const std::uint32_t mask = std::uint32_t{0} - static_cast<std::uint32_t>(condition);
        return (whenTrue & mask) | (whenFalse & ~mask);
    }

    // The link of a position whose previous one lies `distanceBytes` back.
    // Any link beyond the window ends a walk, so a far one is cut to the
    // largest rather than tested: whether the previous head is still in
    // reach is a coin toss on text, and a branch on it is mispredicted.
    static std::uint16_t LinkTo(std::uint32_t distanceBytes) {
        return static_cast<std::uint16_t>(std::min(distanceBytes, kNoLink));
    }

    static std::uint32_t* AllocateHeads();

    // Once positions come near 2^32: moves them back, keeping distances.
    void RebaseIfNeeded();

    // Length of the common prefix of `a` and `b`, at most `maxBytes`. Reads up
    // to 7 bytes past the limit, which the buffer's padding allows.
    static std::uint32_t CommonBytes(const std::uint8_t* a, const std::uint8_t* b,
                                     std::uint32_t maxBytes) {
        std::uint32_t length = 0;
        while (length < maxBytes) {
            std::uint64_t wordA;
            std::uint64_t wordB;
            std::memcpy(&wordA, a + length, sizeof wordA);
            std::memcpy(&wordB, b + length, sizeof wordB);
            const std::uint64_t difference = wordA ^ wordB;
            if (difference != 0) {
                const std::uint32_t equal =
                    length + static_cast<std::uint32_t>(FirstDifferentByte(difference));
                return equal < maxBytes ? equal : maxBytes;
            }
            length += 8;
        }
        return maxBytes;
    }

    static int FirstDifferentByte(std::uint64_t difference) {
        if constexpr (std::endian::native == std::endian::little) {
            return std::countr_zero(difference) >> 3;
        } else {
            return std::countl_zero(difference) >> 3;
        }
    }

    // How far back the three-byte table's position is tried. Beyond it the
    // test was a load from far back in the window for a match that the
    // encoder drops when it is three bytes long and that the chain holds
    // when it is longer (unless the walk ends first, which is rare).
    static constexpr std::uint32_t kShortMatchReach = kTooFarForShortMatch;
    static constexpr std::uint32_t kFirstPosition = 65536;
    static constexpr std::uint32_t kNoLink = 0xFFFF;
    static constexpr std::uint32_t kSlotMask = kWindowBytes - 1;
    // The first three bytes of a 32-bit load, in the machine's byte order.
    static constexpr std::uint32_t kFirstThreeBytes =
        std::endian::native == std::endian::little ? 0x00FFFFFFU : 0xFFFFFF00U;
    static_assert(kNoLink > kWindowBytes && kFirstPosition > kNoLink);
    static constexpr std::uint32_t kRebaseAbove = 0xF0000000U;

    std::uint32_t endIndex_ = 0;
    std::uint64_t windowOffset_ = 0;
    std::uint32_t positionBase_ = kFirstPosition;  // chain position of Window()[0]
    // Both tables of heads in one block from calloc, whose fresh pages the
    // system hands out already zero: a short stream touches only the pages
    // its hashes fall on, where clearing the 384 KiB was most of the page
    // faults of a process that deflates one small file.
    struct FreeHeads {
        void operator()(std::uint32_t* heads) const { std::free(heads); }
    };
    static constexpr std::size_t kHeads3 = std::size_t{1} << kHash3Bits;
    static constexpr std::size_t kHeads4 = std::size_t{1} << kHash4Bits;
    std::unique_ptr<std::uint32_t[], FreeHeads> heads_{AllocateHeads()};
    std::uint32_t* const heads3_ = heads_.get();
    std::uint32_t* const heads4_ = heads_.get() + kHeads3;
    // Per position (modulo the window): the distances back to the previous
    // and to the second previous position of its chain, 16 bits each. Only
    // the links of positions in the window are read, and Insert wrote those.
    std::array<std::uint16_t, kWindowBytes> links_;
    // Padding of 16 bytes for the eight-byte loads at the end of a match;
    // Fill clears the bytes after the end, so that no load sees stale bytes
    // and none is left uninitialised.
    std::array<std::uint8_t, kCapacityBytes + 16> window_;
};

}  // namespace teishutsu::deflate
