#include "platform/file_handle.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "zip/zip_test_support.h"

namespace teishutsu {
namespace {

namespace fs = std::filesystem;

class FileHandleTest : public ::testing::Test {
  protected:
    // A file written just now and last read long ago, as an answer file is.
    fs::path FreshFile(const std::string& name, const std::string& content) const {
        fs::path path = temp_.path() / name;
        std::ofstream(path, std::ios::binary) << content;
        const timespec times[2] = {{1, 0}, {0, UTIME_NOW}};
        ::utimensat(AT_FDCWD, path.c_str(), times, 0);
        return path;
    }
    static std::int64_t AccessSeconds(const fs::path& path) {
        struct stat status {};
        ::stat(path.c_str(), &status);
        return status.st_atim.tv_sec;
    }
    static std::string ReadAll(const std::string& path) {
        FileHandle::Info info;
        FileHandle file = FileHandle::OpenNative(path, FileHandle::Mode::kRead, info);
        if (!file.IsOpen()) return "(not open)";
        std::string bytes(info.sizeBytes, '\0');
        const auto count = file.ReadFull(bytes.data(), bytes.size());
        return count ? bytes.substr(0, *count) : "(not read)";
    }

    testing::TempFolder temp_;
};

// Reading answer files for the archive leaves their last-access times.
TEST_F(FileHandleTest, AFileReadKeepsItsAccessTime) {
    const fs::path plain = FreshFile("plain.txt", "plain");
    {
        std::ifstream in(plain, std::ios::binary);
        std::string ignored;
        in >> ignored;
    }
    if (AccessSeconds(plain) == 1) GTEST_SKIP() << "the file system keeps no access times";
    const fs::path kept = FreshFile("kept.txt", "kept");
    EXPECT_EQ(ReadAll(kept.string()), "kept");
    EXPECT_EQ(AccessSeconds(kept), 1);
}

// Only a file's owner may read it without stamping it: anyone else reads
// it all the same, the first such file and every one after it.
TEST_F(FileHandleTest, AFileOfAnotherOwnerIsReadAllTheSame) {
    std::string path = "/etc/passwd";
    if (::geteuid() == 0) {
        fs::permissions(temp_.path(), fs::perms(0755));
        path = FreshFile("owned-by-root.txt", "root's").string();
    }
    std::ifstream in(path, std::ios::binary);
    const std::string expected((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    ASSERT_FALSE(expected.empty());
    EXPECT_EXIT(
        {
            if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) std::_Exit(1);
            const bool first = ReadAll(path) == expected;
            const bool again = ReadAll(path) == expected;
            std::_Exit(first && again ? 0 : 2);
        },
        ::testing::ExitedWithCode(0), "");
}

// Starting the write-out of a range, all of a file or a range past its
// end, leaves what the file holds; a range beyond what an offset can say is
// refused before the system is asked.
TEST_F(FileHandleTest, StartingAWriteOutLeavesTheContents) {
    const fs::path path = FreshFile("written.bin", std::string(300000, 'w'));
    FileHandle::Info info;
    FileHandle file = FileHandle::OpenNative(path.string(), FileHandle::Mode::kReadWrite, info);
    ASSERT_TRUE(file.IsOpen());
    ASSERT_TRUE(file.WriteAllAt(100000, "changed", 7));
    struct Range {
        std::uint64_t offset;
        std::uint64_t sizeBytes;
        bool started;
    };
    const Range ranges[] = {
        {0, 300000, true}, {4096, 10, true}, {1'000'000, 4096, true}, {UINT64_MAX, 1, false}};
    for (const Range& range : ranges) {
        errno = 0;
        EXPECT_EQ(file.StartWriteOut(range.offset, range.sizeBytes), range.started) << range.offset;
        if (!range.started) {
            EXPECT_EQ(errno, EOVERFLOW);
        }
    }
    std::string expected(300000, 'w');
    expected.replace(100000, 7, "changed");
    EXPECT_EQ(ReadAll(path.string()), expected);
}

}  // namespace
}  // namespace teishutsu
