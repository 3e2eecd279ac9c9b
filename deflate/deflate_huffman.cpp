// Code lengths in two steps. First a plain Huffman code, computed in place
// from the sorted counts (Moffat and Katajainen, "In-place calculation of
// minimum-redundancy codes", 1995): one pass pairs the two lightest items and
// leaves parent indices behind, two more turn them into depths. When no
// length exceeds the limit, that code is optimal under the limit too. That is
// the usual case: a code deeper than d bits needs counts that grow at least
// like the Fibonacci numbers, and a total of at least F(d + 2), so 15 bits
// bind only on odd literal/length statistics; the 7-bit limit of the
// code-length code binds more often.
//
// Otherwise package-merge (Larmore and Hirschberg, "A fast algorithm for
// optimal length-restricted prefix codes", 1990). Level `maxBits` is the list
// of the symbols alone, lightest first. Each shallower level merges the
// symbols again with the "packages" of the level below: its items paired off
// in order, each pair weighing the sum of the two. Taking the 2n - 2 lightest
// items of level 1 and expanding packages into the two items they came from,
// down level by level, a symbol's code length is the number of levels at
// which it is taken. The result is optimal with no length above `maxBits`
// (the paper's proof: it is a minimum-weight solution of the coin
// collector's problem that a Kraft sum of exactly 1 amounts to).
//
// Both steps take the symbols sorted by count and then by symbol, so the
// code depends on the counts alone. Work: a sort of at most 288 keys (a
// radix pass per byte of the largest count), O(n) for Huffman, O(n x maxBits)
// for package-merge.
#include "deflate/deflate_huffman.h"

#include <algorithm>
#include <array>
#include <cassert>

