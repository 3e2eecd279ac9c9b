// Length-limited Huffman codes by package-merge (Larmore and Hirschberg,
// "A fast algorithm for optimal length-restricted prefix codes", 1990).
//
// Sort the n used symbols by count. Level `maxBits` is the list of the
// symbols alone. Each shallower level merges the symbols again with the
// "packages" of the level below: its items paired off in order, each pair
// weighing the sum of the two. Taking the 2n - 2 lightest items of level 1
// and expanding packages into the two items they came from, down level by
// level, a symbol's code length is the number of levels at which it is taken.
// This is an optimal code with no length above `maxBits`; the proof is the
// paper's (the choice is a minimum-weight solution of the coin collector's
// problem equivalent to the Kraft sum being exactly 1).
//
// Work and memory are n x maxBits items: at most 288 x 15 here, a few
// microseconds per block, next to the thousands of tokens a block holds.
#include "package/deflate_huffman.h"

#include <algorithm>
#include <array>
#include <cassert>

namespace teishutsu::deflate {
namespace {

constexpr int kMaxItems = 2 * kMaxHuffmanSymbols;
constexpr int kMaxLevels = 16;

}  // namespace

void BuildCodeLengths(const std::uint32_t* counts, int symbolCount, int maxBits,
                      std::uint8_t* lengthsBits) {
    assert(symbolCount >= 2 && symbolCount <= kMaxHuffmanSymbols);
    assert(maxBits >= 1 && maxBits < kMaxLevels && (1 << maxBits) >= symbolCount);
    std::fill(lengthsBits, lengthsBits + symbolCount, std::uint8_t{0});

    std::array<std::uint16_t, kMaxHuffmanSymbols> order{};
    int usedCount = 0;
    for (int symbol = 0; symbol < symbolCount; ++symbol) {
        if (counts[symbol] != 0)
            order[static_cast<std::size_t>(usedCount++)] = static_cast<std::uint16_t>(symbol);
    }
    if (usedCount < 2) {
        const int first = usedCount == 1 ? order[0] : 0;
        lengthsBits[first] = 1;
        lengthsBits[first == 0 ? 1 : 0] = 1;
        return;
    }
    // Ties broken by symbol, so that the code depends on the counts alone.
    std::sort(order.begin(), order.begin() + usedCount, [counts](std::uint16_t a, std::uint16_t b) {
        return counts[a] != counts[b] ? counts[a] < counts[b] : a < b;
    });

    std::array<std::uint32_t, kMaxHuffmanSymbols> leafWeights{};
    for (int index = 0; index < usedCount; ++index) {
        leafWeights[static_cast<std::size_t>(index)] =
            counts[order[static_cast<std::size_t>(index)]];
    }

    // A level holds the n symbols and at most n - 1 packages.
    std::array<std::array<bool, kMaxItems>, kMaxLevels> isPackage{};
    std::array<std::uint32_t, kMaxItems> level{};
    std::array<std::uint32_t, kMaxItems> shallower{};
    int levelSize = usedCount;
    std::copy(leafWeights.begin(), leafWeights.begin() + usedCount, level.begin());

    for (int depth = maxBits - 1; depth >= 1; --depth) {
        const int packageCount = levelSize / 2;
        int leaf = 0;
        int package = 0;
        int size = 0;
        auto& packageFlags = isPackage[static_cast<std::size_t>(depth)];
        while (leaf < usedCount || package < packageCount) {
            const std::uint32_t packageWeight =
                package < packageCount ? level[static_cast<std::size_t>(2 * package)] +
                                             level[static_cast<std::size_t>(2 * package + 1)]
                                       : 0;
            const bool takeLeaf =
                leaf < usedCount && (package == packageCount ||
                                     leafWeights[static_cast<std::size_t>(leaf)] <= packageWeight);
            if (takeLeaf) {
                shallower[static_cast<std::size_t>(size)] =
                    leafWeights[static_cast<std::size_t>(leaf++)];
                packageFlags[static_cast<std::size_t>(size)] = false;
            } else {
                shallower[static_cast<std::size_t>(size)] = packageWeight;
                packageFlags[static_cast<std::size_t>(size)] = true;
                ++package;
            }
            ++size;
        }
        std::swap(level, shallower);
        levelSize = size;
    }

    // Expand from level 1 downwards: the leaves among the items taken at a
    // level are the lightest ones, each one bit longer for being taken.
    int taken = 2 * usedCount - 2;
    for (int depth = 1; depth <= maxBits && taken > 0; ++depth) {
        int packages = 0;
        if (depth < maxBits) {
            const auto& packageFlags = isPackage[static_cast<std::size_t>(depth)];
            for (int item = 0; item < taken; ++item)
                packages += packageFlags[static_cast<std::size_t>(item)] ? 1 : 0;
        }
        const int leaves = taken - packages;
        assert(leaves >= 0 && leaves <= usedCount);
        for (int index = 0; index < leaves; ++index)
            ++lengthsBits[order[static_cast<std::size_t>(index)]];
        taken = 2 * packages;
    }
}

void BuildCanonicalCodes(const std::uint8_t* lengthsBits, int symbolCount, std::uint16_t* codes) {
    std::array<std::uint16_t, kMaxLevels + 1> lengthCount{};
    for (int symbol = 0; symbol < symbolCount; ++symbol) ++lengthCount[lengthsBits[symbol]];
    lengthCount[0] = 0;
    std::array<std::uint16_t, kMaxLevels + 1> nextCode{};
    std::uint32_t code = 0;
    for (std::size_t bits = 1; bits <= kMaxLevels; ++bits) {
        code = (code + lengthCount[bits - 1]) << 1;
        nextCode[bits] = static_cast<std::uint16_t>(code);
    }
    for (int symbol = 0; symbol < symbolCount; ++symbol) {
        const int bits = lengthsBits[symbol];
        if (bits == 0) {
            codes[symbol] = 0;
            continue;
        }
        std::uint32_t value = nextCode[static_cast<std::size_t>(bits)]++;
        std::uint32_t reversed = 0;
        for (int bit = 0; bit < bits; ++bit) {
            reversed = reversed << 1 | (value & 1);
            value >>= 1;
        }
        codes[symbol] = static_cast<std::uint16_t>(reversed);
    }
}

}  // namespace teishutsu::deflate
