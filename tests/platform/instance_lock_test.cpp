/*
 * Exercises a lock file that one holder at a time can have: who gets it, when it comes free, and
 * which path it uses by default. The fixture gives its tests a new temporary folder, so their lock
 * paths do not meet those of a parallel run. A lock lasts as long as the object that took it, so
 * the tests release it by leaving a scope, resetting an optional or killing a child process. The
 * file stays behind after a release, so its presence says nothing about a holder. Tests of the
 * default path steer it through environment variables, which a guard object restores.
 */
#include "platform/instance_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace teishutsu {
namespace {

namespace fs = std::filesystem;
using State = InstanceLock::State;

class InstanceLockTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X's in place, so it needs this writable string,
        // which afterwards holds the real folder name.
        std::string pattern = (fs::temp_directory_path() / "teishutsu-lock-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        // The file itself is not created here; tests rely on starting without one.
        path_ = (root_ / "guard.lock").string();
    }
    void TearDown() override { fs::remove_all(root_); }

    fs::path root_;
    std::string path_;
};

TEST_F(InstanceLockTest, SecondTakerIsRefusedUntilTheFirstLetsGo) {
    {
        InstanceLock first = InstanceLock::TryAcquire(path_);
        ASSERT_EQ(first.state(), State::kAcquired);
        // A second open file description conflicts like a second process.
        EXPECT_EQ(InstanceLock::TryAcquire(path_).state(), State::kHeldElsewhere);
        // The move has to carry the lock along: the next attempt is still refused, although
        // `first` no longer owns it.
        InstanceLock moved = std::move(first);
        EXPECT_EQ(InstanceLock::TryAcquire(path_).state(), State::kHeldElsewhere);
    }
    EXPECT_EQ(InstanceLock::TryAcquire(path_).state(), State::kAcquired);
    // Holding and releasing leave the file empty, and its mode is exactly 0600, so other ordinary
    // users cannot open it.
    EXPECT_EQ(fs::file_size(path_), 0U);
    EXPECT_EQ(fs::status(path_).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(InstanceLockTest, AKilledHolderFreesTheLock) {
    // The child sends one byte through this pipe once it has tried the lock, so the parent cannot
    // probe too early.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child must not return into the test framework, so it waits here for SIGKILL and has
    // _exit behind that.
    if (child == 0) {
        InstanceLock lock = InstanceLock::TryAcquire(path_);
        const char answer = lock.state() == State::kAcquired ? 'y' : 'n';
        (void)::write(ready[1], &answer, 1);
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    char answer = 0;
    // With the parent's own write end closed, a child that dies early gives end of file and a
    // failed assertion instead of a read that blocks forever.
    ASSERT_EQ(::read(ready[0], &answer, 1), 1);
    ::close(ready[0]);
    ASSERT_EQ(answer, 'y');

    EXPECT_EQ(InstanceLock::TryAcquire(path_).state(), State::kHeldElsewhere);
    ::kill(child, SIGKILL);
    // SIGKILL takes effect in its own time. Waiting for the child guarantees that its descriptors
    // are closed before the lock is tried again.
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_EQ(InstanceLock::TryAcquire(path_).state(), State::kAcquired);
}

TEST_F(InstanceLockTest, AProgramStartedByTheHolderDoesNotKeepTheLock) {
    // The optional lets the test drop the lock at a chosen moment while the started program is
    // still running.
    std::optional<InstanceLock> lock(InstanceLock::TryAcquire(path_));
    ASSERT_EQ(lock->state(), State::kAcquired);
    // The write end closes on exec, so end of file tells that the exec is done.
    int execDone[2];
    ASSERT_EQ(::pipe2(execDone, O_CLOEXEC), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::execlp("sleep", "sleep", "30", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(execDone[1]);
    char ignored = 0;
    EXPECT_EQ(::read(execDone[0], &ignored, 1), 0);
    ::close(execDone[0]);
    lock.reset();
    // Had the descriptor survived the exec, the sleeping child would hold it.
    EXPECT_EQ(InstanceLock::TryAcquire(path_).state(), State::kAcquired);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
}

TEST_F(InstanceLockTest, ASymbolicLinkOrMissingFolderIsNotUsed) {
    const std::string target = (root_ / "elsewhere").string();
    // The link's target holds four bytes. The size check below shows that the refused attempt did
    // not truncate it through the link.
    std::ofstream(target) << "keep";
    fs::create_symlink(target, path_);
    EXPECT_EQ(InstanceLock::TryAcquire(path_).state(), State::kUnavailable);
    EXPECT_EQ(fs::file_size(target), 4U);

    EXPECT_EQ(InstanceLock::TryAcquire((root_ / "missing" / "x.lock").string()).state(),
              State::kUnavailable);
}

// Sets environment variables for one test and puts the old values back.
class ScopedEnvironment {
  public:
    // The old value has to be remembered before setenv replaces it.
    void Set(const char* name, const std::string& value) {
        Remember(name);
        ::setenv(name, value.c_str(), 1);
    }
    void Unset(const char* name) {
        Remember(name);
        ::unsetenv(name);
    }
    ~ScopedEnvironment() {
        // An empty optional means the variable did not exist before, so it is removed rather than
        // set to an empty string.
        for (const auto& [name, value] : saved_) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
    }

  private:
    // Keeps the value from before the first change and ignores later ones. XDG_RUNTIME_DIR is
    // changed four times in one test, yet the destructor must bring back the original. The value
    // is copied because a later setenv may invalidate the pointer from getenv.
    void Remember(const char* name) {
        for (const auto& entry : saved_) {
            if (entry.first == name) return;
        }
        const char* value = std::getenv(name);
        saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(InstanceLockTest, LockPathFollowsTheRuntimeFolder) {
    ScopedEnvironment environment;
    environment.Set("XDG_SESSION_ID", "7");
    environment.Set("DISPLAY", ":1");
    // The shared /tmp needs the user id in the name: for user 1000 it ends in "-1000-7-_1.lock".
    // The name inside the runtime folder goes without it.
    const std::string fallback =
        "/tmp/ZozozavaDoreraz_Udazi-" + std::to_string(::getuid()) + "-7-_1.lock";

    environment.Set("XDG_RUNTIME_DIR", root_.string());
    EXPECT_EQ(DefaultInstanceLockPath(), (root_ / "ZozozavaDoreraz_Udazi-7-_1.lock").string());
    environment.Unset("XDG_RUNTIME_DIR");
    EXPECT_EQ(DefaultInstanceLockPath(), fallback);
    // An empty variable counts the same as one that is not set.
    environment.Set("XDG_RUNTIME_DIR", "");
    EXPECT_EQ(DefaultInstanceLockPath(), fallback);

    // A runtime folder that cannot hold the file falls back to the fixed one.
    environment.Set("XDG_RUNTIME_DIR", (root_ / "missing").string());
    InstanceLock lock = InstanceLock::TryAcquireDefault();
    // The fixed path lies outside the test's folder, so another process of the user may hold it.
    // Both kAcquired and kHeldElsewhere are therefore accepted.
    EXPECT_NE(lock.state(), State::kUnavailable);
}

TEST(InstanceLockKey, NamesTheSessionAndTheDisplayAndNothingElse) {
    // The session and the display are joined by a hyphen, with "none" for an empty one.
    // "localhost:10.0" loses its ".0" and its colon becomes an underscore, giving "localhost_10".
    // Slashes and the hyphen in "wayland-0" become underscores too, while the dots of "../.."
    // stay.
    const struct {
        const char* session;
        const char* display;
        const char* key;
    } cases[] = {
        {"3", ":0", "3-_0"},
        {"3", ":0.0", "3-_0"},  // the screen number is not another display
        {"3", ":1", "3-_1"},
        {"c2", "localhost:10.0", "c2-localhost_10"},
        {"", "wayland-0", "none-wayland_0"},
        {"", "", "none-none"},
        {"../..", "/tmp/x", ".._..-_tmp_x"},  // never a path of its own
    };
    for (const auto& c : cases) {
        EXPECT_EQ(InstanceLockKey(c.session, c.display), c.key) << c.session << " " << c.display;
    }
}

// A copy on another display or in another login session of the same user
// once found the lock of the first and ended silently.
TEST_F(InstanceLockTest, AnotherSessionOrDisplayHasALockOfItsOwn) {
    ScopedEnvironment environment;
    environment.Set("XDG_RUNTIME_DIR", root_.string());
    environment.Set("XDG_SESSION_ID", "3");
    environment.Set("DISPLAY", ":0");
    InstanceLock first = InstanceLock::TryAcquireDefault();
    ASSERT_EQ(first.state(), State::kAcquired);
    EXPECT_EQ(InstanceLock::TryAcquireDefault().state(), State::kHeldElsewhere);
    environment.Set("DISPLAY", ":0.0");
    EXPECT_EQ(InstanceLock::TryAcquireDefault().state(), State::kHeldElsewhere);

    environment.Set("DISPLAY", ":1");
    // The temporary lets its lock go at the end of the statement, while `first` keeps display :0
    // of session 3 locked throughout.
    EXPECT_EQ(InstanceLock::TryAcquireDefault().state(), State::kAcquired);
    // Back to the display that is locked, so that the session alone makes the difference.
    environment.Set("DISPLAY", ":0");
    environment.Set("XDG_SESSION_ID", "4");
    EXPECT_EQ(InstanceLock::TryAcquireDefault().state(), State::kAcquired);
}

TEST_F(InstanceLockTest, TheHolderIsFoundWithoutTakingTheLock) {
    EXPECT_EQ(InstanceLockHolder(path_), std::nullopt);  // no file yet
    {
        InstanceLock lock = InstanceLock::TryAcquire(path_);
        ASSERT_EQ(lock.state(), State::kAcquired);
        // The holder is reported by process id, even when the process that asks is the holder.
        EXPECT_EQ(InstanceLockHolder(path_), ::getpid());
        EXPECT_EQ(InstanceLockHolder((root_ / "other.lock").string()), std::nullopt);
    }
    EXPECT_EQ(InstanceLockHolder(path_), std::nullopt);  // the file stays, the lock is gone
    EXPECT_TRUE(fs::exists(path_));
}

}  // namespace
}  // namespace teishutsu
