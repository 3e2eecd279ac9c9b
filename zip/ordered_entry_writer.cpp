/*
 * Runs the callbacks on worker threads while one output receives the entries by index. A worker
 * takes the next index and fills a sink, then either writes the entry out or, when an earlier one
 * is unfinished, parks the sink in `waiting_`. `head_` says who owns the output: only the thread
 * handling that entry touches it, and it does so without holding `mutex_`. A failure sets
 * `aborted_`, which the other threads meet at their next write, wait or take.
 */
#include "zip/ordered_entry_writer.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "base/work_threads.h"

namespace teishutsu::zip {

void EntrySink::Write(const std::uint8_t* data, std::size_t sizeBytes) {
    if (writer_.aborted_.load(std::memory_order_relaxed)) throw OrderedEntryWriter::Aborted{};
    if (!direct_) {
        // The acquire pairs with the release store of `head_`, so this thread sees the output as
        // the entry before left it.
        if (writer_.head_.load(std::memory_order_acquire) == index_) {
            GoDirect();
        } else {
            const std::uint64_t end = position_ + sizeBytes;
            // With the default bound of 1,048,576 bytes, a write of 100,000 at position 1,000,000
            // would end at 1,100,000, so it is not held and the thread waits below.
            if (end <= writer_.limits_.entryMemoryBytes && Hold(static_cast<std::size_t>(end))) {
                if (end > memory_.size()) memory_.resize(static_cast<std::size_t>(end));
                std::memcpy(memory_.data() + position_, data, sizeBytes);
                position_ = end;
                sizeBytes_ = std::max(sizeBytes_, position_);
                return;
            }
            // The wait ends because indices are taken in order: each earlier entry already has a
            // thread or a finished sink, and the head itself never waits.
            writer_.WaitForTurn(index_);
            GoDirect();
        }
    }
    writer_.output_.Write(data, sizeBytes);
    position_ += sizeBytes;
    sizeBytes_ = std::max(sizeBytes_, position_);
}

void EntrySink::AwaitTurn() {
    if (direct_) return;
    if (writer_.head_.load(std::memory_order_acquire) != index_) writer_.WaitForTurn(index_);
    GoDirect();
}

void EntrySink::Seek(std::uint64_t position) {
    assert(position <= sizeBytes_);
    position_ = position;
    if (direct_) writer_.output_.Seek(base_ + position);
}

void EntrySink::Truncate(std::uint64_t sizeBytes) {
    assert(sizeBytes <= sizeBytes_);
    sizeBytes_ = sizeBytes;
    position_ = std::min(position_, sizeBytes);
    if (direct_) {
        writer_.output_.Truncate(base_ + sizeBytes);
        writer_.output_.Seek(base_ + position_);
    } else {
        // Shrinking a vector keeps its capacity, so the bytes reserved for this sink stay
        // correctly counted.
        memory_.resize(static_cast<std::size_t>(sizeBytes));
    }
}

// The bounds count what the buffers take, their capacity, not what they
// hold: a buffer grown by doubling may take twice its bytes. Growth doubles
// while the bounds allow it, and takes only what is needed when they allow
// no more.
bool EntrySink::Hold(std::size_t sizeBytes) {
    // Most entries are a few KiB: their first buffer takes them whole
    // rather than growing through a series of small ones.
    constexpr std::size_t kFirstHoldBytes = 4096;
    const std::size_t capacity = memory_.capacity();
    if (sizeBytes <= capacity) return true;
    // A buffer of 4096 bytes asked for 5000 grows to 8192, one of 600 KiB stops at the default
    // bound of 1 MiB. Write has checked `sizeBytes` against that bound, so the minimum never falls
    // below what is needed.
    std::size_t wanted = std::min(writer_.limits_.entryMemoryBytes,
                                  std::max({sizeBytes, 2 * capacity, kFirstHoldBytes}));
    if (!writer_.ReserveMemory(wanted - capacity)) {
        wanted = sizeBytes;
        if (!writer_.ReserveMemory(wanted - capacity)) return false;
    }
    memory_.reserve(wanted);
    return true;
}

// Only the head comes here, and the output stands at its end.
void EntrySink::GoDirect() {
    // RunOne calls this again after producing; a second pass would take a wrong `base_`, the
    // output having grown since.
    if (direct_) return;
    ArchiveOutput& output = writer_.output_;
    base_ = output.SizeBytes();
    if (!memory_.empty()) output.Write(memory_.data(), memory_.size());
    // The entry may have been seeking back within itself, so the output must resume at that place
    // and not at its end.
    output.Seek(base_ + position_);
    writer_.ReleaseMemory(memory_.capacity());
    // The swap really frees the block; clear() would keep memory that is no longer counted.
    std::vector<std::uint8_t>().swap(memory_);
    direct_ = true;
}

OrderedEntryWriter::OrderedEntryWriter(ArchiveOutput& output, const OrderedWriteLimits& limits)
    : output_(output), limits_(limits) {}

void OrderedEntryWriter::Run(std::size_t count, const Produce& produce, const Finish& finish,
                             const Idle& idle) {
    produce_ = &produce;
    finish_ = &finish;
    count_ = count;
    // Eight threads for three entries become three; a count of 0 gives 0 and falls into the loop
    // below, which then does nothing.
    const std::size_t threads =
        std::min(static_cast<std::size_t>(std::max(limits_.threadCount, 1)), count);
    if (threads <= 1) {
        for (std::size_t index = 0; index < count; ++index) {
            EntrySink sink(*this, index);
            sink.GoDirect();
            produce(index, sink);
            FinishHead(sink);
            head_.store(index + 1, std::memory_order_release);
        }
        return;
    }

    // Sized before a thread starts, so that each index has its slot and the vector is not resized
    // while they run.
    waiting_.clear();
    waiting_.resize(count);
    WorkThreads pool;
    for (std::size_t i = 0; i < threads; ++i) pool.Start([this] { Work(); });
    // An exception from `idle` is recorded like a worker's, so the threads are told to stop and
    // are waited for before it leaves Run.
    const std::function<void()> idleUnlessAborted = [&] {
        if (aborted_) return;
        try {
            idle();
        } catch (...) {
            Fail(std::current_exception());
        }
    };
    pool.Wait(idle ? idleUnlessAborted : std::function<void()>());
    waiting_.clear();
    if (error_) std::rethrow_exception(error_);
}

void OrderedEntryWriter::Work() {
    for (;;) {
        std::size_t index = 0;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            if (aborted_ || nextToTake_ == count_) break;
            index = nextToTake_++;
        }
        try {
            RunOne(index);
        } catch (const Aborted&) {
            // The cause of the stop is already recorded by whoever called Fail, so this thread
            // just ends.
            break;
        } catch (...) {
            Fail(std::current_exception());
            break;
        }
    }
}

