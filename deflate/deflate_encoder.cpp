// The parser: it walks the source once, asks the match finder for the longest
// earlier copy at each position, and turns the source into literals and
// matches, which it collects per block for the block writer.
//
// Lazy matching (as RFC 1951 §4 suggests): a match found at one position is
// held back for one byte, and dropped for a literal when the next position
// has a longer one. Long matches (at least `lazyLimit`) are taken at once, and
// the search behind a good match (at least `goodMatchLength`) walks only a
// quarter of the chain: both trade a little size for a lot of time. Any
// other search behind a pending match walks half of it (kLazyWalkDivisor):
// it can only replace the match in hand, and the first half of the walk
// finds most of what the whole would. A match of 3 bytes reaching back more
// than 4096 bytes is not used, since its distance code costs about as much
// as the three literals.
//
// Blocks. A block holds up to 32768 tokens. Every 8192 tokens the block is
// closed early when it has more literals than matches yet already compresses
// to under half its size: a change in the data is likely and new codes pay
// off. For text-like data (no zero byte among the literals when the block's
// first kilobyte is complete) the normal level doubles its three limits once;
// its chain walks then stop at half of the doubled chain limit
// (kTextWalkSixteenths), and those of other data at twelve sixteenths of
// the limit as set (kPlainWalkSixteenths).
//
// Data that comes out stored (compressed files, random bytes) is where the
// search is wasted: behind a stored block, once searches keep finding
// nothing, only every sixteenth position is searched, until one finds a
// match. Every position is still hashed, so a long repeat further on is
// found as before. The first block of a stream always searches everywhere:
// guessing from its bytes which block will be stored cost more size on the
// corpus than the time it saved.
//
// Memory is fixed: the window, the chains, one block of tokens, and a copy of
// the bytes of the open block that have already left the window, kept for as
// long as storing the block could still be cheapest (below).
#include "deflate/deflate_encoder.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cassert>
#include <memory>

#include "base/reuse_pool.h"
#include "deflate/deflate_block_writer.h"
#include "deflate/deflate_match_finder.h"
#include "deflate/deflate_tables.h"
#include "deflate/memory_streams.h"

namespace teishutsu {
namespace {

using deflate::BlockBytes;
using deflate::BlockSymbols;
using deflate::BlockWriter;
using deflate::Match;
using deflate::MatchFinder;
using deflate::Token;

using deflate::kBlockCheckTokens;
using deflate::kLazyWalkDivisor;
using deflate::kMaxBlockTokens;
using deflate::kPlainWalkSixteenths;
using deflate::kTextCheckBytes;
using deflate::kTextWalkSixteenths;
using deflate::kTooFarForShortMatch;

// A stored block is chosen only when it is cheaper than a coded kind. Coded
// with its own codes, a block of T <= 32768 tokens costs at most 14 + 19 x 3
// bits of header, 7 bits per code length (316 of them; a repeat code covers
// three or more), 15 for the end of block and 48 per token (15-bit length
// and distance codes with 5 and 13 extra bits); with the fixed code less. So
// a block covering B bytes is never stored once 8 (B + 4) exceeds that, and
// B < 196,900 for every stored one. The copy of the open block's bytes is
// given 256 KiB, and a block that outgrows it is written coded, as it would
// have been anyway.
constexpr std::size_t kRetainedCapacityBytes = std::size_t{256} * 1024;
static_assert((14 + 19 * 3 + 316 * 7 + 15 + 48 * kMaxBlockTokens) / 8 < kRetainedCapacityBytes);

// The large working memory of a run, kept by each thread from one run to
// the next: a folder of many small files would otherwise pay for mapping
// and clearing some 700 KiB per file, more than compressing it costs.
std::atomic<int> workspacesHeld{0};

struct Workspace {
    Workspace() { workspacesHeld.fetch_add(1, std::memory_order_relaxed); }
    ~Workspace() { workspacesHeld.fetch_sub(1, std::memory_order_relaxed); }
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    MatchFinder finder;
    // Written before read; left uninitialised, as a run may be short.
    std::array<Token, kMaxBlockTokens> tokens;
    std::array<std::uint8_t, kRetainedCapacityBytes> retained;
    // A new finder starts clean; one that ran before is restarted.
    bool ran = false;
};

class Encoder {
  public:
    Encoder(ByteSource& source, ByteSink& sink, const DeflateSettings& settings,
            Workspace& workspace)
        : source_(source),
          settings_(settings),
          normalLevel_(settings.IsNormalLevel()),
          goodBytes_(static_cast<std::uint32_t>(std::max(settings.goodMatchLength, 0))),
          lazyBytes_(static_cast<std::uint32_t>(std::max(settings.lazyLimit, 0))),
          chainLimit_(static_cast<std::uint32_t>(std::max(settings.chainLimit, 0))),
          niceBytes_(static_cast<std::uint32_t>(settings.niceMatchLength)),
          // Off: never quiet, and no limit even if the count saturated.
          quietAfter_(settings.quietAfterSearches > 0
                          ? static_cast<std::uint32_t>(settings.quietAfterSearches)
                          : ~std::uint32_t{0}),
          quietLimit_(settings.quietAfterSearches > 0
                          ? static_cast<std::uint32_t>(std::max(settings.quietChainLimit, 0))
                          : ~std::uint32_t{0}),
          storedInterval_(static_cast<std::uint32_t>(std::max(settings.storedSearchInterval, 1))),
          finder_(workspace.finder),
          writer_(sink),
          tokens_(workspace.tokens),
          retained_(workspace.retained) {
        assert((settings.optionBits & (kDeflateAllowFixed | kDeflateAllowDynamic)) != 0);
        assert(settings.niceMatchLength >= deflate::kMinMatchBytes &&
               settings.niceMatchLength <= deflate::kMaxMatchBytes);
        SetWalks();
    }

