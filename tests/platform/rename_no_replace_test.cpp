#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/file_system.h"
#include "platform/fuse_image.h"
#include "platform/refused_syscall.h"
#include "zip/zip_test_support.h"

namespace teishutsu {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::WriteFile;

Text Kit(const fs::path& path) {
    return *KitPathFromNative(path.string());
}

// Renames a fresh file onto a free name, then another onto a taken one, in
// `folder`: 0 when the first took `way` and the second failed with EEXIST
// leaving both files as they were; another number says what went wrong.
int RenameBothWays(const fs::path& folder, NameRivals rivals, RenameWay way) {
    WriteFile(folder / "new.zip", "new");
    fs::remove(folder / "free.jkp");
    if (RenameNoReplace(Kit(folder / "new.zip"), Kit(folder / "free.jkp"), rivals) != way) return 1;
    if (ReadFile(folder / "free.jkp") != "new" || ::access((folder / "new.zip").c_str(), F_OK) == 0)
        return 2;
    WriteFile(folder / "second.zip", "second");
    WriteFile(folder / "taken.jkp", "taken");
    errno = 0;
    if (RenameNoReplace(Kit(folder / "second.zip"), Kit(folder / "taken.jkp"), rivals)) return 3;
    if (errno != EEXIST) return 4;
    if (ReadFile(folder / "taken.jkp") != "taken" || ReadFile(folder / "second.zip") != "second")
        return 5;
    return 0;
}

// However the file system answers, a new name is made only where it was
// free; each refusal a FUSE or network file system gives leads to the next
// way, and the checked rename only for a caller under its lock.
TEST(RenameNoReplace, EveryRefusalLeadsToTheNextWayAndNoneReplacesAFile) {
    struct Case {
        const char* name;
        int oneStepRefusal;  // 0: renameat2 works
        int linkRefusal;     // 0: links work
        NameRivals rivals;
        std::optional<RenameWay> way;  // nothing: the rename fails
    };
    const Case cases[] = {
        {"every call there", 0, 0, NameRivals::kAnyone, RenameWay::kAtomic},
        {"no flag (FUSE)", EINVAL, 0, NameRivals::kAnyone, RenameWay::kLink},
        {"no renameat2 (old kernel)", ENOSYS, 0, NameRivals::kAnyone, RenameWay::kLink},
        {"flag not supported", EOPNOTSUPP, 0, NameRivals::kAnyone, RenameWay::kLink},
        {"no links (exFAT)", EINVAL, EPERM, NameRivals::kLockedOut, RenameWay::kCheckedRename},
        {"links not supported", EINVAL, EOPNOTSUPP, NameRivals::kLockedOut,
         RenameWay::kCheckedRename},
        {"no link call", ENOSYS, ENOSYS, NameRivals::kLockedOut, RenameWay::kCheckedRename},
        {"no links and no lock", EINVAL, EPERM, NameRivals::kAnyone, std::nullopt},
    };
    const testing::TempFolder temp;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = temp.path() / c.name;
        fs::create_directories(folder);
        EXPECT_EXIT(
            {
                if (c.oneStepRefusal != 0 && !RefuseSystemCall(SYS_renameat2, c.oneStepRefusal))
                    std::_Exit(10);
                if (c.linkRefusal != 0 && !RefuseSystemCall(SYS_linkat, c.linkRefusal))
                    std::_Exit(11);
                if (c.way) std::_Exit(RenameBothWays(folder, c.rivals, *c.way));
                // Without a safe way nothing happens, and the reason is the
                // file system's refusal.
                WriteFile(folder / "new.zip", "new");
                errno = 0;
                const Text from = Kit(folder / "new.zip");
                if (RenameNoReplace(from, Kit(folder / "free.jkp"), c.rivals)) std::_Exit(12);
                if (errno != c.linkRefusal) std::_Exit(13);
                std::_Exit(ReadFile(folder / "new.zip") == "new" &&
                                   ::access((folder / "free.jkp").c_str(), F_OK) != 0
                               ? 0
                               : 14);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

// The media exam PCs really use, through the drivers Linux mounts them with:
// exFAT has neither the one-step call nor links, NTFS has links.
struct MediumCase {
    const char* name;
    testing::FuseImage::Kind kind;
    RenameWay way;
    std::optional<RenameWay> unlockedWay;  // for a caller without the lock
};

class RenameOnMedium : public ::testing::TestWithParam<MediumCase> {};

TEST_P(RenameOnMedium, TheWayThatWorksThereIsTakenAndNoFileIsReplaced) {
    const MediumCase& c = GetParam();
    const testing::TempFolder temp;
    const testing::FuseImage image(c.kind, temp.path());
    if (!image.skipReason().empty()) GTEST_SKIP() << image.skipReason();
    const fs::path folder = image.mountPoint() / "kit";
    fs::create_directories(folder);
    EXPECT_EQ(ProbeRenameWay(Kit(folder), Kit(image.mountPoint())), c.way);
    EXPECT_EQ(RenameBothWays(folder, NameRivals::kLockedOut, c.way), 0);
    if (c.unlockedWay) {
        EXPECT_EQ(RenameBothWays(folder, NameRivals::kAnyone, *c.unlockedWay), 0);
    } else {
        WriteFile(folder / "alone.zip", "alone");
        EXPECT_FALSE(RenameNoReplace(Kit(folder / "alone.zip"), Kit(folder / "alone.jkp")));
        EXPECT_EQ(ReadFile(folder / "alone.zip"), "alone");
        EXPECT_FALSE(fs::exists(folder / "alone.jkp"));
    }
    if (c.kind == testing::FuseImage::Kind::kExfat) {
        // exFAT folds letter case: a name taken in other letters is taken.
        WriteFile(folder / "case.zip", "case");
        EXPECT_FALSE(RenameNoReplace(Kit(folder / "case.zip"), Kit(folder / "TAKEN.JKP"),
                                     NameRivals::kLockedOut));
        EXPECT_EQ(ReadFile(folder / "taken.jkp"), "taken");
    }
}

INSTANTIATE_TEST_SUITE_P(Media, RenameOnMedium,
                         ::testing::Values(MediumCase{"exFAT", testing::FuseImage::Kind::kExfat,
                                                      RenameWay::kCheckedRename, std::nullopt},
                                           MediumCase{"NTFS", testing::FuseImage::Kind::kNtfs,
                                                      RenameWay::kLink, RenameWay::kLink}),
                         [](const auto& param) { return std::string(param.param.name); });

// The probe leaves nothing behind and tells a folder it cannot use.
TEST(RenameNoReplace, TheProbeLeavesNothingBehind) {
    const testing::TempFolder temp;
    fs::create_directories(temp.path() / "from");
    fs::create_directories(temp.path() / "to");
    EXPECT_EQ(ProbeRenameWay(Kit(temp.path() / "from"), Kit(temp.path() / "to")),
              RenameWay::kAtomic);
    EXPECT_TRUE(fs::is_empty(temp.path() / "from"));
    EXPECT_TRUE(fs::is_empty(temp.path() / "to"));
    errno = 0;
    EXPECT_FALSE(ProbeRenameWay(Kit(temp.path() / "missing"), Kit(temp.path() / "to")));
    EXPECT_EQ(errno, ENOENT);
}

}  // namespace
}  // namespace teishutsu
