/*
 * Checks that the processor count follows the calling thread's affinity mask. A guard object saves
 * the mask when the test starts and puts it back when the test leaves, by a failed ASSERT too. In
 * between, the test narrows the thread to the first few saved processors and asks for the count
 * again.
 */
#include "platform/processors.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace teishutsu {
namespace {

// Narrows the calling thread's affinity, which is what a launcher's
// narrowing gives every thread of the process, and puts it back after.
class NarrowedAffinity {
  public:
    NarrowedAffinity() { sched_getaffinity(0, sizeof original_, &original_); }
    ~NarrowedAffinity() { sched_setaffinity(0, sizeof original_, &original_); }
    NarrowedAffinity(const NarrowedAffinity&) = delete;
    NarrowedAffinity& operator=(const NarrowedAffinity&) = delete;

    // Reads the saved mask, not the current one, so the list stays complete while the thread is
    // narrowed.
    std::vector<std::size_t> Processors() const {
        std::vector<std::size_t> processors;
        for (std::size_t cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (CPU_ISSET(cpu, &original_)) processors.push_back(cpu);
        }
        return processors;
    }
    static bool NarrowTo(const std::vector<std::size_t>& processors) {
        cpu_set_t mask;
        CPU_ZERO(&mask);
        for (const std::size_t cpu : processors) CPU_SET(cpu, &mask);
        return sched_setaffinity(0, sizeof mask, &mask) == 0;
    }

  private:
    cpu_set_t original_{};
};

TEST(UsableProcessorCount, CountsTheProcessorsOfTheAffinityMaskNotOfTheMachine) {
    NarrowedAffinity affinity;
    const std::vector<std::size_t> all = affinity.Processors();
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(UsableProcessorCount(), static_cast<int>(all.size()));
    // Tries one processor, then two where the mask has them; on a one-processor mask only the
    // first pass runs.
    for (std::size_t count = 1; count <= std::min<std::size_t>(all.size(), 2); ++count) {
        const std::vector<std::size_t> some(all.begin(),
                                            all.begin() + static_cast<std::ptrdiff_t>(count));
        ASSERT_TRUE(NarrowedAffinity::NarrowTo(some));
        EXPECT_EQ(UsableProcessorCount(), static_cast<int>(count));
    }
}

}  // namespace
}  // namespace teishutsu
