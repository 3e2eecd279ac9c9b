// The sliding window and the hash chains that find earlier copies of the
// bytes at the current position.
//
// How it works. The source is read into a buffer that holds the last 32 KiB
// (the farthest a Deflate match may reach back) and a lookahead; when the
// current position has moved 32 KiB past the window, the oldest 32 KiB are
// dropped and the rest moves to the front. Every position is hashed on its
// next three bytes (h = ((h << 5) XOR byte) AND 0x3FFF, rolled over the three
// bytes, so the first byte keeps only its low four bits) and becomes the head
// of that hash's chain. A search walks one chain from the newest position
// backwards, at most a given number of candidates and never beyond 32 KiB,
// and keeps the longest match, the nearest among equals.
//
// The walk is bound by memory latency: each step waits for the link that
// names the next candidate. So each position keeps two links, to the
// previous and to the second previous position of its chain (Insert reads
// the previous one's first link to make the second), and one load yields two
// candidates. Most candidates then fail without a byte-by-byte comparison: a
// candidate must first agree on the four bytes that end one past the best
// match so far, the only place a longer match can differ from the one in
// hand, and on its first two bytes. Matching bytes are compared eight at a
// time.
//
// Positions in the chains are 32-bit stream positions offset by 64 KiB, so a
// never-set head (0) lies out of reach without a special case and no table
// needs rewriting when the window moves; the links are 16-bit distances, any
// value beyond 32 KiB meaning none. Only once the positions come near 2^32
// are the heads rebased, once per 4 GiB.
#pragma once

#include <array>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "package/byte_stream.h"
#include "package/deflate_tables.h"

namespace teishutsu::deflate {

struct Match {
    std::uint32_t lengthBytes = 0;  // 0: no match
    std::uint32_t distanceBytes = 0;
};

class MatchFinder {
  public:
    static constexpr std::uint32_t kWindowBytes = deflate::kWindowBytes;
    // What a search may need ahead of its position: the longest match and the
    // two bytes after its last position that hashing that position reads.
    static constexpr std::uint32_t kMinLookaheadBytes = kMaxMatchBytes + kMinMatchBytes + 1;
    static constexpr std::uint32_t kSlideBytes = 32768;
    static constexpr std::uint32_t kCapacityBytes = kWindowBytes + kSlideBytes + kMinLookaheadBytes;
    static constexpr int kHashBits = 14;
    static constexpr std::uint32_t kHashMask = (1U << kHashBits) - 1;

    MatchFinder() = default;
    MatchFinder(const MatchFinder&) = delete;
    MatchFinder& operator=(const MatchFinder&) = delete;

    const std::uint8_t* Window() const { return window_.data(); }
    // Bytes held, from Window()[0]; positions below are indices into Window().
    std::uint32_t EndIndex() const { return endIndex_; }
    // Stream offset of Window()[0].
    std::uint64_t WindowOffset() const { return windowOffset_; }

    // Reads from `source` until the buffer is full or the source ends;
    // returns the number of bytes added at the old EndIndex().
    std::size_t Fill(ByteSource& source);

    // True when `index` has moved far enough for the front of the buffer to go.
    static bool ShouldSlide(std::uint32_t index) { return index >= kWindowBytes + kSlideBytes; }
    // Drops the oldest kSlideBytes: every index goes down by that much.
    void Slide();

    static std::uint32_t Hash(const std::uint8_t* bytes) {
        return ((std::uint32_t{bytes[0]} << 10) ^ (std::uint32_t{bytes[1]} << 5) ^ bytes[2]) &
               kHashMask;
    }

    // Makes `index` the head of its chain (its three bytes must be held) and
    // returns the chain as it was, for Find.
    std::uint32_t Insert(std::uint32_t index) {
        assert(index + kMinMatchBytes <= endIndex_);
        const std::uint32_t position = positionBase_ + index;
        std::uint32_t& head = heads_[Hash(window_.data() + index)];
        const std::uint32_t previous = head;
        const std::uint32_t nearBytes = position - previous;
        std::uint32_t link = kNoLink | kNoLink << 16;
        if (nearBytes <= kWindowBytes) {
            const std::uint32_t farBytes = nearBytes + (links_[previous & kSlotMask] & 0xFFFF);
            link = nearBytes | (farBytes <= kWindowBytes ? farBytes : kNoLink) << 16;
        }
        links_[position & kSlotMask] = link;
        head = position;
        return previous;
    }

