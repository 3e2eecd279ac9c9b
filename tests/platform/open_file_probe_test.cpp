/*
 * Checks a probe that tells whether another process has a file open. The tests run once for each
 * of two methods, one that starts with a file lease and one that only scans processes, and both
 * must give the same answers. Child processes play the other holder, and the probe is asked either
 * for one file by its kit path or for a batch of native paths. It must leave nothing of its own
 * open, or it would disturb the next probe or a program that wants to write.
 */
#include "platform/open_file_probe.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "common/kit_path.h"
#include "platform/file_system.h"
#include "platform/holding_child.h"

namespace teishutsu {
namespace {

namespace fs = std::filesystem;

// True when this process has a descriptor open on the file.
bool HeldBySelf(const fs::path& file) {
    struct stat target {};
    // A file that cannot be examined counts as not held.
    if (::stat(file.c_str(), &target) != 0) return false;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        struct stat info {};
        // stat follows the links in /proc/self/fd to the open files. Device and inode are compared
        // because a path may spell the same file differently.
        if (::stat(entry.path().c_str(), &info) == 0 && info.st_dev == target.st_dev &&
            info.st_ino == target.st_ino) {
            return true;
        }
    }
    return false;
}

class OpenFileProbeTest : public ::testing::TestWithParam<SystemOpenFileProbe::Method> {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "teishutsu-probe-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        // The name is not ASCII, so the tests also cover its conversion to a kit path and its use
        // in lock file names.
        file_ = root_ / "解答.xlsx";
        std::ofstream(file_) << "answer";
        kitFile_ = *KitPathFromNative(file_.string());
    }
    void TearDown() override { fs::remove_all(root_); }

    FileHold Probe() const { return SystemOpenFileProbe(GetParam()).ProbeOne(kitFile_); }

    // Keeps the order of the answers, which the batch tests compare place by place with the paths
    // they passed.
    static std::vector<FileHold> Holds(const std::vector<std::string>& nativePaths) {
        std::vector<FileHold> holds;
        for (const ProbedFile& file : SystemOpenFileProbe(GetParam()).Examine(nativePaths)) {
            holds.push_back(file.hold);
        }
        return holds;
    }

    fs::path root_;
    fs::path file_;
    Text kitFile_;
};

TEST_P(OpenFileProbeTest, AFileNobodyHoldsIsFreeAndTheProbeKeepsNoDescriptor) {
    EXPECT_EQ(Probe(), FileHold::kFree);
    EXPECT_FALSE(HeldBySelf(file_));
    // A second probe right after the first would fail if the first had left
    // a descriptor or a lease behind, and so would an open for writing that
    // may not wait for a lease to be broken.
    EXPECT_EQ(Probe(), FileHold::kFree);
    const int writer = ::open(file_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    EXPECT_GE(writer, 0) << std::strerror(errno);
    if (writer >= 0) ::close(writer);
}

TEST_P(OpenFileProbeTest, AReaderOrWriterInAnotherProcessHoldsTheFileUntilItEnds) {
    // Read-only is the telling case: Linux grants a read lease beside other readers, so a check
    // that looked for writers alone would call the file free.
    for (const int flags : {O_RDONLY, O_WRONLY | O_APPEND, O_RDWR}) {
        HoldingChild child(file_.string(), flags);
        // Without this check, a child that failed to open the file would look like a probe that
        // missed a holder.
        ASSERT_TRUE(child.opened());
        EXPECT_EQ(Probe(), FileHold::kHeldElsewhere) << "open flags " << flags;
        child.End();
        EXPECT_EQ(Probe(), FileHold::kFree) << "open flags " << flags;
    }
}

// A crashed suite leaves its lock files behind: the probe reports them
// beside a free file and leaves the verdict to the caller.
TEST_P(OpenFileProbeTest, OfficeLockFilesBesideTheFileAreReportedNotTakenAsAHold) {
    const SystemOpenFileProbe probe(GetParam());
    // LibreOffice names its lock file in the first way, Microsoft Office in the second.
    for (const std::string lockName : {".~lock.解答.xlsx#", "~$解答.xlsx"}) {
        const fs::path lock = root_ / lockName;
        std::ofstream(lock) << ",user,host,01.01.2024 10:00,file:///home/user/.config;";
        const ProbedFile locked = probe.Examine({file_.string()}).front();
        EXPECT_EQ(locked.hold, FileHold::kFree) << lockName;
        EXPECT_TRUE(locked.officeLockFile) << lockName;
        EXPECT_TRUE(locked.lastWrite.has_value()) << lockName;
        // Removed within the round, so that the second name is tested by itself and the report is
        // seen to go away with the file.
        fs::remove(lock);
        EXPECT_FALSE(probe.Examine({file_.string()}).front().officeLockFile) << lockName;
    }
    // A lock file of another document says nothing about this one.
    std::ofstream(root_ / ".~lock.other.xlsx#") << "x";
    EXPECT_FALSE(probe.Examine({file_.string()}).front().officeLockFile);
}

TEST_P(OpenFileProbeTest, MissingFilesAndFoldersCannotBeOpened) {
    fs::create_directory(root_ / "sub");
    // The folder exists and could be opened for reading, yet it counts as kCannotOpen. The free
    // file comes last to show that failures before it do not end the batch.
    const auto holds =
        Holds({(root_ / "missing.xlsx").string(), (root_ / "sub").string(), file_.string()});
    EXPECT_EQ(holds, (std::vector<FileHold>{FileHold::kCannotOpen, FileHold::kCannotOpen,
                                            FileHold::kFree}));
}

TEST_P(OpenFileProbeTest, OneBatchAnswersEachFileForItself) {
    const fs::path other = root_ / "b.docx";
    std::ofstream(other) << "b";
    HoldingChild child(other.string(), O_RDONLY);
    ASSERT_TRUE(child.opened());
    // The same free file stands on both sides of the held one: a duplicate gets its own answer,
    // and a hold does not spill over to its neighbours.
    const auto holds = Holds({file_.string(), other.string(), file_.string()});
    EXPECT_EQ(holds,
              (std::vector<FileHold>{FileHold::kFree, FileHold::kHeldElsewhere, FileHold::kFree}));
}

TEST_P(OpenFileProbeTest, AnUnreadableFileCannotBeOpened) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    // TearDown can still delete the file, since removal needs rights on the folder and not on the
    // file.
    fs::permissions(file_, fs::perms::none);
    EXPECT_EQ(Probe(), FileHold::kCannotOpen);
}

INSTANTIATE_TEST_SUITE_P(Methods, OpenFileProbeTest,
                         ::testing::Values(SystemOpenFileProbe::Method::kLeaseFirst,
                                           SystemOpenFileProbe::Method::kProcessScanOnly),
                         [](const auto& param) {
                             // GoogleTest appends this to the test names and accepts only letters,
                             // digits and underscores in it.
                             return param.param == SystemOpenFileProbe::Method::kLeaseFirst
                                        ? std::string("Lease")
                                        : std::string("ProcessScan");
                         });

}  // namespace
}  // namespace teishutsu
