// The mode and owner of a file as the proctor's advice needs them.
#include "platform/file_mode.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

namespace teishutsu {
namespace {

namespace fs = std::filesystem;

class FileModeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "teishutsu-mode-XXXXXX").string();
        // mkdtemp writes the unique name over the X's in place, so root_ is taken from the pattern
        // only afterwards. On failure root_ stays empty and TearDown finds nothing to remove.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
    }
    void TearDown() override { fs::remove_all(root_); }
    fs::path root_;
};

TEST_F(FileModeTest, BitsOwnerAndKindOfFilesFoldersAndLinks) {
    const struct {
        const char* name;
        ::mode_t mode;
        bool folder;
        // A bit for the group is enough: 0620 gives the rest of the world nothing and still counts
        // as access, while 0600 does not.
        bool othersMayAccess;
    } cases[] = {
        {"owner only", 0600, false, false},           {"readable by all", 0644, false, true},
        {"writable by the group", 0620, false, true}, {"nothing at all", 0000, false, false},
        {"a folder shut to all", 0000, true, false},  {"a folder open to all", 0755, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The case's name is also the file's name; the link made after the loop needs "readable by
        // all" to be there.
        const fs::path path = root_ / c.name;
        if (c.folder) {
            fs::create_directory(path);
        } else {
            std::ofstream(path) << "x";
        }
        // The mode is set after creation because the umask could take bits from it, and an
        // ordinary user could not open a file already at 0000 to write it.
        ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
        const std::optional<FileMode> mode = NativeFileMode(path.string());
        ASSERT_TRUE(mode.has_value());
        EXPECT_EQ(mode->permissionBits, c.mode);
        EXPECT_TRUE(mode->ownedByUser);
        EXPECT_EQ(mode->isFolder, c.folder);
        EXPECT_FALSE(mode->isLink);
        EXPECT_EQ(mode->OthersMayAccess(), c.othersMayAccess);
    }

    // A link: the mode is its target's, and it says it was a link.
    fs::create_symlink(root_ / "readable by all", root_ / "link");
    const std::optional<FileMode> linked = NativeFileMode((root_ / "link").string());
    ASSERT_TRUE(linked.has_value());
    EXPECT_TRUE(linked->isLink);
    // A link's own permission bits read 0777 on Linux, so 0644 has to come from the target.
    EXPECT_EQ(linked->permissionBits, 0644U);

    fs::create_symlink(root_ / "missing", root_ / "dangling");
    EXPECT_FALSE(NativeFileMode((root_ / "dangling").string()).has_value());
    EXPECT_FALSE(NativeFileMode((root_ / "missing").string()).has_value());
}

TEST_F(FileModeTest, AnotherUsersFileIsNotTheUsers) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a file away";
    const fs::path path = root_ / "theirs";
    std::ofstream(path) << "x";
    // The owner given here differs from the effective user 0 that the test requires, so
    // ownedByUser must turn false.
    ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    const std::optional<FileMode> mode = NativeFileMode(path.string());
    ASSERT_TRUE(mode.has_value());
    EXPECT_FALSE(mode->ownedByUser);
    EXPECT_TRUE(RunsAsSuperuser());
    EXPECT_EQ(EffectiveUserName(), "root");
}

}  // namespace
}  // namespace teishutsu