    // The longest match for `index` along `chain` (from Insert) that is
    // longer than `beatBytes` and at most `maxBytes` long, examining at most
    // `chainLimit` candidates and stopping early at `niceBytes`. Among equal
    // lengths the nearest wins.
    Match Find(std::uint32_t index, std::uint32_t chain, std::uint32_t beatBytes,
               std::uint32_t maxBytes, std::uint32_t chainLimit, std::uint32_t niceBytes) const {
        Match best;
        const std::uint32_t position = positionBase_ + index;
        // Positions are at least kFirstPosition and links at most kNoLink, so
        // neither a never-set head (0) nor a step back wraps below `lowest`.
        const std::uint32_t lowest = position - kWindowBytes;
        std::uint32_t candidate = chain;
        if (maxBytes <= beatBytes || chainLimit == 0 || candidate < lowest) return best;
        const std::uint8_t* const scan = window_.data() + index;
        const std::uint8_t* const window = window_.data();
        const std::uint32_t base = positionBase_;
        std::uint32_t bestBytes = beatBytes;
        const std::uint16_t scanStart = Load16(scan);
        // A candidate can beat the best so far only if it agrees up to the
        // byte after it: the first test compares the four bytes that end
        // there (three when there is no match yet), and the first two.
        std::uint32_t endOffset = 0;
        std::uint32_t endMask = kFirstThreeBytes;
        std::uint32_t scanEnd = 0;
        const auto aimAtBest = [&] {
            endOffset = bestBytes >= 3 ? bestBytes - 3 : 0;
            endMask = bestBytes >= 3 ? ~std::uint32_t{0} : kFirstThreeBytes;
            scanEnd = Load32(scan + endOffset) & endMask;
        };
        aimAtBest();
        std::uint32_t remaining = chainLimit;

        // True when the walk is over after this candidate.
        const auto examine = [&](std::uint32_t at) {
            const std::uint8_t* const match = window + (at - base);
            if ((Load32(match + endOffset) & endMask) == scanEnd && Load16(match) == scanStart) {
                const std::uint32_t lengthBytes =
                    2 + CommonBytes(scan + 2, match + 2, maxBytes - 2);
                if (lengthBytes > bestBytes) {
                    bestBytes = lengthBytes;
                    best = {lengthBytes, position - at};
                    if (lengthBytes >= niceBytes || lengthBytes >= maxBytes) return true;
                    aimAtBest();
                }
            }
            return --remaining == 0;
        };
        // Two candidates per link load: the walk waits on one load per pair.
        for (;;) {
            const std::uint32_t link = links_[candidate & kSlotMask];
            if (examine(candidate)) break;
            const std::uint32_t next = candidate - (link & 0xFFFF);
            if (next < lowest || examine(next)) break;
            const std::uint32_t afterNext = candidate - (link >> 16);
            if (afterNext < lowest) break;
            candidate = afterNext;
        }
        return best;
    }

  private:
    static std::uint32_t Load32(const std::uint8_t* bytes) {
        std::uint32_t value;
        std::memcpy(&value, bytes, sizeof value);
        return value;
    }

    static std::uint16_t Load16(const std::uint8_t* bytes) {
        std::uint16_t value;
        std::memcpy(&value, bytes, sizeof value);
        return value;
    }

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
    std::array<std::uint32_t, 1U << kHashBits> heads_{};
    // Per position (modulo the window): the distances back to the previous
    // and to the second previous position of its chain, 16 bits each. Only
    // the links of positions in the window are read, and Insert wrote those.
    std::array<std::uint32_t, kWindowBytes> links_;
    // Padding of 16 bytes for the eight-byte loads at the end of a match;
    // Fill clears the bytes after the end, so that no load sees stale bytes
    // and none is left uninitialised.
    std::array<std::uint8_t, kCapacityBytes + 16> window_;
};

}  // namespace teishutsu::deflate