    DeflateResult Run() { return RunPiece(nullptr, 0, true, TextAdjustment::kUndecided); }

    // The source as one piece of a longer stream, after `dictionaryBytes`
    // of history (at most a window) that matches may reach into, with the
    // text adjustment where the stream's earlier pieces left it.
    DeflateResult RunPiece(const std::uint8_t* dictionary, std::size_t dictionaryBytes, bool final,
                           TextAdjustment textAdjustment) {
        if (textAdjustment != TextAdjustment::kUndecided) textCheckDone_ = true;
        if (textAdjustment == TextAdjustment::kDoubled) DoubleLimits();
        const std::uint32_t start = Prime(dictionary, dictionaryBytes);
        Parse(start);
        EndBlock(final);
        if (!final) writer_.EndOnByteBoundary();
        writer_.Finish();
        const TextAdjustment textAtEnd = !textCheckDone_  ? TextAdjustment::kUndecided
                                         : limitsDoubled_ ? TextAdjustment::kDoubled
                                                          : TextAdjustment::kKept;
        return {crc_, finder_.WindowOffset() + finder_.EndIndex() - start, writer_.BytesWritten(),
                textAtEnd};
    }

  private:
    std::uint32_t Prime(const std::uint8_t* dictionary, std::size_t dictionaryBytes);
    void Parse(std::uint32_t start);
    void ParseLazy(std::uint32_t index);
    void ParseGreedy(std::uint32_t index);
    void FinishTail(std::uint32_t& index, Match pending);

    // Makes sure a search at `index` sees a full lookahead unless the source
    // has ended; `index` moves down when the window slides.
    void EnsureLookahead(std::uint32_t& index) {
        if (index >= refillIndex_) Refill(index);
    }

    void Refill(std::uint32_t& index) {
        if (MatchFinder::ShouldSlide(index)) {
            RetainLeavingBytes();
            finder_.Slide();
            index -= MatchFinder::kSlideBytes;
        }
        const std::uint32_t startIndex = finder_.EndIndex();
        const std::size_t added = finder_.Fill(source_);
        crc_ = Crc32(crc_, finder_.Window() + startIndex, added);
        // Below a full buffer the source has ended: no refill from now on.
        refillIndex_ = finder_.EndIndex() < MatchFinder::kCapacityBytes
                           ? ~std::uint32_t{0}
                           : finder_.EndIndex() - MatchFinder::kMinLookaheadBytes + 1;
    }

    // Hashes the positions [from, to) that have three bytes after them.
    void InsertRange(std::uint32_t from, std::uint32_t to) {
        // A history of a byte or two, with no source after it, has none.
        if (finder_.EndIndex() < deflate::kMinMatchBytes) return;
        const std::uint32_t last = finder_.EndIndex() - (deflate::kMinMatchBytes - 1);
        to = std::min(to, last);
        finder_.InsertRun(from, to);
    }

    // True when the position needs no search: the last block was stored, no
    // search has found anything for a while and this is not a probe. Only
    // called with no match pending.
    bool SkipsSearch() {
        if (!lastBlockStored_ || fruitlessSearches_ < quietAfter_) return false;
        if (++sinceProbe_ < storedInterval_) return true;
        sinceProbe_ = 0;
        return false;
    }

