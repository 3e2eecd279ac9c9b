#include "deflate/parallel_deflate.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <vector>

#include "base/work_threads.h"
#include "deflate/deflate_tables.h"
#include "deflate/memory_streams.h"

namespace teishutsu {
namespace {

constexpr std::size_t kHistoryBytes = deflate::kWindowBytes;
// More than a piece's stream takes unless its data does not compress at all
// and its blocks are too long to be stored (up to 9 bits a literal): the
// output buffer then grows.
constexpr std::size_t kMaxPieceOutputBytes = kDeflatePieceBytes + kDeflatePieceBytes / 64 + 4096;

// The last bytes of the stream so far, up to a window: the history of the
// next piece. A piece shorter than a window (a source that ended early)
// keeps part of the history before it.
class History {
  public:
    const std::uint8_t* Data() const { return bytes_.data(); }
    std::size_t SizeBytes() const { return sizeBytes_; }

    void Append(const std::uint8_t* data, std::size_t sizeBytes) {
        if (sizeBytes >= kHistoryBytes) {
            std::memcpy(bytes_.data(), data + sizeBytes - kHistoryBytes, kHistoryBytes);
            sizeBytes_ = kHistoryBytes;
            return;
        }
        const std::size_t keep = std::min(sizeBytes_, kHistoryBytes - sizeBytes);
        std::memmove(bytes_.data(), bytes_.data() + sizeBytes_ - keep, keep);
        std::memcpy(bytes_.data() + keep, data, sizeBytes);
        sizeBytes_ = keep + sizeBytes;
    }

  private:
    std::array<std::uint8_t, kHistoryBytes> bytes_{};
    std::size_t sizeBytes_ = 0;
};

struct PieceLayout {
    std::uint64_t sizeBytes;
    std::uint64_t count;

    explicit PieceLayout(std::uint64_t totalBytes)
        : sizeBytes(totalBytes),
          count(std::max<std::uint64_t>(
              1, (totalBytes + kDeflatePieceBytes - 1) / kDeflatePieceBytes)) {}
    std::size_t BytesOf(std::uint64_t piece) const {
        return static_cast<std::size_t>(
            std::min<std::uint64_t>(kDeflatePieceBytes, sizeBytes - piece * kDeflatePieceBytes));
    }
    bool IsLast(std::uint64_t piece) const { return piece + 1 == count; }
};

void AddPiece(DeflateResult& total, const DeflateResult& piece) {
    total.crc32 = Crc32Combine(total.crc32, piece.crc32, piece.inSizeBytes);
    total.inSizeBytes += piece.inSizeBytes;
    total.outSizeBytes += piece.outSizeBytes;
}

// Up to `sizeBytes` from `source`; fewer only at its end.
std::size_t ReadUpTo(ByteSource& source, std::uint8_t* buffer, std::size_t sizeBytes) {
    std::size_t got = 0;
    while (got < sizeBytes) {
        const std::size_t count = source.Read(buffer + got, sizeBytes - got);
        if (count == 0) break;
        got += count;
    }
    return got;
}

// The next piece of the source as a source of its own, read straight
// through into the encoder; what passes is kept as the next history.
class PieceSource final : public ByteSource {
  public:
    PieceSource(ByteSource& source, std::size_t sizeBytes, History& next)
        : source_(source), left_(sizeBytes), next_(next) {}
    std::size_t Read(std::uint8_t* buffer, std::size_t capacityBytes) override {
        if (left_ == 0) return 0;
        const std::size_t count = source_.Read(buffer, std::min(capacityBytes, left_));
        // A source that ended early ends the piece, and so every later one.
        left_ = count == 0 ? 0 : left_ - count;
        next_.Append(buffer, count);
        return count;
    }