void OrderedEntryWriter::RunOne(std::size_t index) {
    std::unique_ptr<EntrySink> sink(new EntrySink(*this, index));
    if (head_.load(std::memory_order_acquire) == index) sink->GoDirect();
    (*produce_)(index, *sink);
    // Checking the head and parking the sink must be one step under the lock. Otherwise the thread
    // before could advance `head_` in between, find the slot empty and leave, and this entry would
    // never be written.
    std::unique_lock<std::mutex> lock(mutex_);
    if (aborted_) return;
    if (head_.load(std::memory_order_relaxed) != index) {
        // The entry before is still being written: whoever writes it
        // writes this one next.
        waiting_[index] = std::move(sink);
        return;
    }
    // Writing needs no lock, since nobody else moves `head_` while it equals `index`; the other
    // threads can go on taking and parking entries.
    lock.unlock();
    sink->GoDirect();
    FinishHead(*sink);
    sink.reset();
    lock.lock();
    head_.store(index + 1, std::memory_order_release);
    WriteReadyEntries(lock);
}

// Expects the lock held and returns with it held, but lets it go during each write. If entries 1
// and 2 are parked while 0 is written, the thread of 0 writes both and stops at the empty slot of
// 3, whose own thread carries on from there.
void OrderedEntryWriter::WriteReadyEntries(std::unique_lock<std::mutex>& lock) {
    if (turnWaiters_ > 0) turnChanged_.notify_all();
    for (;;) {
        const std::size_t head = head_.load(std::memory_order_relaxed);
        if (aborted_ || head >= count_ || !waiting_[head]) return;
        std::unique_ptr<EntrySink> sink = std::move(waiting_[head]);
        lock.unlock();
        sink->GoDirect();
        FinishHead(*sink);
        sink.reset();
        lock.lock();
        head_.store(head + 1, std::memory_order_release);
        // All are woken because each waiter waits for a different index; waking one could pick the
        // wrong one.
        if (turnWaiters_ > 0) turnChanged_.notify_all();
    }
}

void OrderedEntryWriter::FinishHead(EntrySink& sink) {
    // Producing may have ended with a seek back into the entry, and what `finish_` writes must
    // follow the data. GoDirect must have set `base_` before.
    output_.Seek(sink.base_ + sink.sizeBytes_);
    (*finish_)(sink.index_, sink.base_);
}

void OrderedEntryWriter::WaitForTurn(std::size_t index) {
    std::unique_lock<std::mutex> lock(mutex_);
    ++turnWaiters_;
    turnChanged_.wait(lock, [&] { return aborted_ || head_.load() == index; });
    --turnWaiters_;
    if (aborted_) throw Aborted{};
}

bool OrderedEntryWriter::ReserveMemory(std::size_t sizeBytes) {
    std::size_t held = heldBytes_.load(std::memory_order_relaxed);
    do {
        // A failed exchange reloads `held` and the bound is checked again. With 7 of 8 MiB held
        // and two threads asking for 1 MiB each, one gets it and the other is refused.
        if (held + sizeBytes > limits_.totalMemoryBytes) return false;
    } while (!heldBytes_.compare_exchange_weak(held, held + sizeBytes));
    return true;
}

void OrderedEntryWriter::ReleaseMemory(std::size_t sizeBytes) {
    if (sizeBytes > 0) heldBytes_.fetch_sub(sizeBytes);
}

void OrderedEntryWriter::Fail(std::exception_ptr error) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (!error_) error_ = std::move(error);
    // Set under the mutex so that a thread in WaitForTurn cannot miss it between testing its
    // condition and going to sleep.
    aborted_ = true;
    turnChanged_.notify_all();
}

}  // namespace teishutsu::zip