    // The best match at `index` longer than `pendingBytes` (0: none pending).
    Match Search(std::uint32_t index, deflate::Candidates chain, std::uint32_t pendingBytes) {
        const std::uint32_t available = finder_.EndIndex() - index;
        const std::uint32_t maxBytes = std::min<std::uint32_t>(available, deflate::kMaxMatchBytes);
        const std::uint32_t beatBytes =
            std::max<std::uint32_t>(pendingBytes, deflate::kMinMatchBytes - 1);
        std::uint32_t limit = pendingBytes == 0            ? walkFresh_
                              : pendingBytes >= goodBytes_ ? walkBehindGood_
                                                           : walkBehindPending_;
        if (fruitlessSearches_ >= quietAfter_) limit = std::min(limit, quietLimit_);
        Match match = limit == 1
                          ? finder_.FindQuiet(index, chain, beatBytes, maxBytes, niceBytes_)
                          : finder_.Find(index, chain, beatBytes, maxBytes, limit, niceBytes_);
        if (match.lengthBytes == deflate::kMinMatchBytes &&
            match.distanceBytes > kTooFarForShortMatch) {
            match = {};
        }
        fruitlessSearches_ =
            match.lengthBytes != 0 ? 0 : std::min(fruitlessSearches_ + 1, quietAfter_);
        return match;
    }

    void AddLiteral(std::uint8_t byte) {
        MakeRoom();
        tokens_[tokenCount_++] = deflate::LiteralToken(byte);
        ++litLenCounts_[byte];
        blockBytes_ += 1;
        AfterToken();
    }

    void AddMatch(Match match) {
        MakeRoom();
        tokens_[tokenCount_++] = deflate::MatchToken(match.lengthBytes, match.distanceBytes);
        const std::uint32_t lengthCode = match.lengthBytes - deflate::kMinMatchBytes;
        const int lengthSymbol =
            deflate::kFirstLengthSymbol + deflate::LengthSymbolIndex(lengthCode);
        ++litLenCounts_[static_cast<std::size_t>(lengthSymbol)];
        ++distanceCounts_[static_cast<std::size_t>(deflate::DistanceSymbol(match.distanceBytes))];
        ++matchCount_;
        blockBytes_ += match.lengthBytes;
        AfterToken();
    }

    void MakeRoom() {
        if (tokenCount_ == kMaxBlockTokens) EndBlock(false);
    }

    void DoubleLimits() {
        goodBytes_ *= 2;
        lazyBytes_ *= 2;
        chainLimit_ *= 2;
        limitsDoubled_ = true;
        SetWalks();
    }

    // The walks of the three kinds of search, from the limits in force: a
    // search per position need not work them out again.
    void SetWalks() {
        const auto shortened = [this](std::uint32_t limit) {
            if (limitsDoubled_) return limit * kTextWalkSixteenths / 16;
            if (normalLevel_) return limit * kPlainWalkSixteenths / 16;
            return limit;
        };
        walkFresh_ = shortened(chainLimit_);
        walkBehindPending_ = shortened(chainLimit_ / kLazyWalkDivisor);
        walkBehindGood_ = shortened(chainLimit_ / 4);
    }

    void AfterToken() {
        if (!textCheckDone_ && blockBytes_ == kTextCheckBytes) {
            textCheckDone_ = true;
            if (normalLevel_ && litLenCounts_[0] == 0) DoubleLimits();
        }
        if (tokenCount_ % kBlockCheckTokens == 0 && 2 * matchCount_ < tokenCount_) {
            std::uint64_t distanceExtraBits = 0;
            for (std::size_t symbol = 0; symbol < deflate::kDistanceSymbols; ++symbol) {
                distanceExtraBits +=
                    std::uint64_t{distanceCounts_[symbol]} * deflate::kDistanceExtraBits[symbol];
            }
            const std::uint64_t estimateBytes =
                (13 * matchCount_ + 8 * (tokenCount_ - matchCount_) + distanceExtraBits) / 8;
            if (estimateBytes * 2 < blockBytes_) EndBlock(false);
        }
    }

