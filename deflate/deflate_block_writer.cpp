// Block output. Bits are collected least significant first in a 64-bit
// buffer and stored eight bytes at a time, of which only the complete bytes
// count: one token (at most 15 + 5 + 15 + 13 = 48 bits) fits between two
// stores, so the hot loop has no per-bit work and one branch per token.
//
// The cost of each kind is computed from the block's symbol counts and the
// code lengths actually built, so the comparison is exact for the coded
// kinds; the stored cost counts 4 bytes of overhead per block.
#include "deflate/deflate_block_writer.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstring>

#include "deflate/deflate_huffman.h"
#include "deflate/deflate_settings.h"

namespace teishutsu::deflate {
namespace {

// The length field of a stored block is 16 bits wide, so WriteStored splits anything longer into
// several blocks.
constexpr std::uint32_t kMaxStoredPieceBytes = 65535;
// Each item of the run-length coded description covers at least one code length, so this many
// entries hold the items even when nothing repeats.
constexpr int kMaxHeaderLengths = kLitLenSymbols + kDistanceSymbols;
// The largest value there is: under the strict comparisons in ChooseBlockKind it can win against
// nothing.
constexpr std::uint64_t kUnavailable = ~std::uint64_t{0};

// Writes all 8 bytes whatever the number of valid bits. Callers advance by the complete bytes
// only, so the next store overwrites the rest, and 8 writable bytes must lie behind `out`.
void StoreLe64(std::uint8_t* out, std::uint64_t value) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(out, &value, sizeof value);
    } else {
        for (int index = 0; index < 8; ++index)
            out[index] = static_cast<std::uint8_t>(value >> (8 * index));
    }
}

// The fixed code covers 288 symbols although blocks use only the first kLitLenSymbols, because
// canonical codes depend on how many symbols have each length. With 24 codes of 7 bits and 152 of
// 8, the first 9-bit code is (48 + 152) x 2 = 400; leaving out the two unused 8-bit symbols would
// make it 396 and shift every 9-bit code.
struct FixedCode {
    std::array<std::uint8_t, 288> litLenBits{};
    std::array<std::uint16_t, 288> litLenCodes{};
    std::array<std::uint8_t, kDistanceSymbols> distanceBits{};
    std::array<std::uint16_t, kDistanceSymbols> distanceCodes{};

    FixedCode() {
        for (int symbol = 0; symbol < 288; ++symbol) {
            litLenBits[static_cast<std::size_t>(symbol)] =
                static_cast<std::uint8_t>(FixedLitLenBits(symbol));
        }
        distanceBits.fill(kFixedDistanceBits);
        BuildCanonicalCodes(litLenBits.data(), 288, litLenCodes.data());
        BuildCanonicalCodes(distanceBits.data(), kDistanceSymbols, distanceCodes.data());
    }
};

// Built on the first call, which the language makes safe between threads, and only read
// afterwards, so all writers share it.
const FixedCode& Fixed() {
    static const FixedCode code;
    return code;
}

// Sum of count x bits over an alphabet.
std::uint64_t SymbolBits(const std::uint32_t* counts, const std::uint8_t* bits, int symbolCount) {
    std::uint64_t total = 0;
    for (int symbol = 0; symbol < symbolCount; ++symbol) {
        total += static_cast<std::uint64_t>(counts[symbol]) * bits[symbol];
    }
    return total;
}

// Extra bits are written as they are, after the symbol's code, so their sum is the same for fixed
// and dynamic codes and is computed once for both.
std::uint64_t ExtraBits(const std::uint32_t* litLenCounts, const std::uint32_t* distanceCounts) {
    std::uint64_t total = 0;
    for (std::size_t index = 0; index < kLengthExtraBits.size(); ++index) {
        total += static_cast<std::uint64_t>(litLenCounts[kFirstLengthSymbol + index]) *
                 kLengthExtraBits[index];
    }
    for (std::size_t index = 0; index < kDistanceExtraBits.size(); ++index) {
        total += static_cast<std::uint64_t>(distanceCounts[index]) * kDistanceExtraBits[index];
    }
    return total;
}

}  // namespace

