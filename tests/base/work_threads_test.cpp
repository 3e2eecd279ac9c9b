/*
 * Tests a group of worker threads, a counter they add to and the rule that picks a thread count.
 * Bodies are started on the group and joined by Wait, which can take a callback to run on the
 * calling thread meanwhile. Where order matters, the tests use a one-way gate instead of sleeping:
 * a body blocks until the caller, the callback or another body opens it. What a body captures by
 * reference is declared before the group, so it outlives the threads that use it.
 */
#include "base/work_threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace teishutsu {
namespace {

// A flag one thread raises and others wait for, without a clock.
class Gate {
  public:
    void Open() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            open_ = true;
        }
        changed_.notify_all();
    }
    void WaitOpen() {
        std::unique_lock<std::mutex> lock(mutex_);
        // The predicate lets a thread that arrives after Open pass at once, and sends one that
        // woke without it back to waiting.
        changed_.wait(lock, [&] { return open_; });
    }
    bool IsOpen() {
        const std::lock_guard<std::mutex> lock(mutex_);
        return open_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
};

TEST(WorkThreads, RunsEveryBodyOnceAndJoinsThemAll) {
    for (const int threads : {1, 2, 7}) {
        std::atomic<int> ran{0};
        WorkThreads pool;
        for (int i = 0; i < threads; ++i) pool.Start([&] { ++ran; });
        EXPECT_EQ(pool.Count(), static_cast<std::size_t>(threads));
        pool.Wait();
        EXPECT_EQ(ran.load(), threads) << threads << " threads";
        EXPECT_EQ(pool.Count(), 0U);
    }
}

// The calling thread hears of the work while it lasts: the bodies end only
// once it has been called.
TEST(WorkThreads, CallsIdleOnTheCallingThreadWhileTheBodiesWork) {
    Gate idled;
    WorkThreads pool;
    for (int i = 0; i < 3; ++i) pool.Start([&] { idled.WaitOpen(); });
    const std::thread::id caller = std::this_thread::get_id();
    std::vector<std::thread::id> idleThreads;
    pool.Wait([&] {
        idleThreads.push_back(std::this_thread::get_id());
        // Runs on every idle call; opening an open gate changes nothing.
        idled.Open();
    });
    ASSERT_FALSE(idleThreads.empty());
    for (const std::thread::id id : idleThreads) EXPECT_EQ(id, caller);
}

TEST(WorkThreads, WithoutThreadsWaitReturnsAtOnceAndNeverIdles) {
    WorkThreads pool;
    int idles = 0;
    pool.Wait([&] { ++idles; });
    EXPECT_EQ(idles, 0);
}

// A body's error reaches the caller, and only once every other body ended:
// nothing of the work runs on behind the error.
TEST(WorkThreads, RaisesTheFirstErrorOfABodyAfterEveryThreadEnded) {
    Gate failed;
    std::atomic<bool> otherEnded{false};
    WorkThreads pool;
    pool.Start([&] {
        // Opened just before the throw, so the other body is still unfinished when the error
        // arises; a Wait that raised it without joining could leave otherEnded false.
        failed.Open();
        throw std::runtime_error("body failed");
    });
    pool.Start([&] {
        failed.WaitOpen();
        otherEnded = true;
    });
    try {
        pool.Wait();
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "body failed");
    }
    EXPECT_TRUE(otherEnded.load());
}

// An error of the progress report ends the reports; the bodies, told to
// stop by the report itself, end, and the error is raised after them.
TEST(WorkThreads, RaisesAnErrorOfIdleAfterTheThreadsAndCallsItNoMore) {
    Gate stop;
    WorkThreads pool;
    for (int i = 0; i < 2; ++i) pool.Start([&] { stop.WaitOpen(); });
    int idles = 0;
    try {
        pool.Wait([&] {
            ++idles;
            // Must come before the throw: with the gate shut the bodies would never end and Wait
            // could not join them.
            stop.Open();
            throw std::runtime_error("report failed");
        });
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "report failed");
    }
    EXPECT_EQ(idles, 1);
    EXPECT_EQ(pool.Count(), 0U);
}

TEST(WorkThreads, TheDestructorJoinsThreadsNotWaitedFor) {
    std::atomic<int> ran{0};
    Gate release;
    {
        WorkThreads pool;
        for (int i = 0; i < 4; ++i) {
            pool.Start([&] {
                release.WaitOpen();
                ++ran;
            });
        }
        // Opened before the scope closes, or the joining destructor would block for good on the
        // waiting bodies.
        release.Open();
    }
    EXPECT_EQ(ran.load(), 4);
}

TEST(ProgressTally, HandsOnWhatThreadsAddedOnceEach) {
    ProgressTally tally;
    WorkThreads pool;
    for (int t = 0; t < 4; ++t) {
        pool.Start([&] {
            for (int i = 0; i < 1000; ++i) tally.Add(3);
        });
    }
    std::uint64_t taken = 0;
    // A plain integer is enough, as the callback runs on the thread that called Wait.
    pool.Wait([&] { taken += tally.Take(); });
    // Collects what was added after the last idle call, or everything if there was none.
    taken += tally.Take();
    EXPECT_EQ(taken, 4U * 1000U * 3U);
    EXPECT_EQ(tally.Take(), 0U);
}

TEST(ThreadCountSetting, TakesARequestAboveZeroElseOneThreadPerUsableProcessorUpToEight) {
    struct Case {
        int requested;
        int processors;
        int threads;
    };
    // A request of 3 stands even on 2 processors; 0 and -1 both fall back to the processor count,
    // where 15 is cut to 8 and 0 raised to 1.
    for (const Case& c : {Case{3, 2, 3}, Case{3, 16, 3}, Case{0, 1, 1}, Case{0, 2, 2},
                          Case{-1, 2, 2}, Case{0, 8, 8}, Case{0, 15, 8}, Case{0, 0, 1}}) {
        EXPECT_EQ(ThreadCountSetting(c.requested, c.processors), c.threads)
            << "requested " << c.requested << ", processors " << c.processors;
    }
}

}  // namespace
}  // namespace teishutsu
