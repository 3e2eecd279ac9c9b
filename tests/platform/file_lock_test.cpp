#include "platform/file_lock.h"

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/file_system.h"
#include "zip/zip_test_support.h"

namespace teishutsu {
namespace {

namespace fs = std::filesystem;

struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
};

Identity IdentityOf(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return {status.st_dev, status.st_ino};
}

// How many descriptors of this process are open on the file `file`: what
// the test watches to know where a waiting lock has got to.
int DescriptorsOn(const Identity& file) {
    int count = 0;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        struct stat status {};
        if (::stat(entry.path().c_str(), &status) == 0 && status.st_dev == file.device &&
            status.st_ino == file.inode) {
            ++count;
        }
    }
    return count;
}

template <typename Condition>
void WaitUntil(Condition condition) {
    while (!condition()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// A build waiting on the lock file when it was removed, and a later build
// that made a new one and holds it: when the first holder ends, the waiting
// build must not run beside the later one (it once took the lock of the
// removed file and did).
TEST(FileLock, ALockOnAFileNoLongerAtItsNameIsLetGo) {
    const testing::TempFolder temp;
    const fs::path native = temp.path() / "temp.zip.lock";
    const Text path = *KitPathFromNative(native.string());

    std::optional<FileLock> first = FileLock::Acquire(path, std::chrono::milliseconds(0));
    ASSERT_EQ(first->state(), FileLock::State::kAcquired);
    const Identity removed = IdentityOf(native);

    // Waits far longer than the test takes: it ends when the lock comes.
    auto waiting = std::async(std::launch::async,
                              [&] { return FileLock::Acquire(path, std::chrono::minutes(10)); });
    WaitUntil([&] { return DescriptorsOn(removed) == 2; });

    fs::remove(native);
    std::optional<FileLock> later = FileLock::Acquire(path, std::chrono::milliseconds(0));
    ASSERT_EQ(later->state(), FileLock::State::kAcquired);
    const Identity current = IdentityOf(native);

    first.reset();
    // Either the waiting build took the removed file's lock (the fault), or
    // it let that file go and waits on the one at the name.
    WaitUntil([&] {
        return waiting.wait_for(std::chrono::seconds(0)) == std::future_status::ready ||
               DescriptorsOn(current) == 2;
    });
    EXPECT_NE(waiting.wait_for(std::chrono::seconds(0)), std::future_status::ready)
        << "a second build got in beside the later one";

    later.reset();
    const FileLock got = waiting.get();
    EXPECT_EQ(got.state(), FileLock::State::kAcquired);
    // What it holds is the lock of the file at the name.
    EXPECT_EQ(FileLock::Acquire(path, std::chrono::milliseconds(0)).state(),
              FileLock::State::kHeldElsewhere);
}

}  // namespace
}  // namespace teishutsu