  private:
    ByteSource& source_;
    std::size_t left_;
    History& next_;
};

DeflateResult DeflateOnThisThread(ByteSource& source, const PieceLayout& layout, ByteSink& sink,
                                  const DeflateSettings& settings) {
    DeflateResult total;
    History history;
    History next;
    TextAdjustment laterText = TextAdjustment::kUndecided;
    for (std::uint64_t piece = 0; piece < layout.count; ++piece) {
        next = history;
        PieceSource input(source, layout.BytesOf(piece), next);
        const DeflateResult result = DeflatePiece(history.Data(), history.SizeBytes(), input, sink,
                                                  layout.IsLast(piece), laterText, settings);
        if (piece == 0) laterText = result.textAdjustment;
        AddPiece(total, result);
        history = next;
    }
    return total;
}

// The pieces in flight, in a ring: the calling thread reads each into a free
// slot, the workers deflate them in the order they were read, and the
// calling thread writes their output in that order and frees the slot.
class PiecePipeline {
  public:
    // Up to `maxThreads` workers, added one at a time while the encoder's
    // workspaces in the whole process stay below `threadCount`: the entries
    // around this one start their own runs just after it, and a worker added
    // for cores they then take would only hold a workspace and a slot more.
    PiecePipeline(const PieceLayout& layout, std::size_t maxThreads, int threadCount,
                  const DeflateSettings& settings)
        : layout_(layout),
          settings_(settings),
          threadCount_(threadCount),
          maxWorkers_(maxThreads),
          slots_(maxThreads + 1),
          slotOfPiece_(maxThreads + 1) {
        AddWorker();
    }

    // Stops the workers after the piece each is deflating, whatever state
    // the calling thread leaves the pipeline in; workers_'s own destructor,
    // the first of the members', joins them.
    ~PiecePipeline() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        readyChanged_.notify_all();
    }

    PiecePipeline(const PiecePipeline&) = delete;
    PiecePipeline& operator=(const PiecePipeline&) = delete;

    DeflateResult Run(ByteSource& source, ByteSink& sink) {
        DeflateResult total;
        History history;
        // The first piece decides the text adjustment of all the others, so
        // it is deflated before any other is handed out.
        ReadPiece(source, 0, history);
        WaitUntilDone(SlotOf(0));
        laterText_ = SlotOf(0).result.textAdjustment;
        std::uint64_t read = 1;
        for (std::uint64_t written = 0; written < layout_.count; ++written) {
            if (workers_.Count() < maxWorkers_ && DeflateWorkspacesHeld() < threadCount_) {
                AddWorker();
            }
            // A slot for each worker and one more, read while they deflate.
            for (; read < layout_.count && read - written < workers_.Count() + 1; ++read) {
                ReadPiece(source, read, history);
            }
            Slot& slot = SlotOf(written);
            WaitUntilDone(slot);
            sink.Write(slot.output.data(), slot.output.size());
            AddPiece(total, slot.result);
            freeSlots_.push_back(slotOfPiece_[written % slotOfPiece_.size()]);
        }
        return total;
    }

  private:
    struct Slot;