// The description of a dynamic block's two codes (RFC 1951 §3.2.7): their
// lengths as one sequence, run-length coded with symbols 16 (repeat the
// previous length 3-6 times), 17 (3-10 zeros) and 18 (11-138 zeros), and the
// code-length code that codes that sequence.
struct BlockWriter::DynamicHeader {
    int litLenCount = 0;      // HLIT + 257
    int distanceCount = 0;    // HDIST + 1
    int codeLengthCount = 0;  // HCLEN + 4
    int itemCount = 0;
    // Written before read, up to itemCount: clearing them cost a small
    // block more than building its codes.
    std::array<std::uint8_t, kMaxHeaderLengths> itemSymbols;
    // The repeat count less the smallest one the symbol can express; 0 for items that are plain
    // lengths.
    std::array<std::uint8_t, kMaxHeaderLengths> itemExtras;
    std::array<std::uint32_t, kCodeLengthSymbols> codeLengthCounts{};
    std::array<std::uint8_t, kCodeLengthSymbols> codeLengthBits{};
    std::array<std::uint16_t, kCodeLengthSymbols> codeLengthCodes{};

    void Add(int symbol, int extra) {
        itemSymbols[static_cast<std::size_t>(itemCount)] = static_cast<std::uint8_t>(symbol);
        itemExtras[static_cast<std::size_t>(itemCount)] = static_cast<std::uint8_t>(extra);
        ++itemCount;
        ++codeLengthCounts[static_cast<std::size_t>(symbol)];
    }

    // Fills the whole header from the two sets of lengths: it trims them, run-length codes them
    // through Add, then builds the code-length code from the counts Add gathered. Those counts
    // start at zero and are never reset, so Build runs once per object.
    void Build(const std::uint8_t* litLenBits, const std::uint8_t* distanceBits) {
        // Unused symbols at the end are dropped, but never below 257 entries, the smallest number
        // the 5-bit field can express.
        litLenCount = kLitLenSymbols;
        while (litLenCount > kFirstLengthSymbol && litLenBits[litLenCount - 1] == 0) --litLenCount;
        // One distance length stays even in a block without matches, since the field holds the
        // count less one.
        distanceCount = kDistanceSymbols;
        while (distanceCount > 1 && distanceBits[distanceCount - 1] == 0) --distanceCount;

        std::array<std::uint8_t, kMaxHeaderLengths> lengths;  // the first `total` are written
        std::copy(litLenBits, litLenBits + litLenCount, lengths.begin());
        // The distance lengths follow directly, so a run may begin among the literal and length
        // codes and end among the distance codes.
        std::copy(distanceBits, distanceBits + distanceCount, lengths.begin() + litLenCount);
        const int total = litLenCount + distanceCount;
        for (int index = 0; index < total;) {
            const std::uint8_t bits = lengths[static_cast<std::size_t>(index)];
            int run = 1;
            while (index + run < total &&
                   lengths[static_cast<std::size_t>(index) + static_cast<std::size_t>(run)] == bits)
                ++run;
            index += run;
            if (bits == 0) {
                // 150 zeros become symbol 18 for 138 of them (extra 127) and again for the other
                // 12 (extra 1). Of 140, two are left over and are written singly below.
                while (run >= 11) {
                    const int piece = std::min(run, 138);
                    Add(18, piece - 11);
                    run -= piece;
                }
                if (run >= 3) {
                    Add(17, run - 3);
                    run = 0;
                }
            } else {
                // Symbol 16 repeats the length before it, so the first of a run has to be written
                // out. Nine lengths of 8 become one 8, a repeat of 6 (extra 3) and two more single
                // 8s.
                Add(bits, 0);
                --run;
                while (run >= 3) {
                    const int piece = std::min(run, 6);
                    Add(16, piece - 3);
                    run -= piece;
                }
            }
            for (; run > 0; --run) Add(bits, 0);
        }
        BuildCodeLengths(codeLengthCounts.data(), kCodeLengthSymbols, kMaxCodeLengthBits,
                         codeLengthBits.data());
        BuildCanonicalCodes(codeLengthBits.data(), kCodeLengthSymbols, codeLengthCodes.data());
        codeLengthCount = kCodeLengthSymbols;
        // Trimming follows the order in which the lengths are sent, not the symbol numbers, and
        // stops at 4 because the 4-bit field holds the count less four.
        while (codeLengthCount > 4 &&
               codeLengthBits[kCodeLengthOrder[static_cast<std::size_t>(codeLengthCount - 1)]] ==
                   0) {
            --codeLengthCount;
        }
    }

