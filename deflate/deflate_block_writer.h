// Output of Deflate blocks: the bit packer, the three block kinds of
// RFC 1951 (stored, fixed codes, dynamic codes) and the choice between them
// by their exact cost in bits.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "deflate/byte_stream.h"
#include "deflate/deflate_tables.h"

namespace teishutsu::deflate {

// The tokens of one block with their symbol counts (end of block not counted).
struct BlockSymbols {
    const Token* tokens = nullptr;
    std::size_t tokenCount = 0;
    const std::uint32_t* litLenCounts = nullptr;    // kLitLenSymbols entries
    const std::uint32_t* distanceCounts = nullptr;  // kDistanceSymbols entries
};

// The source bytes a block covers, for writing it stored. They may lie in
// two pieces (a copy of bytes that left the window, then the window); when
// `available` is false the block cannot be stored.
struct BlockBytes {
    const std::uint8_t* first = nullptr;
    std::size_t firstSizeBytes = 0;
    const std::uint8_t* second = nullptr;
    std::size_t secondSizeBytes = 0;
    bool available = true;

    std::size_t SizeBytes() const { return firstSizeBytes + secondSizeBytes; }
};

enum class BlockKind { kStored, kFixed, kDynamic };

// Costs in bits of one block in each kind, as the choice compares them.
struct BlockCosts {
    std::uint64_t storedBits = 0;   // (bytes + 4) x 8: header and LEN/NLEN rounded to 4 bytes
    std::uint64_t fixedBits = 0;    // the symbols and extra bits with the fixed code
    std::uint64_t dynamicBits = 0;  // the code description, the symbols and extra bits
};

// The kind the costs select: fixed codes only when strictly cheaper than
// dynamic ones, stored only when strictly cheaper than the coded kind left.
// A kind not in `optionBits` (kDeflateAllow...) is never chosen.
BlockKind ChooseBlockKind(const BlockCosts& costs, std::uint32_t optionBits, bool storable);

class BlockWriter {
  public:
    explicit BlockWriter(ByteSink& sink);
    BlockWriter(const BlockWriter&) = delete;
    BlockWriter& operator=(const BlockWriter&) = delete;

    // Writes one block in the cheapest kind `optionBits` allows; the end of
    // block symbol is added here. Returns the kind written.
    BlockKind WriteBlock(const BlockSymbols& symbols, const BlockBytes& bytes,
                         std::uint32_t optionBits, bool final);

    // Pads the last byte with zero bits and hands everything to the sink.
    void Finish();

    // Ends the blocks so far on a byte boundary without ending the stream:
    // an empty stored block that is not final (RFC 1951 §3.2.4), after which
    // more blocks may follow, written apart and simply appended.
    void EndOnByteBoundary();

    std::uint64_t BytesWritten() const {
        return drainedBytes_ + static_cast<std::uint64_t>(out_ - buffer_.data());
    }

  private:
    // Appends up to 56 bits in total between two calls of FlushBits.
    void PutBits(std::uint64_t bits, unsigned count) {
        bitBuffer_ |= bits << bitCount_;
        bitCount_ += count;
    }
    void FlushBits();
    void AlignToByte();
    void Drain();

    struct DynamicHeader;
    void WriteStored(const BlockBytes& bytes, bool final);
    void WriteDynamicHeader(const DynamicHeader& header);
    void WriteTokens(const BlockSymbols& symbols);

    ByteSink& sink_;
    std::uint64_t drainedBytes_ = 0;
    std::uint64_t bitBuffer_ = 0;
    unsigned bitCount_ = 0;
    std::uint8_t* out_ = nullptr;

    // The codes of the block being written, bit-reversed for LSB-first output.
    std::array<std::uint16_t, kLitLenSymbols> litLenCodes_{};
    std::array<std::uint8_t, kLitLenSymbols> litLenBits_{};
    std::array<std::uint16_t, kDistanceSymbols> distanceCodes_{};
    std::array<std::uint8_t, kDistanceSymbols> distanceBits_{};

    // 64 KiB between hand-overs to the sink, plus room for one 8-byte store.
    static constexpr std::size_t kBufferBytes = 65536;
    std::array<std::uint8_t, kBufferBytes + 16> buffer_;  // written before read
};

}  // namespace teishutsu::deflate
