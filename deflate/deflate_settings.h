// The Deflate encoder's parameters, all of them, in one place: first the
// ones a level sets (DeflateSettings; the archive writer uses the normal
// level, `kNormalDeflate`; other values exist for tests and for experiments
// with the trade-off between time and size), then the ones fixed for every
// level. Each says what raising it buys and what it costs; how much, on which
// data, is for the benchmarks to tell (bench/deflate_compare.cpp,
// bench/piece_cost.cpp), since the figures move with every tuning. Every one
// of them changes the bytes of the stream, never its validity.
#pragma once

#include <cstddef>
#include <cstdint>

namespace teishutsu {

// Option bits: which block kinds the cost choice may pick, and the parser.
inline constexpr std::uint32_t kDeflateAllowStored = 0x01;
inline constexpr std::uint32_t kDeflateAllowFixed = 0x02;
inline constexpr std::uint32_t kDeflateAllowDynamic = 0x04;
inline constexpr std::uint32_t kDeflateLazyMatching = 0x08;

struct DeflateSettings {
    // Block kinds allowed and lazy matching (the bits above). At least one
    // coded kind must be allowed: the encoder keeps a block's bytes only for
    // as long as storing it could beat coding it, so it cannot store them
    // all. Without the lazy bit every match is taken as soon as it is found:
    // faster, and larger.
    std::uint32_t optionBits =
        kDeflateAllowStored | kDeflateAllowFixed | kDeflateAllowDynamic | kDeflateLazyMatching;

    // Once the pending match is this long, the next search walks only a
    // quarter of `chainLimit`: a good match is rarely beaten by much, and the
    // walk is where the time goes. Raising it searches fully more often:
    // slightly smaller, slower.
    int goodMatchLength = 16;

    // Most hash-chain candidates examined per search. Raising it finds
    // longer matches further back: smaller output, for search time that
    // grows with it, while the gain in size shrinks with each doubling.
    int chainLimit = 32;

    // A pending match at least this long is emitted without looking for a
    // better one at the next byte. Raising it looks more often: slightly
    // smaller, slower.
    int lazyLimit = 24;

    // A search stops as soon as it finds a match this long (3 to 258). The
    // longest match is 258, so 258 never cuts a search short; lower values
    // save time on very repetitive data at a small cost in size.
    int niceMatchLength = 258;

    // After this many searches in a row have found nothing, each search
    // examines at most `quietChainLimit` candidates, until one finds a match
    // again. Data without repeats (compressed files, random bytes) then costs
    // much less time, for a few bytes of size on such data and next to
    // nothing on text. Raising it waits longer before the rule starts. 0
    // turns the rule off.
    int quietAfterSearches = 64;
    int quietChainLimit = 1;

    // Behind a block that came out stored, while the rule above is in force,
    // only every `storedSearchInterval`-th position is searched; the others
    // are hashed and become literals. Matches in a block that is stored
    // anyway save nothing, and the first search that finds one ends the rule,
    // so data that turns compressible again loses a few bytes of one match.
    // Raising it saves more of the time spent on stored data. 1 (or less)
    // searches every position.
    int storedSearchInterval = 16;

    // The normal level doubles good, chain and lazy for text-like data (no
    // zero byte among the literals of the first kilobyte of a block). Other
    // values of those three make a custom level without that adjustment.
    bool IsNormalLevel() const {
        return goodMatchLength == 16 && chainLimit == 32 && lazyLimit == 24;
    }
};

// The archive writer's level: every block kind, lazy matching, limits 16/32/24.
inline constexpr DeflateSettings kNormalDeflate{};

namespace deflate {

// The most tokens (literals and matches) a block holds. Larger blocks spend
// less on code tables and adapt their codes less often; the encoder's fixed
// memory holds one block of tokens, and the largest stored block it may
// choose grows with it (deflate_encoder.cpp's copy of the open block).
inline constexpr std::size_t kMaxBlockTokens = 32768;

// Every this many tokens a block that has more literals than matches, yet
// already compresses to under half its size, is closed early: the data is
// likely changing and new codes pay off. Checking more often follows a
// change sooner, for more blocks, each with its own code table.
inline constexpr std::size_t kBlockCheckTokens = 8192;

// The bytes of a block's start that decide whether the data is text-like
// (no zero byte among its literals), and so whether the normal level doubles
// its limits. More bytes decide later and more surely.
inline constexpr std::uint64_t kTextCheckBytes = 1024;

// A match of the shortest length (3 bytes) reaching back further than this
// is not used: its distance code costs about as much as the three literals.
inline constexpr std::uint32_t kTooFarForShortMatch = 4096;

// A search behind a pending match shorter than goodMatchLength walks at
// most the chain limit divided by this (behind a good one, a quarter of it).
// It looks only for a longer match than the one in hand, which the first
// candidates mostly give if anything does. Lowering it to 1 walks the whole
// chain there: a little smaller, noticeably slower.
inline constexpr std::uint32_t kLazyWalkDivisor = 2;

// The chain limits count candidates as a chain on three bytes has them,
// where many agree on three bytes only. Every candidate of our chain agrees
// on four, so fewer of them reach as far back: the walks of the normal
// level stop at this many sixteenths of its limit (and the half and the
// quarter behind a pending match shrink alike), the doubled ones of
// text-like data at the first figure, the others at the second. Text's
// doubled walks are long enough to be cut harder for the same loss of size.
// Raising either towards 16 walks the whole chain: a little smaller,
// noticeably slower.
inline constexpr std::uint32_t kTextWalkSixteenths = 8;
inline constexpr std::uint32_t kPlainWalkSixteenths = 12;

}  // namespace deflate

// The size of a piece when one long source is deflated by several threads
// (parallel_deflate.h). Each cut ends a block early and costs an empty
// stored block of 5 bytes and the matches that would have crossed it;
// smaller pieces spread a source over more threads and cost more such
// cuts, larger ones need more memory per thread.
inline constexpr std::size_t kDeflatePieceBytes = std::size_t{512} * 1024;

// Sources above this size are cut into pieces; below it, one stream. Lower
// values give threads to smaller sources, for more cuts.
inline constexpr std::uint64_t kPiecewiseDeflateAboveBytes = 4 * kDeflatePieceBytes;

}  // namespace teishutsu