    // Must match what WriteDynamicHeader puts out, field by field, or the choice of kind rests on
    // a wrong size. The 3 bits that open the block are not counted here, nor in the fixed cost, so
    // the two stay comparable.
    std::uint64_t Bits() const {
        std::uint64_t total = 5 + 5 + 4 + 3 * static_cast<std::uint64_t>(codeLengthCount);
        total += 2 * std::uint64_t{codeLengthCounts[16]} + 3 * std::uint64_t{codeLengthCounts[17]} +
                 7 * std::uint64_t{codeLengthCounts[18]};
        return total +
               SymbolBits(codeLengthCounts.data(), codeLengthBits.data(), kCodeLengthSymbols);
    }
};

BlockKind ChooseBlockKind(const BlockCosts& costs, std::uint32_t optionBits, bool storable) {
    // Stored can be ruled out for a single block, so a coded kind has to remain; with all three
    // unavailable the comparisons below would still return kDynamic.
    assert((optionBits & (kDeflateAllowFixed | kDeflateAllowDynamic)) != 0);
    const std::uint64_t stored =
        storable && (optionBits & kDeflateAllowStored) != 0 ? costs.storedBits : kUnavailable;
    const std::uint64_t fixed =
        (optionBits & kDeflateAllowFixed) != 0 ? costs.fixedBits : kUnavailable;
    const std::uint64_t dynamic =
        (optionBits & kDeflateAllowDynamic) != 0 ? costs.dynamicBits : kUnavailable;
    // Ties go to the dynamic kind: costs of 800, 800 and 800 give kDynamic, while fixed at 799
    // with stored at 799 gives kFixed.
    if (fixed < dynamic) return stored < fixed ? BlockKind::kStored : BlockKind::kFixed;
    return stored < dynamic ? BlockKind::kStored : BlockKind::kDynamic;
}

// The output position points into the object's own buffer, which is why a writer must not be
// copied.
BlockWriter::BlockWriter(ByteSink& sink) : sink_(sink) {
    out_ = buffer_.data();
}

// Moves the complete bytes out and keeps at most 7 bits. With 21 bits pending, 2 bytes count, the
// buffer shifts by 16 and 5 bits stay. The limit of 56 new bits keeps the total at 63, so the
// shift never reaches the full 64, which would be undefined.
inline void BlockWriter::FlushBits() {
    StoreLe64(out_, bitBuffer_);
    const unsigned whole = bitCount_ >> 3;
    out_ += whole;
    bitBuffer_ >>= whole * 8;
    bitCount_ &= 7;
    // Tested after advancing, so each store begins below kBufferBytes and its 8 bytes end within
    // the 16 spare ones.
    if (out_ >= buffer_.data() + kBufferBytes) [[unlikely]]
        Drain();
}

void BlockWriter::AlignToByte() {
    // Only the count is raised, for example from 13 to 16; bits above the count are zero already,
    // so the padding is zero.
    bitCount_ = (bitCount_ + 7) & ~7U;
    FlushBits();
}

// Hands over complete bytes only; bits still in bitBuffer_ stay there. The position is reset after
// the sink has accepted the bytes, and the sum in BytesWritten is the same before and after.
void BlockWriter::Drain() {
    const auto sizeBytes = static_cast<std::size_t>(out_ - buffer_.data());
    if (sizeBytes == 0) return;
    sink_.Write(buffer_.data(), sizeBytes);
    drainedBytes_ += sizeBytes;
    out_ = buffer_.data();
}

