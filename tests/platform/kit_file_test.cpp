/*
 * Checks that reading and resolving files stays within one folder tree, even when links inside it
 * lead elsewhere. The fixture reaches the tree through a link, so a link above the files must not
 * count as leaving it. One test compares the state and bytes of a bounded read with a query for
 * the state alone; the other checks which native path, if any, a write may go to.
 */
#include "platform/kit_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/file_system.h"

namespace teishutsu {
namespace {

namespace fs = std::filesystem;

// A kit folder (reached through a link of its own, as a kit on another
// disk is) and a folder beside it that is outside the kit.
class KitFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "teishutsu-kitfile-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        fs::create_directories(root_ / "real-kit" / "system");
        fs::create_directories(root_ / "outside");
        fs::create_directory_symlink(root_ / "real-kit", root_ / "kit");
        // The kit folder's path is passed with a closing backslash, apart from the full path of
        // the file asked for.
        kit_ = *KitPathFromNative((root_ / "kit").string()) + "\\";
    }
    void TearDown() override { fs::remove_all(root_); }

    fs::path Kit(const char* relative) const { return root_ / "kit" / relative; }
    Text KitPath(const char* relative) const { return *KitPathFromNative(Kit(relative).string()); }
    static void Put(const fs::path& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }

    fs::path root_;
    Text kit_;
};

TEST_F(KitFileTest, OnlyRegularFilesInsideTheKitAreRead) {
    Put(Kit("system/system.ini"), "[a]\r\n");
    Put(root_ / "outside" / "shadow", "secret");
    fs::create_symlink("system.ini", Kit("system/inside-link.ini"));
    fs::create_symlink(root_ / "outside" / "shadow", Kit("system/outside-link.ini"));
    // Reading /dev/zero would never reach an end, and a plain open of the FIFO below would wait
    // for a writer that never comes. Both have to be recognised by their type.
    fs::create_symlink("/dev/zero", Kit("system/zero.ini"));
    ASSERT_EQ(::mkfifo(Kit("system/fifo.ini").c_str(), 0644), 0);
    // One byte more than the limit of 64 given to ReadKitFile below.
    Put(Kit("system/big.ini"), std::string(65, 'x'));

    struct Case {
        const char* file;
        KitFileState state;
    };
    // A link to a file outside is reported like a file that does not exist, and its contents are
    // not returned.
    const Case cases[] = {
        {"system/system.ini", KitFileState::kRead},
        {"system/inside-link.ini", KitFileState::kRead},
        {"system/missing.ini", KitFileState::kMissing},
        {"nofolder/missing.ini", KitFileState::kMissing},
        {"system/outside-link.ini", KitFileState::kMissing},
        {"system/zero.ini", KitFileState::kNotRegular},
        {"system/fifo.ini", KitFileState::kNotRegular},
        {"system", KitFileState::kNotRegular},
        {"system/big.ini", KitFileState::kTooLarge},
    };
    for (const Case& c : cases) {
        const KitFileContents contents = ReadKitFile(kit_, KitPath(c.file), 64);
        EXPECT_EQ(contents.state, c.state) << c.file;
        if (c.state == KitFileState::kRead) {
            EXPECT_EQ(contents.bytes, "[a]\r\n") << c.file;
        } else {
            EXPECT_EQ(contents.bytes, "") << c.file;
        }
        // KitFileStateOf is given no size limit, so it has no ground to answer kTooLarge.
        if (c.state != KitFileState::kTooLarge) {
            EXPECT_EQ(KitFileStateOf(kit_, KitPath(c.file)), c.state) << c.file;
        }
    }
}

TEST_F(KitFileTest, WritesReachOnlyPlacesInsideTheKit) {
    Put(Kit("system/shiken.ini"), "");
    fs::create_symlink("shiken.ini", Kit("system/inside-link.ini"));
    // The target does not exist. The link must be refused all the same, because a write through it
    // would create the file outside the kit.
    fs::create_symlink(root_ / "outside" / "target.ini", Kit("system/outside-link.ini"));
    fs::create_directory_symlink(root_ / "outside", Kit("linked-out"));

    const std::string real = (root_ / "real-kit" / "system").string();
    // Answers name the real folder, with the links resolved: "kit" becomes "real-kit", and the
    // inside link becomes its target.
    EXPECT_EQ(ResolveInsideKit(kit_, KitPath("system/shiken.ini")), real + "/shiken.ini");
    EXPECT_EQ(ResolveInsideKit(kit_, KitPath("system/inside-link.ini")), real + "/shiken.ini");
    // The file may be new, but its folder must exist and lie inside the kit, as the last two cases
    // show.
    EXPECT_EQ(ResolveInsideKit(kit_, KitPath("system/new.ini")), real + "/new.ini");
    EXPECT_EQ(ResolveInsideKit(kit_, KitPath("system/outside-link.ini")), std::nullopt);
    EXPECT_EQ(ResolveInsideKit(kit_, KitPath("linked-out/new.ini")), std::nullopt);
    EXPECT_EQ(ResolveInsideKit(kit_, KitPath("nofolder/new.ini")), std::nullopt);
}

}  // namespace
}  // namespace teishutsu