    // Keeps the bytes of the open block that are about to leave the window.
    void RetainLeavingBytes() {
        const std::uint64_t windowOffset = finder_.WindowOffset();
        const std::uint64_t leavingEnd = windowOffset + MatchFinder::kSlideBytes;
        if (retainedOverflow_ || blockStart_ >= leavingEnd) return;
        const std::uint64_t from = std::max(blockStart_, windowOffset);
        const auto sizeBytes = static_cast<std::size_t>(leavingEnd - from);
        if (retainedBytes_ + sizeBytes > kRetainedCapacityBytes) {
            retainedOverflow_ = true;
            return;
        }
        std::copy_n(finder_.Window() + (from - windowOffset), sizeBytes,
                    retained_.begin() + static_cast<std::ptrdiff_t>(retainedBytes_));
        retainedBytes_ += sizeBytes;
    }

    void EndBlock(bool final) {
        BlockSymbols symbols{tokens_.data(), tokenCount_, litLenCounts_.data(),
                             distanceCounts_.data()};
        BlockBytes bytes;
        if (retainedOverflow_) {
            bytes.available = false;
        } else {
            const std::uint64_t windowOffset = finder_.WindowOffset();
            assert(retainedBytes_ == 0 || blockStart_ + retainedBytes_ == windowOffset);
            assert(retainedBytes_ <= blockBytes_);
            bytes.first = retained_.data();
            bytes.firstSizeBytes = retainedBytes_;
            bytes.second = finder_.Window() + (blockStart_ + retainedBytes_ - windowOffset);
            bytes.secondSizeBytes = static_cast<std::size_t>(blockBytes_ - retainedBytes_);
        }
        lastBlockStored_ = writer_.WriteBlock(symbols, bytes, settings_.optionBits, final) ==
                           deflate::BlockKind::kStored;

        blockStart_ += blockBytes_;
        blockBytes_ = 0;
        tokenCount_ = 0;
        matchCount_ = 0;
        retainedBytes_ = 0;
        retainedOverflow_ = false;
        litLenCounts_.fill(0);
        distanceCounts_.fill(0);
    }

    ByteSource& source_;
    const DeflateSettings settings_;
    const bool normalLevel_;
    // The limits in force (doubled for text-like data).
    std::uint32_t goodBytes_;
    std::uint32_t lazyBytes_;
    std::uint32_t chainLimit_;
    // Candidates a walk examines with no match pending, behind a pending
    // match shorter than goodBytes_, and behind a good one (SetWalks).
    std::uint32_t walkFresh_ = 0;
    std::uint32_t walkBehindPending_ = 0;
    std::uint32_t walkBehindGood_ = 0;
    const std::uint32_t niceBytes_;
    const std::uint32_t quietAfter_;
    const std::uint32_t quietLimit_;
    const std::uint32_t storedInterval_;
    std::uint32_t fruitlessSearches_ = 0;  // searches in a row that found nothing
    bool lastBlockStored_ = false;
    std::uint32_t sinceProbe_ = 0;  // positions skipped since the last search
    bool textCheckDone_ = false;
    bool limitsDoubled_ = false;
    // From this index on a search would lack lookahead, unless the source has ended.
    std::uint32_t refillIndex_ = 0;
    std::uint32_t crc_ = 0;

    MatchFinder& finder_;
    BlockWriter writer_;

    std::array<Token, kMaxBlockTokens>& tokens_;
    std::size_t tokenCount_ = 0;
    std::array<std::uint32_t, deflate::kLitLenSymbols> litLenCounts_{};
    std::array<std::uint32_t, deflate::kDistanceSymbols> distanceCounts_{};
    std::uint64_t matchCount_ = 0;
    std::uint64_t blockStart_ = 0;  // stream offset of the open block's first byte
    std::uint64_t blockBytes_ = 0;  // source bytes its tokens cover