void BlockWriter::Finish() {
    AlignToByte();
    Drain();
}

void BlockWriter::EndOnByteBoundary() {
    // With no bytes the loop in WriteStored still runs once: three zero bits, padding, then the
    // bytes 00 00 FF FF.
    WriteStored(BlockBytes{}, false);
}

// Builds the dynamic code first, since its lengths and header are needed to price it, then
// compares the three costs and writes the winner. Tokens and end of block go through the member
// code tables, which must hold the chosen code by then.
BlockKind BlockWriter::WriteBlock(const BlockSymbols& symbols, const BlockBytes& bytes,
                                  std::uint32_t optionBits, bool final) {
    std::array<std::uint32_t, kLitLenSymbols> litLenCounts{};
    std::copy(symbols.litLenCounts, symbols.litLenCounts + kLitLenSymbols, litLenCounts.begin());
    // Counted in a copy, as the caller's counts leave it out; it needs a code in every coded
    // block, even one without tokens.
    litLenCounts[kEndOfBlock] = 1;
    const std::uint32_t* distanceCounts = symbols.distanceCounts;

    // These lengths go straight into the members before the kind is known; the fixed case below
    // overwrites them.
    BuildCodeLengths(litLenCounts.data(), kLitLenSymbols, kMaxCodeBits, litLenBits_.data());
    BuildCodeLengths(distanceCounts, kDistanceSymbols, kMaxCodeBits, distanceBits_.data());
    DynamicHeader header;
    header.Build(litLenBits_.data(), distanceBits_.data());

    const std::uint64_t extraBits = ExtraBits(litLenCounts.data(), distanceCounts);
    const FixedCode& fixed = Fixed();
    BlockCosts costs;
    // 1000 bytes cost (1000 + 4) x 8 = 8032 bits.
    costs.storedBits = (static_cast<std::uint64_t>(bytes.SizeBytes()) + 4) * 8;
    // Both codes' symbol costs in one pass over the counts.
    std::uint64_t fixedSymbolBits = 0;
    std::uint64_t dynamicSymbolBits = 0;
    for (std::size_t symbol = 0; symbol < kLitLenSymbols; ++symbol) {
        const std::uint64_t count = litLenCounts[symbol];
        fixedSymbolBits += count * fixed.litLenBits[symbol];
        dynamicSymbolBits += count * litLenBits_[symbol];
    }
    for (std::size_t symbol = 0; symbol < kDistanceSymbols; ++symbol) {
        const std::uint64_t count = distanceCounts[symbol];
        fixedSymbolBits += count * kFixedDistanceBits;
        dynamicSymbolBits += count * distanceBits_[symbol];
    }
    costs.fixedBits = fixedSymbolBits + extraBits;
    costs.dynamicBits = header.Bits() + dynamicSymbolBits + extraBits;

    const BlockKind kind = ChooseBlockKind(costs, optionBits, bytes.available);
    const std::uint64_t finalBit = final ? 1 : 0;
    switch (kind) {
        case BlockKind::kStored:
            WriteStored(bytes, final);
            return kind;
        case BlockKind::kFixed:
            std::copy(fixed.litLenBits.begin(), fixed.litLenBits.begin() + kLitLenSymbols,
                      litLenBits_.begin());
            std::copy(fixed.litLenCodes.begin(), fixed.litLenCodes.begin() + kLitLenSymbols,
                      litLenCodes_.begin());
            distanceBits_ = fixed.distanceBits;
            distanceCodes_ = fixed.distanceCodes;
            // The lowest bit marks the last block and the two above it the kind, so a final fixed
            // block starts with 3 and a final dynamic one with 5.
            PutBits(finalBit | 1 << 1, 3);
            break;
        case BlockKind::kDynamic:
            // The codes themselves are derived only here, as pricing the block needed just their
            // lengths.
            BuildCanonicalCodes(litLenBits_.data(), kLitLenSymbols, litLenCodes_.data());
            BuildCanonicalCodes(distanceBits_.data(), kDistanceSymbols, distanceCodes_.data());
            PutBits(finalBit | 2 << 1, 3);
            WriteDynamicHeader(header);
            break;
    }
    WriteTokens(symbols);
    PutBits(litLenCodes_[kEndOfBlock], litLenBits_[kEndOfBlock]);
    FlushBits();
    return kind;
}