namespace teishutsu::deflate {
namespace {

constexpr std::array<std::uint8_t, 256> MakeByteReversal() {
    std::array<std::uint8_t, 256> reversed{};
    for (int byte = 0; byte < 256; ++byte) {
        int value = 0;
        for (int bit = 0; bit < 8; ++bit) value |= ((byte >> bit) & 1) << (7 - bit);
        reversed[static_cast<std::size_t>(byte)] = static_cast<std::uint8_t>(value);
    }
    return reversed;
}

constexpr std::array<std::uint8_t, 256> kByteReversal = MakeByteReversal();

// The low `bits` bits of `value` in reverse order.
std::uint32_t ReverseBits(std::uint32_t value, int bits) {
    const std::uint32_t reversed16 = static_cast<std::uint32_t>(kByteReversal[value & 0xFF]) << 8 |
                                     kByteReversal[(value >> 8) & 0xFF];
    return reversed16 >> (16 - bits);
}

constexpr int kMaxItems = 2 * kMaxHuffmanSymbols;

// Sorts keys of the form count << 16 | symbol that arrive in symbol order.
// Each radix pass is stable, so sorting by the count bytes alone leaves
// equal counts in symbol order: the order a full comparison sort gives, in
// a pass or two over the keys, as a small block's counts fit in a byte.
void SortKeysInSymbolOrder(std::uint64_t* keys, int n) {
    if (n <= 16) {
        std::sort(keys, keys + n);
        return;
    }
    std::uint64_t largest = 0;
    for (int index = 0; index < n; ++index) largest = std::max(largest, keys[index]);
    std::array<std::uint64_t, kMaxHuffmanSymbols> spare;
    std::uint64_t* from = keys;
    std::uint64_t* to = spare.data();
    for (int shift = 16; shift < 48 && (largest >> shift) != 0; shift += 8) {
        std::array<int, 257> start{};
        for (int index = 0; index < n; ++index) ++start[((from[index] >> shift) & 0xFFU) + 1];
        for (std::size_t digit = 1; digit < start.size(); ++digit) start[digit] += start[digit - 1];
        for (int index = 0; index < n; ++index) {
            to[start[(from[index] >> shift) & 0xFFU]++] = from[index];
        }
        std::swap(from, to);
    }
    if (from != keys) std::copy(from, from + n, keys);
}
constexpr int kMaxLevels = 16;

// Huffman code lengths for weights sorted in ascending order, in place: on
// return weights[i] is the length of the i-th lightest symbol. n >= 2.
void HuffmanLengths(std::uint32_t* weights, int n) {
    // Pass 1: weights[next] becomes the weight of the next internal node,
    // and a consumed internal node's slot takes the index of its parent.
    weights[0] += weights[1];
    int root = 0;
    int leaf = 2;
    for (int next = 1; next < n - 1; ++next) {
        if (leaf >= n || weights[root] < weights[leaf]) {
            weights[next] = weights[root];
            weights[root++] = static_cast<std::uint32_t>(next);
        } else {
            weights[next] = weights[leaf++];
        }
        if (leaf >= n || (root < next && weights[root] < weights[leaf])) {
            weights[next] += weights[root];
            weights[root++] = static_cast<std::uint32_t>(next);
        } else {
            weights[next] += weights[leaf++];
        }
    }
    // Pass 2: depths of the internal nodes, from the root (n - 2) down.
    weights[n - 2] = 0;
    for (int next = n - 3; next >= 0; --next) weights[next] = weights[weights[next]] + 1;
    // Pass 3: leaf depths, from the shallowest leaves (the heaviest) up.
    int available = 1;
    int used = 0;
    std::uint32_t depth = 0;
    root = n - 2;
    int next = n - 1;
    while (available > 0) {
        while (root >= 0 && weights[root] == depth) {
            ++used;
            --root;
        }
        while (available > used) {
            weights[next--] = depth;
            --available;
        }
        available = 2 * used;
        ++depth;
        used = 0;
    }
}

// Package-merge for weights sorted in ascending order: lengths[i] for the
// i-th lightest symbol. n >= 2 and n <= 2^maxBits.
void PackageMergeLengths(const std::uint32_t* weights, int n, int maxBits, std::uint8_t* lengths) {
    // A level holds the n symbols and at most n - 1 packages. Every item is
    // written before it is read: the expansion reads only items a level
    // holds. Clearing some 14 KiB per call would cost more than the merge
    // on a small block.
    std::array<std::array<bool, kMaxItems>, kMaxLevels> isPackage;
    std::array<std::uint32_t, kMaxItems> level;
    std::array<std::uint32_t, kMaxItems> shallower;
    int levelSize = n;
    std::copy(weights, weights + n, level.begin());

    for (int depth = maxBits - 1; depth >= 1; --depth) {
        const int packageCount = levelSize / 2;
        int leaf = 0;
        int package = 0;
        int size = 0;
        auto& packageFlags = isPackage[static_cast<std::size_t>(depth)];
        while (leaf < n || package < packageCount) {
            const auto first = static_cast<std::size_t>(package) * 2;
            const std::uint32_t packageWeight =
                package < packageCount ? level[first] + level[first + 1] : 0;
            const bool takeLeaf =
                leaf < n && (package == packageCount || weights[leaf] <= packageWeight);
            if (takeLeaf) {
                shallower[static_cast<std::size_t>(size)] = weights[leaf++];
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
    std::fill(lengths, lengths + n, std::uint8_t{0});
    int taken = 2 * n - 2;
    for (int depth = 1; depth <= maxBits && taken > 0; ++depth) {
        int packages = 0;
        if (depth < maxBits) {
            const auto& packageFlags = isPackage[static_cast<std::size_t>(depth)];
            for (int item = 0; item < taken; ++item) {
                packages += packageFlags[static_cast<std::size_t>(item)] ? 1 : 0;
            }
        }
        const int leaves = taken - packages;
        assert(leaves >= 0 && leaves <= n);
        for (int index = 0; index < leaves; ++index) ++lengths[index];
        taken = 2 * packages;
    }
}

}  // namespace

void BuildCodeLengths(const std::uint32_t* counts, int symbolCount, int maxBits,
                      std::uint8_t* lengthsBits) {
    assert(symbolCount >= 2 && symbolCount <= kMaxHuffmanSymbols);
    assert(maxBits >= 1 && maxBits < kMaxLevels && (1 << maxBits) >= symbolCount);
    std::fill(lengthsBits, lengthsBits + symbolCount, std::uint8_t{0});

    // Count and symbol in one key: one integer sort orders by both.
    std::array<std::uint64_t, kMaxHuffmanSymbols> keys;
    // Every symbol's key is written and the used ones kept by the count of
    // them: whether a symbol occurs is a coin toss on a small block's
    // alphabet, and a branch on it was mispredicted as often.
    int usedCount = 0;
    for (int symbol = 0; symbol < symbolCount; ++symbol) {
        keys[static_cast<std::size_t>(usedCount)] =
            std::uint64_t{counts[symbol]} << 16 | static_cast<std::uint64_t>(symbol);
        usedCount += counts[symbol] != 0 ? 1 : 0;
    }
    if (usedCount < 2) {
        const int first = usedCount == 1 ? static_cast<int>(keys[0] & 0xFFFF) : 0;
        lengthsBits[first] = 1;
        lengthsBits[first == 0 ? 1 : 0] = 1;
        return;
    }
    SortKeysInSymbolOrder(keys.data(), usedCount);

    std::array<std::uint32_t, kMaxHuffmanSymbols> weights;
    for (int index = 0; index < usedCount; ++index) {
        weights[static_cast<std::size_t>(index)] =
            static_cast<std::uint32_t>(keys[static_cast<std::size_t>(index)] >> 16);
    }
    std::array<std::uint32_t, kMaxHuffmanSymbols> huffman = weights;
    HuffmanLengths(huffman.data(), usedCount);
    std::array<std::uint8_t, kMaxHuffmanSymbols> lengths;
    if (huffman[0] <= static_cast<std::uint32_t>(maxBits)) {
        for (int index = 0; index < usedCount; ++index) {
            lengths[static_cast<std::size_t>(index)] =
                static_cast<std::uint8_t>(huffman[static_cast<std::size_t>(index)]);
        }
    } else {
        PackageMergeLengths(weights.data(), usedCount, maxBits, lengths.data());
    }
    for (int index = 0; index < usedCount; ++index) {
        lengthsBits[keys[static_cast<std::size_t>(index)] & 0xFFFF] =
            lengths[static_cast<std::size_t>(index)];
    }
}

void BuildCanonicalCodes(const std::uint8_t* lengthsBits, int symbolCount, std::uint16_t* codes) {
    // RFC 1951 §3.2.2: the first code of each length follows the codes of
    // all shorter lengths.
    std::array<std::uint16_t, kMaxLevels> lengthCount{};
    for (int symbol = 0; symbol < symbolCount; ++symbol) {
        assert(lengthsBits[symbol] < kMaxLevels);
        ++lengthCount[lengthsBits[symbol]];
    }
    lengthCount[0] = 0;
    std::array<std::uint16_t, kMaxLevels> nextCode{};
    std::uint32_t code = 0;
    for (std::size_t bits = 1; bits < kMaxLevels; ++bits) {
        code = (code + lengthCount[bits - 1]) << 1;
        nextCode[bits] = static_cast<std::uint16_t>(code);
    }
    // Without a branch on unused symbols, for the reason BuildCodeLengths
    // has none: length 0 takes from a counter of its own, and its code is
    // masked to 0.
    for (int symbol = 0; symbol < symbolCount; ++symbol) {
        const int bits = lengthsBits[symbol];
        const std::uint32_t value = nextCode[static_cast<std::size_t>(bits)]++;
        const std::uint32_t used = bits != 0 ? 0xFFFFU : 0U;
        codes[symbol] = static_cast<std::uint16_t>(ReverseBits(value, bits) & used);
    }
}

}  // namespace teishutsu::deflate
