// Running work on threads: the one piece every pipeline of the archive uses
// (the writer's entries, the pieces of one large entry, the read-back
// check's readers and its read-ahead), so that starting, waiting for and
// joining threads, the calling thread's progress reports while they work,
// and how many threads there are, are written once.
//
// The pipelines keep their own order and bounds (which entry is written
// next, how much each may hold); what runs on the threads is their
// single-threaded code.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace teishutsu {

// The number of threads a pipeline runs when not told: one for each of the
// `usableProcessors` the process may run on (platform/processors.h), at
// most 8, one on a single processor.
int DefaultThreadCount(int usableProcessors);

// `requested` when it is above 0, else DefaultThreadCount(usableProcessors).
int ThreadCountSetting(int requested, int usableProcessors);

// How often the calling thread hears of the work while threads do it: often
// enough for a progress bar to move smoothly, rarely enough to cost nothing.
inline constexpr std::chrono::milliseconds kProgressPollPeriod{20};

// Threads started one by one and joined together. A thread's body that
// raises ends that thread; the first such error is raised by Wait, after
// every thread has ended. Every thread is joined by Wait or, at the latest,
// by the destructor: the owner must first make the bodies return (tell them
// to stop) when it gives up early.
class WorkThreads {
  public:
    WorkThreads() = default;
    WorkThreads(const WorkThreads&) = delete;
    WorkThreads& operator=(const WorkThreads&) = delete;
    ~WorkThreads();

    void Start(std::function<void()> body);
    std::size_t Count() const { return threads_.size(); }

    // Waits until every thread has ended, calling `idle` on the calling
    // thread every kProgressPollPeriod meanwhile (never once they have all
    // ended), then joins them and raises the first error of a body. An
    // error raised by `idle` is raised after the threads ended too, and
    // `idle` is not called again; the bodies are not told, so `idle` itself
    // tells them to stop before it raises.
    void Wait(const std::function<void()>& idle = {});

  private:
    void JoinAll();

    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable ended_;
    std::size_t running_ = 0;   // under mutex_
    std::exception_ptr error_;  // under mutex_
};

// Work counted on several threads and reported from one: the threads add
// what they did, the reporting thread takes what was added since it last
// looked.
class ProgressTally {
  public:
    void Add(std::uint64_t units) { unreported_.fetch_add(units, std::memory_order_relaxed); }
    std::uint64_t Take() { return unreported_.exchange(0, std::memory_order_relaxed); }

  private:
    std::atomic<std::uint64_t> unreported_{0};
};

}  // namespace teishutsu