void BlockWriter::WriteDynamicHeader(const DynamicHeader& header) {
    PutBits(static_cast<std::uint64_t>(header.litLenCount - kFirstLengthSymbol), 5);
    PutBits(static_cast<std::uint64_t>(header.distanceCount - 1), 5);
    PutBits(static_cast<std::uint64_t>(header.codeLengthCount - 4), 4);
    FlushBits();
    // All 19 lengths at 3 bits would be 57 bits, more than may gather between two flushes, hence
    // the flush in each round.
    for (int index = 0; index < header.codeLengthCount; ++index) {
        PutBits(header.codeLengthBits[kCodeLengthOrder[static_cast<std::size_t>(index)]], 3);
        FlushBits();
    }
    static constexpr std::array<unsigned, 3> kRepeatExtraBits = {2, 3, 7};
    for (int index = 0; index < header.itemCount; ++index) {
        const std::size_t symbol = header.itemSymbols[static_cast<std::size_t>(index)];
        PutBits(header.codeLengthCodes[symbol], header.codeLengthBits[symbol]);
        if (symbol >= 16)
            PutBits(header.itemExtras[static_cast<std::size_t>(index)],
                    kRepeatExtraBits[symbol - 16]);
        FlushBits();
    }
}

void BlockWriter::WriteTokens(const BlockSymbols& symbols) {
    // Each length's code and extra bits as one value, for this block's code.
    // Only the lengths of the symbols the block uses are filled, and only
    // they are read: a small block uses a few short ones, and filling all
    // 256 cost more than writing its tokens.
    std::array<std::uint32_t, 256> lengthValues;
    std::array<std::uint8_t, 256> lengthBits;
    for (std::size_t index = 0; index < kLengthBase.size(); ++index) {
        const std::size_t symbol = kFirstLengthSymbol + index;
        if (symbols.litLenCounts[symbol] == 0) continue;
        const std::uint32_t first = kLengthBase[index] - kMinMatchBytes;
        // 258 has a symbol of its own, the last length of the one before it.
        const std::uint32_t end =
            std::min<std::uint32_t>(first + (1U << kLengthExtraBits[index]), 256);
        const auto bits = static_cast<std::uint8_t>(litLenBits_[symbol] + kLengthExtraBits[index]);
        for (std::uint32_t lengthCode = first; lengthCode < end; ++lengthCode) {
            // The symbol for lengths from 227 has 5 extra bits and so spans length codes 224 to
            // 255, but 255 (length 258) belongs to the last symbol and must not get this code.
            if (static_cast<std::size_t>(LengthSymbolIndex(lengthCode)) != index) continue;
            // The code sits in the low bits with the extra bits above it, at most 15 + 5 = 20
            // bits. The extra value 3 behind a 7-bit code adds 3 x 128 = 384.
            lengthValues[lengthCode] = litLenCodes_[symbol] | (lengthCode - first)
                                                                  << litLenBits_[symbol];
            lengthBits[lengthCode] = bits;
        }
    }

    // The bit buffer and the output position live in locals here: kept in
    // the object, every token stored and reloaded them around a call. A
    // token adds at most 6 whole bytes, so a run of tokens that cannot
    // reach the buffer's end needs no test for it.
    std::uint64_t bitBuffer = bitBuffer_;
    unsigned bitCount = bitCount_;
    std::uint8_t* out = out_;
    const Token* token = symbols.tokens;
    const Token* const end = token + symbols.tokenCount;
    constexpr std::size_t kMaxTokenBytes = 6;
    while (token != end) {
        const auto room = static_cast<std::size_t>(buffer_.data() + kBufferBytes - out);
        // With 100 bytes of room a run is 100 / 6 + 1 = 17 tokens: the first 16 advance at most 96
        // bytes, so the last store still starts inside the buffer and may spill only into the
        // spare bytes. The added one also guarantees progress when less than 6 bytes are left.
        const Token* const runEnd =
            token + std::min(static_cast<std::size_t>(end - token), room / kMaxTokenBytes + 1);
        for (; token != runEnd; ++token) {
            const Token value = *token;
            if (IsLiteral(value)) {
                bitBuffer |= static_cast<std::uint64_t>(litLenCodes_[value]) << bitCount;
                bitCount += litLenBits_[value];
            } else {
                const std::uint32_t lengthCode = TokenLengthCode(value);
                bitBuffer |= static_cast<std::uint64_t>(lengthValues[lengthCode]) << bitCount;
                bitCount += lengthBits[lengthCode];
                const std::uint32_t distance = TokenDistance(value);
                const auto symbol = static_cast<std::size_t>(DistanceSymbol(distance));
                // Distance 100 lies in the range that starts at 97, so its extra value is 3;
                // behind a 5-bit code with 5 extra bits it takes 10 bits in all.
                const std::uint32_t extra = distance - kDistanceBase[symbol];
                const std::uint64_t distanceValue =
                    distanceCodes_[symbol] | static_cast<std::uint64_t>(extra)
                                                 << distanceBits_[symbol];
                bitBuffer |= distanceValue << bitCount;
                bitCount +=
                    static_cast<unsigned>(distanceBits_[symbol] + kDistanceExtraBits[symbol]);
            }
            // The same steps as FlushBits, without its test for a full buffer, which the run
            // length makes unnecessary.
            StoreLe64(out, bitBuffer);
            const unsigned whole = bitCount >> 3;
            out += whole;
            bitBuffer >>= whole * 8;
            bitCount &= 7;
        }
        // Drain works on the members, so the locals go back first, and the position is read again
        // afterwards because Drain may have reset it.
        bitBuffer_ = bitBuffer;
        bitCount_ = bitCount;
        out_ = out;
        if (out_ >= buffer_.data() + kBufferBytes) Drain();
        out = out_;
    }
}

