#include "base/reuse_pool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

namespace teishutsu {
namespace {

using Buffer = std::vector<std::uint8_t>;

TEST(ReusePoolTest, AReturnedObjectComesBackAsItWasLeft) {
    ReusePool<Buffer> pool;
    const Buffer* first = nullptr;
    {
        const auto lease = pool.Take();
        EXPECT_TRUE(lease->empty());
        lease->assign(5000, 7);
        first = &*lease;
    }
    const auto again = pool.Take();
    EXPECT_EQ(&*again, first);
    EXPECT_EQ(again->size(), 5000U);
    EXPECT_GE(again->capacity(), 5000U);
}

TEST(ReusePoolTest, LeasesHeldAtOnceHaveObjectsOfTheirOwn) {
    // A run inside a run on one thread takes a second one.
    ReusePool<Buffer> pool;
    const auto outer = pool.Take();
    const auto inner = pool.Take();
    EXPECT_NE(&*outer, &*inner);
}

TEST(ReusePoolTest, TheLastReturnedIsTheFirstGivenAndNoMoreAreMadeThanWereInUse) {
    ReusePool<Buffer> pool;
    const Buffer* a = nullptr;
    const Buffer* b = nullptr;
    {
        const auto first = pool.Take();
        const auto second = pool.Take();
        a = &*first;
        b = &*second;
    }  // `second` goes back first, then `first`
    const auto x = pool.Take();
    const auto y = pool.Take();
    EXPECT_EQ(&*x, a);
    EXPECT_EQ(&*y, b);
}

TEST(ReusePoolTest, AMovedLeaseReturnsItsObjectOnce) {
    ReusePool<Buffer> pool;
    const Buffer* taken = nullptr;
    {
        auto lease = pool.Take();
        taken = &*lease;
        const auto moved = std::move(lease);
        EXPECT_EQ(&*moved, taken);
    }
    const auto one = pool.Take();
    const auto two = pool.Take();
    EXPECT_EQ(&*one, taken);
    EXPECT_NE(&*two, taken);
}

// Threads that take and return while others do: each object is in one
// lease at a time (a buffer shared by two would show the other's bytes),
// and what a thread leaves is freed by the pool, not at the thread's end.
TEST(ReusePoolTest, ThreadsTakingAtOnceNeverShareAnObject) {
    ReusePool<Buffer> pool;
    constexpr int kThreads = 6;
    constexpr int kRounds = 2000;
    std::vector<int> mixed(kThreads, 0);
    {
        std::vector<std::jthread> threads;
        threads.reserve(kThreads);
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&pool, &mixed, t] {
                const auto mark = static_cast<std::uint8_t>(t + 1);
                for (int round = 0; round < kRounds; ++round) {
                    const auto lease = pool.Take();
                    lease->assign(64, mark);
                    for (const std::uint8_t byte : *lease) {
                        if (byte != mark) ++mixed[static_cast<std::size_t>(t)];
                    }
                }
            });
        }
    }
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(mixed[static_cast<std::size_t>(t)], 0) << t;
}

}  // namespace
}  // namespace teishutsu
