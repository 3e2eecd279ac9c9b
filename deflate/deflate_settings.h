// The tunables of the Deflate encoder in one place. The archive writer uses
// the normal level (`kNormalDeflate`); other values exist for tests and for
// experiments with the trade-off between time and size.
#pragma once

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
    // all. Without the lazy bit every match is taken as soon as it is found.
    std::uint32_t optionBits =
        kDeflateAllowStored | kDeflateAllowFixed | kDeflateAllowDynamic | kDeflateLazyMatching;

    // Once the pending match is this long, the next search walks only a
    // quarter of `chainLimit`: a good match is rarely beaten by much, and the
    // walk is where the time goes.
    int goodMatchLength = 16;

    // Most hash-chain candidates examined per search. Doubling it costs up
    // to twice the search time for about one percent in size on text.
    int chainLimit = 32;

    // A pending match at least this long is emitted without looking for a
    // better one at the next byte.
    int lazyLimit = 24;

    // A search stops as soon as it finds a match this long (3 to 258). The
    // longest match is 258, so 258 never cuts a search short; lower values
    // save time on very repetitive data at a small cost in size.
    int niceMatchLength = 258;

    // After this many searches in a row have found nothing, each search
    // examines at most `quietChainLimit` candidates, until one finds a match
    // again. Data without repeats (compressed files, random bytes) then costs
    // about a third less time, for a few hundredths of a percent of size on
    // such data and nothing measurable on text. 0 turns the rule off.
    int quietAfterSearches = 64;
    int quietChainLimit = 1;

    // Behind a block that came out stored, while the rule above is in force,
    // only every `storedSearchInterval`-th position is searched; the others
    // are hashed and become literals. Matches in a block that is stored
    // anyway save nothing, and the first search that finds one ends the rule,
    // so data that turns compressible again loses a few bytes of one match.
    // Compressed files and random bytes then cost about a third less time.
    // 1 (or less) searches every position.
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

}  // namespace teishutsu
