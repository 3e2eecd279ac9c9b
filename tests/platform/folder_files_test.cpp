#include "platform/folder_files.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "zip/zip_test_support.h"

namespace teishutsu {
namespace {

namespace fs = std::filesystem;

class FolderFilesTest : public ::testing::Test {
  protected:
    std::string Put(const std::string& relative, const std::string& content) const {
        const fs::path path = temp_.path() / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
        return path.string();
    }
    std::string PathOf(const std::string& relative) const {
        return (temp_.path() / relative).string();
    }
    // What Open gives for `path`: the file's bytes, or "errno N".
    static std::string Read(FolderFiles& files, const std::string& path) {
        FileHandle::Info info;
        FileHandle file = files.Open(path, FileHandle::Mode::kRead, info);
        if (!file.IsOpen()) return "errno " + std::to_string(errno);
        std::string bytes(info.sizeBytes, '\0');
        const auto count = file.ReadFull(bytes.data(), bytes.size());
        return count ? bytes.substr(0, *count) : "(not read)";
    }

    testing::TempFolder temp_;
};

// Paths of one folder after another and back: each is the file its whole
// path names, as OpenNative and NativeFileInfo find it, and a name that is
// not there fails as it would by its path.
TEST_F(FolderFilesTest, EachPathGivesTheFileItNamesWhicheverFolderCameBefore) {
    Put("a/x.txt", "a-x");
    Put("a/y.txt", "a-y");
    Put("b/x.txt", "b-x");
    Put("b/deeper/x.txt", "b-deeper-x");
    Put("top.txt", "top");
    struct Case {
        std::string relative;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"a/x.txt", "a-x"},
        {"a/y.txt", "a-y"},
        {"b/x.txt", "b-x"},
        {"a/x.txt", "a-x"},
        {"b/deeper/x.txt", "b-deeper-x"},
        {"top.txt", "top"},
        {"a/missing.txt", "errno " + std::to_string(ENOENT)},
        {"c/x.txt", "errno " + std::to_string(ENOENT)},
        {"a/y.txt", "a-y"},
        {"a", "errno " + std::to_string(FileHandle::kNotRegularFile)},
    };
    FolderFiles files;
    for (const Case& c : cases) {
        const std::string path = PathOf(c.relative);
        EXPECT_EQ(Read(files, path), c.expected) << c.relative;
        const auto viaFolder = files.InfoOf(path);
        const auto viaPath = NativeFileInfo(path);
        ASSERT_EQ(viaFolder.has_value(), viaPath.has_value()) << c.relative;
        if (viaPath) {
            EXPECT_TRUE(viaFolder->SameFileAs(*viaPath)) << c.relative;
            EXPECT_TRUE(viaFolder->SameContentStampAs(*viaPath)) << c.relative;
        }
    }
}

// A link at the name is followed as an open by path follows it, also out
// of the folder held.
TEST_F(FolderFilesTest, ALinkAtTheNameIsFollowed) {
    Put("other/target.txt", "target");
    fs::create_directories(temp_.path() / "a");
    fs::create_symlink("../other/target.txt", temp_.path() / "a/link.txt");
    FolderFiles files;
    Put("a/first.txt", "first");
    EXPECT_EQ(Read(files, PathOf("a/first.txt")), "first");
    EXPECT_EQ(Read(files, PathOf("a/link.txt")), "target");
    const auto info = files.InfoOf(PathOf("a/link.txt"));
    const auto target = NativeFileInfo(PathOf("other/target.txt"));
    ASSERT_TRUE(info && target);
    EXPECT_TRUE(info->SameFileAs(*target));
}

// A file saved by rename within the folder held is the new one, for the
// look-up as for the open: the writer's check that a source is still what
// it read depends on it.
TEST_F(FolderFilesTest, AFileReplacedInTheHeldFolderIsTheNewOne) {
    const std::string path = Put("a/answer.txt", "old");
    FolderFiles files;
    const auto before = files.InfoOf(path);
    ASSERT_TRUE(before);
    const std::string saved = Put("a/answer.txt.tmp", "new and longer");
    ASSERT_EQ(std::rename(saved.c_str(), path.c_str()), 0);
    const auto after = files.InfoOf(path);
    ASSERT_TRUE(after);
    EXPECT_FALSE(after->SameFileAs(*before));
    EXPECT_EQ(Read(files, path), "new and longer");
}

// The folder held removed, and another made at its path: its files are
// found there, and after Release the next path opens its own folder.
TEST_F(FolderFilesTest, AFolderMadeAnewAtTheHeldPathIsLookedIn) {
    Put("a/one.txt", "one");
    FolderFiles files;
    EXPECT_EQ(Read(files, PathOf("a/one.txt")), "one");
    fs::remove_all(temp_.path() / "a");
    Put("a/two.txt", "two");
    EXPECT_EQ(Read(files, PathOf("a/two.txt")), "two");
    EXPECT_TRUE(files.InfoOf(PathOf("a/two.txt")));
    files.Release();
    EXPECT_EQ(Read(files, PathOf("a/two.txt")), "two");
}

}  // namespace
}  // namespace teishutsu