// Writes the bytes as one or more stored blocks, passing them to the sink directly from the
// caller's memory. A block may straddle the two parts: 40000 and 30000 bytes give a block of 40000
// + 25535 and one of 4465.
void BlockWriter::WriteStored(const BlockBytes& bytes, bool final) {
    const std::uint8_t* part = bytes.first;
    std::size_t partLeft = bytes.firstSizeBytes;
    std::size_t totalLeft = bytes.SizeBytes();
    bool secondTaken = false;
    do {
        const auto pieceBytes =
            static_cast<std::uint32_t>(std::min<std::size_t>(totalLeft, kMaxStoredPieceBytes));
        totalLeft -= pieceBytes;
        // Only the last piece may carry the final mark: 100000 bytes become 65535 without it and
        // 34465 with it.
        PutBits(final && totalLeft == 0 ? 1 : 0, 3);
        AlignToByte();
        // The length is followed by its complement, so 5 bytes are announced as 05 00 FA FF.
        PutBits(pieceBytes | static_cast<std::uint64_t>(~pieceBytes & 0xFFFF) << 16, 32);
        FlushBits();
        // The source bytes bypass the buffer, so everything buffered, this header included, has to
        // reach the sink before them.
        Drain();
        for (std::size_t pieceLeft = pieceBytes; pieceLeft > 0;) {
            if (partLeft == 0 && !secondTaken) {
                part = bytes.second;
                partLeft = bytes.secondSizeBytes;
                secondTaken = true;
            }
            const std::size_t chunk = std::min(pieceLeft, partLeft);
            sink_.Write(part, chunk);
            // Counted here because these bytes never pass through Drain.
            drainedBytes_ += chunk;
            part += chunk;
            partLeft -= chunk;
            pieceLeft -= chunk;
        }
    } while (totalLeft > 0);
}

}  // namespace teishutsu::deflate