    std::array<std::uint8_t, kRetainedCapacityBytes>& retained_;
    std::size_t retainedBytes_ = 0;
    bool retainedOverflow_ = false;
};

void Encoder::Parse(std::uint32_t start) {
    if ((settings_.optionBits & kDeflateLazyMatching) != 0) {
        ParseLazy(start);
    } else {
        ParseGreedy(start);
    }
}

void Encoder::ParseLazy(std::uint32_t index) {
    Match pending;  // starts at index - 1 when set
    for (;;) {
        EnsureLookahead(index);
        if (finder_.EndIndex() - index < deflate::kMinMatchBytes) break;
        const deflate::Candidates chain = finder_.Insert(index);
        if (pending.lengthBytes == 0 && SkipsSearch()) {
            AddLiteral(finder_.Window()[index]);
            ++index;
            continue;
        }
        const Match found = Search(index, chain, pending.lengthBytes);
        if (found.lengthBytes != 0) {
            if (pending.lengthBytes != 0) AddLiteral(finder_.Window()[index - 1]);
            pending = found;
            ++index;
            if (pending.lengthBytes >= lazyBytes_) {
                AddMatch(pending);
                const std::uint32_t end = index - 1 + pending.lengthBytes;
                InsertRange(index, end);
                index = end;
                pending = {};
            }
        } else if (pending.lengthBytes != 0) {
            AddMatch(pending);
            const std::uint32_t end = index - 1 + pending.lengthBytes;
            InsertRange(index + 1, end);
            index = end;
            pending = {};
        } else {
            AddLiteral(finder_.Window()[index]);
            ++index;
        }
    }
    FinishTail(index, pending);
}

void Encoder::ParseGreedy(std::uint32_t index) {
    for (;;) {
        EnsureLookahead(index);
        if (finder_.EndIndex() - index < deflate::kMinMatchBytes) break;
        const deflate::Candidates chain = finder_.Insert(index);
        if (SkipsSearch()) {
            AddLiteral(finder_.Window()[index]);
            ++index;
            continue;
        }
        const Match found = Search(index, chain, 0);
        if (found.lengthBytes != 0) {
            AddMatch(found);
            InsertRange(index + 1, index + found.lengthBytes);
            index += found.lengthBytes;
        } else {
            AddLiteral(finder_.Window()[index]);
            ++index;
        }
    }
    FinishTail(index, {});
}

// Fewer than three bytes are left: a pending match covers exactly them,
// otherwise they become literals.
void Encoder::FinishTail(std::uint32_t& index, Match pending) {
    if (pending.lengthBytes != 0) {
        assert(index - 1 + pending.lengthBytes == finder_.EndIndex());
        AddMatch(pending);
        index += pending.lengthBytes - 1;
    }
    for (; index < finder_.EndIndex(); ++index) AddLiteral(finder_.Window()[index]);
}

// The history goes into the window ahead of the source and into the hash
// chains, but not into the CRC, the figures or any block: the first block
// starts where the source does. Returns the index the source starts at.
std::uint32_t Encoder::Prime(const std::uint8_t* dictionary, std::size_t dictionaryBytes) {
    assert(dictionaryBytes <= MatchFinder::kWindowBytes);
    if (dictionaryBytes == 0) return 0;
    MemorySource history(dictionary, dictionaryBytes);
    finder_.Fill(history);
    auto start = static_cast<std::uint32_t>(dictionaryBytes);
    blockStart_ = start;
    // The last two positions of the history hash bytes of the source.
    Refill(start);
    InsertRange(0, start);
    return start;
}

// The workspaces, kept from one run to the next for whichever run comes
// next. About 700 KiB each: too much for a thread's stack.
ReusePool<Workspace>& Workspaces() {
    static ReusePool<Workspace> pool;
    return pool;
}

// A workspace for one run. A run inside a run on one thread (a source or
// sink that deflates) takes one of its own.
class WorkspaceLease {
  public:
    WorkspaceLease() : lease_(Workspaces().Take()) {
        if (lease_->ran) lease_->finder.Restart();
        lease_->ran = true;
    }

    Workspace& Get() { return *lease_; }

  private:
    ReusePool<Workspace>::Lease lease_;
};

}  // namespace

DeflateResult DeflateStream(ByteSource& source, ByteSink& sink) {
    return DeflateStream(source, sink, kNormalDeflate);
}

DeflateResult DeflateStream(ByteSource& source, ByteSink& sink, const DeflateSettings& settings) {
    WorkspaceLease lease;
    return Encoder(source, sink, settings, lease.Get()).Run();
}

int DeflateWorkspacesHeld() {
    return workspacesHeld.load(std::memory_order_relaxed);
}

DeflateResult DeflatePiece(const std::uint8_t* dictionary, std::size_t dictionaryBytes,
                           ByteSource& source, ByteSink& sink, bool final,
                           TextAdjustment textAdjustment, const DeflateSettings& settings) {
    WorkspaceLease lease;
    return Encoder(source, sink, settings, lease.Get())
        .RunPiece(dictionary, dictionaryBytes, final, textAdjustment);
}

std::vector<std::uint8_t> DeflateBytes(const std::uint8_t* data, std::size_t sizeBytes,
                                       const DeflateSettings& settings, DeflateResult* result) {
    std::vector<std::uint8_t> out;
    out.reserve(sizeBytes / 2 + 64);
    MemorySource source(data, sizeBytes);
    VectorSink sink(out);
    const DeflateResult figures = DeflateStream(source, sink, settings);
    if (result != nullptr) *result = figures;
    return out;
}

}  // namespace teishutsu
