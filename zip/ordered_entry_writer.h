// The data of an archive's entries, produced by a few threads at once and
// written in entry order.
//
// How it works. Threads take entries in order. The first entry not yet
// written (the head) writes straight to the archive's output; any other
// entry collects its data in memory, up to a bound per entry and a bound for
// all of them, and waits there until it becomes the head, when it hands what
// it holds to the output and goes on writing straight. An entry finished
// before its turn waits in memory, and the thread that finishes the entry
// before it writes it out. So the output receives exactly the bytes, in
// exactly the order, that one thread producing the entries one after the
// other would give it, and memory stays bounded whatever the number and the
// size of the entries. With one thread every entry is the head when it
// starts: nothing is held in memory and nothing is waited for.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "deflate/byte_stream.h"
#include "zip/archive_output.h"

namespace teishutsu::zip {

class OrderedEntryWriter;

// One entry's data while it is produced. Positions count from the entry's
// first byte; the header rewrite and the fallback to storing seek and cut
// within the entry, never before it.
class EntrySink final : public ByteSink {
  public:
    void Write(const std::uint8_t* data, std::size_t sizeBytes) override;
    void Seek(std::uint64_t position);
    void Truncate(std::uint64_t sizeBytes);
    std::uint64_t SizeBytes() const { return sizeBytes_; }
    // Waits until the entry is the first not yet written, then writes
    // straight to the output. For an entry whose work spreads over threads
    // of its own (one large file): begun before its turn, it would stop at
    // its memory bound holding its thread and its encoder, while the entry
    // before it could have had that processor. Raises like Write when the
    // work stops.
    void AwaitTurn();

  private:
    friend class OrderedEntryWriter;
    EntrySink(OrderedEntryWriter& writer, std::size_t index) : writer_(writer), index_(index) {}
    void GoDirect();
    // Makes room for `sizeBytes` in memory within the writer's bounds.
    bool Hold(std::size_t sizeBytes);

    OrderedEntryWriter& writer_;
    std::size_t index_;
    bool direct_ = false;
    std::uint64_t base_ = 0;  // output offset of the entry's first byte, once direct
    std::uint64_t position_ = 0;
    std::uint64_t sizeBytes_ = 0;
    std::vector<std::uint8_t> memory_;
};

struct OrderedWriteLimits {
    int threadCount = 1;
    std::size_t entryMemoryBytes = std::size_t{1} << 20;  // held by one entry before its turn
    std::size_t totalMemoryBytes = std::size_t{8} << 20;  // held by all of them
};

class OrderedEntryWriter {
  public:
    // Produces the data of entry `index` into the sink; runs on any thread,
    // for one entry at a time per thread, and may raise.
    using Produce = std::function<void(std::size_t index, EntrySink& sink)>;
    // Runs for every entry in order, one at a time, once its data is in the
    // output and the output's position is at its end: for what follows the
    // data (a descriptor, the directory record). May raise.
    using Finish = std::function<void(std::size_t index, std::uint64_t startOffset)>;
    // Runs on the calling thread every few milliseconds while threads work
    // (for progress reports); not called with one thread.
    using Idle = std::function<void()>;

    OrderedEntryWriter(ArchiveOutput& output, const OrderedWriteLimits& limits);

    // Produces and writes entries 0 to count - 1. The first error raised by
    // any of the callbacks stops the work and is raised here, after every
    // thread has ended; the output then holds a part of the entries.
    void Run(std::size_t count, const Produce& produce, const Finish& finish, const Idle& idle);

  private:
    friend class EntrySink;
    struct Aborted {};

    void Work();
    void RunOne(std::size_t index);
    // Writes out the head and every entry after it that is already produced.
    void WriteReadyEntries(std::unique_lock<std::mutex>& lock);
    void FinishHead(EntrySink& sink);
    // Waits until entry `index` is the head; raises Aborted when the work stops.
    void WaitForTurn(std::size_t index);
    bool ReserveMemory(std::size_t sizeBytes);
    void ReleaseMemory(std::size_t sizeBytes);
    void Fail(std::exception_ptr error);

    ArchiveOutput& output_;
    const OrderedWriteLimits limits_;
    const Produce* produce_ = nullptr;
    const Finish* finish_ = nullptr;
    std::size_t count_ = 0;

    std::mutex mutex_;
    // Entries that wait for their turn hear of every new head; the calling
    // thread waits for the threads' end (base/work_threads.h), so that the
    // tens of thousands of small entries do not wake it one by one.
    std::condition_variable turnChanged_;
    std::size_t turnWaiters_ = 0;       // under mutex_
    std::size_t nextToTake_ = 0;        // under mutex_
    std::atomic<std::size_t> head_{0};  // first entry not written; set under mutex_
    // Produced before their turn, by index; under mutex_.
    std::vector<std::unique_ptr<EntrySink>> waiting_;
    std::atomic<std::size_t> heldBytes_{0};
    std::atomic<bool> aborted_{false};
    std::exception_ptr error_;  // under mutex_
};

}  // namespace teishutsu::zip