    void WaitUntilDone(const Slot& slot) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            doneChanged_.wait(lock, [&] { return slot.done; });
        }
        if (slot.error) std::rethrow_exception(slot.error);
    }

    struct Slot {
        std::vector<std::uint8_t> input;  // the history, then the piece
        std::size_t historyBytes = 0;
        std::vector<std::uint8_t> output;
        DeflateResult result;
        std::exception_ptr error;
        bool done = false;  // under mutex_
    };

    // Pieces in flight are at most the slots, so a piece's number modulo
    // their count names it uniquely among them.
    Slot& SlotOf(std::uint64_t piece) { return slots_[slotOfPiece_[piece % slotOfPiece_.size()]]; }

    // A worker, with a slot more in use: one per worker and one being read.
    void AddWorker() {
        for (std::size_t i = workers_.Count() == 0 ? 0 : workers_.Count() + 1;
             i < workers_.Count() + 2; ++i) {
            // Room for the most a piece may take, once: a buffer grown by
            // doubling on every worker would leave freed blocks in each
            // thread's heap, and more memory in use than the pieces need.
            slots_[i].input.reserve(kHistoryBytes + kDeflatePieceBytes);
            slots_[i].output.reserve(kMaxPieceOutputBytes);
            freeSlots_.push_back(i);
        }
        workers_.Start([this] { Work(); });
    }

    void ReadPiece(ByteSource& source, std::uint64_t piece, History& history) {
        const std::size_t slotIndex = freeSlots_.back();
        freeSlots_.pop_back();
        slotOfPiece_[piece % slotOfPiece_.size()] = slotIndex;
        Slot& slot = slots_[slotIndex];
        const std::size_t pieceBytes = layout_.BytesOf(piece);
        slot.historyBytes = history.SizeBytes();
        slot.input.resize(slot.historyBytes + pieceBytes);
        std::memcpy(slot.input.data(), history.Data(), slot.historyBytes);
        const std::size_t got = ReadUpTo(source, slot.input.data() + slot.historyBytes, pieceBytes);
        slot.input.resize(slot.historyBytes + got);
        history.Append(slot.input.data() + slot.historyBytes, got);
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            slot.done = false;
            ++readCount_;
        }
        readyChanged_.notify_one();
    }

    void Work() {
        for (;;) {
            std::uint64_t piece = 0;
            Slot* slotOfThis = nullptr;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                readyChanged_.wait(lock, [&] { return stopping_ || nextToDeflate_ < readCount_; });
                if (stopping_) return;
                piece = nextToDeflate_++;
                slotOfThis = &SlotOf(piece);
            }
            Slot& slot = *slotOfThis;
            try {
                slot.output.clear();
                MemorySource input(slot.input.data() + slot.historyBytes,
                                   slot.input.size() - slot.historyBytes);
                VectorSink output(slot.output);
                slot.result = DeflatePiece(
                    slot.input.data(), slot.historyBytes, input, output, layout_.IsLast(piece),
                    piece == 0 ? TextAdjustment::kUndecided : laterText_, settings_);
            } catch (...) {
                slot.error = std::current_exception();
            }
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                slot.done = true;
            }
            doneChanged_.notify_all();
        }
    }

    const PieceLayout layout_;
    const DeflateSettings settings_;
    const int threadCount_;
    const std::size_t maxWorkers_;
    std::vector<Slot> slots_;
    // Touched by the calling thread only, but for the workers' reads of the
    // slot of a piece handed out under mutex_.
    std::vector<std::size_t> slotOfPiece_;
    std::vector<std::size_t> freeSlots_;

    std::mutex mutex_;
    std::condition_variable readyChanged_;
    std::condition_variable doneChanged_;
    std::uint64_t readCount_ = 0;      // under mutex_
    std::uint64_t nextToDeflate_ = 0;  // under mutex_
    bool stopping_ = false;            // under mutex_
    // Set before any piece but the first is handed out.
    TextAdjustment laterText_ = TextAdjustment::kUndecided;
    WorkThreads workers_;  // last: joined before the members they use go
};

// Held by the source that has threads of its own.
std::atomic<bool> pipelineInUse{false};

}  // namespace

DeflateResult DeflatePieces(ByteSource& source, std::uint64_t sizeBytes, ByteSink& sink,
                            int threadCount, const DeflateSettings& settings) {
    const PieceLayout layout(sizeBytes);
    // Threads beyond the workspaces already held (other entries' streams,
    // threads between two of them): more would only share the same cores,
    // with a workspace each.
    const int spare = threadCount - DeflateWorkspacesHeld();
    const auto threads = static_cast<std::size_t>(
        std::min<std::uint64_t>(static_cast<std::uint64_t>(std::max(spare, 1)), layout.count));
    if (threads <= 1 || pipelineInUse.exchange(true)) {
        return DeflateOnThisThread(source, layout, sink, settings);
    }
    struct Release {
        ~Release() { pipelineInUse.store(false); }
    } release;
    PiecePipeline pipeline(layout, threads, threadCount, settings);
    return pipeline.Run(source, sink);
}

}  // namespace teishutsu
