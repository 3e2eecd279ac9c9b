/*
 * Checks path conversion, attribute words and folder listings against real files in a temporary
 * folder, and the packing of Unix times into DOS date and time words. The folder tests create
 * files by native path; most then ask about them by kit path, whose names are CP932 bytes
 * separated by backslashes, while ReadDirectory is given the native path. The time tests touch no
 * files but depend on the process's TZ setting, so each sets it before converting.
 */
#include "platform/file_system.h"

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "common/kit_path.h"
#include "platform/cp932.h"
#include "platform/refused_syscall.h"

namespace teishutsu {
namespace {

namespace fs = std::filesystem;

class FileSystemTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "teishutsu-fs-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        // The result is dereferenced unchecked, so the temporary folder's own path must have a
        // CP932 form.
        kitRoot_ = *KitPathFromNative(root_.string());
        // With the separator already at the end, tests append a bare name to kitRoot_.
        AddTrailingBackslash(kitRoot_);
    }
    void TearDown() override { fs::remove_all(root_); }

    // Missing parent folders are made first. The default content is one byte, which the size check
    // on a listed file counts on, and the temporary stream closes within its statement, so the
    // bytes are written before the caller goes on.
    static void Touch(const fs::path& path, const std::string& content = "x") {
        fs::create_directories(path.parent_path());
        std::ofstream(path) << content;
    }

    fs::path root_;
    Text kitRoot_;
};

TEST_F(FileSystemTest, NamesWithA5CTrailByteMapToOneFolderLevel) {
    // 表示/ソフト.txt on disk; the kit path holds two 0x5C trail bytes.
    Touch(root_ / "表示" / "ソフト.txt");
    // In CP932 表 is 95 5C and ソ is 83 5C. A search for the byte 5C alone would cut both names in
    // half and look for folders that do not exist.
    const Text folder = kitRoot_ + Sjis("表示");
    ASSERT_TRUE(DirectoryExists(folder));
    const Text file = folder + "\\" + Sjis("ソフト.txt");
    EXPECT_TRUE(FileExists(file));
    EXPECT_EQ(*NativePath(file), (root_ / "表示" / "ソフト.txt").string());

    const auto entries = ListDirectory(folder);
    ASSERT_EQ(entries.size(), 1U);
    EXPECT_EQ(entries[0].name, Sjis("ソフト.txt"));
    EXPECT_EQ(entries[0].attributes, attr::kArchive);
    EXPECT_EQ(entries[0].sizeBytes, 1U);
}

TEST_F(FileSystemTest, AttributeWord) {
    Touch(root_ / ".hidden");
    Touch(root_ / "plain");
    Touch(root_ / "locked");
    fs::create_directories(root_ / "sub");
    ::chmod((root_ / "locked").c_str(), 0444);
    // The leading dot alone makes the file hidden; its permissions are the same as those of
    // "plain".
    EXPECT_EQ(*FileAttributes(kitRoot_ + ".hidden"), attr::kArchive | attr::kHidden);
    EXPECT_EQ(*FileAttributes(kitRoot_ + "plain"), attr::kArchive);
    EXPECT_EQ(*FileAttributes(kitRoot_ + "locked"), attr::kArchive | attr::kReadOnly);
    EXPECT_EQ(*FileAttributes(kitRoot_ + "sub"), attr::kDirectory);
    EXPECT_FALSE(FileAttributes(kitRoot_ + "missing"));
    // The word given replaces the old one: leaving out kReadOnly clears it, as the next line reads
    // back.
    EXPECT_TRUE(SetFileAttributeWord(kitRoot_ + "locked", attr::kArchive));
    EXPECT_EQ(*FileAttributes(kitRoot_ + "locked"), attr::kArchive);
}

TEST_F(FileSystemTest, ListingNeverFollowsALinkToAFolder) {
    Touch(root_ / "a" / "f.txt");
    // The link leads back to the folder that holds "a", so a walk that followed it would never
    // end. ListDirectory leaves the link out altogether, whereas ReadDirectory reports such links.
    fs::create_directory_symlink(root_, root_ / "a" / "loop");
    const auto entries = ListDirectory(kitRoot_ + "a");
    ASSERT_EQ(entries.size(), 1U);
    EXPECT_EQ(entries[0].name, "f.txt");
}

TEST_F(FileSystemTest, NameWithoutShiftJisFormIsReportedNotDropped) {
    Touch(root_ / "d" / "caf\xC3\xA9\xE2\x82\xAC.txt");  // "café€.txt": € has no CP932 form
    Touch(root_ / "d" / "yen\xC2\xA5.txt");              // ¥ would turn into a separator
    const auto entries = ListDirectory(kitRoot_ + "d");
    // Both files must still be counted; an entry without a kit name can be told to the user by its
    // nativeName.
    ASSERT_EQ(entries.size(), 2U);
    for (const auto& entry : entries) {
        EXPECT_FALSE(entry.hasKitName) << entry.nativeName;
    }
}

TEST_F(FileSystemTest, ReadDirectoryReportsEveryKindOfEntry) {
    Touch(root_ / "d" / "file.txt");
    fs::create_directories(root_ / "d" / "folder");
    fs::create_directory_symlink(root_ / "d" / "folder", root_ / "d" / "folder-link");
    fs::create_symlink(root_ / "d" / "gone", root_ / "d" / "dangling");
    ASSERT_EQ(::mkfifo((root_ / "d" / "pipe").c_str(), 0600), 0);
    Touch(root_ / "d" / "~$owner.xlsx");
    // Keyed by name, so the order in which the system returns entries does not matter. The pair
    // holds the kind, which for a link is its target's, and whether the entry is a link.
    std::map<std::string, std::pair<EntryKind, bool>> kinds;
    const DirectoryListing listing = ReadDirectory((root_ / "d").string());
    EXPECT_EQ(listing.systemError, 0);
    for (const DirectoryEntry& entry : listing.entries) {
        kinds[entry.nativeName] = {entry.kind, entry.isLink};
        // Office gives its owner files the hidden attribute.
        if (entry.nativeName == "~$owner.xlsx") {
            EXPECT_NE(entry.attributes & attr::kHidden, 0U);
        }
    }
    EXPECT_EQ(kinds, (std::map<std::string, std::pair<EntryKind, bool>>{
                         {"dangling", {EntryKind::kDanglingLink, true}},
                         {"file.txt", {EntryKind::kFile, false}},
                         {"folder", {EntryKind::kFolder, false}},
                         {"folder-link", {EntryKind::kFolder, true}},
                         {"pipe", {EntryKind::kSpecial, false}},
                         {"~$owner.xlsx", {EntryKind::kFile, false}}}));
    // A folder that cannot be read is told from an empty one by systemError, which is 0 after a
    // good listing.
    EXPECT_EQ(ReadDirectory((root_ / "missing").string()).systemError, ENOENT);
}

// Samba's attribute word is read by each entry's name within the folder
// listed; a kernel or a sandbox without that call has it read by the path,
// with the same words.
TEST_F(FileSystemTest, ListedAttributesAreTheSameWhereTheSystemCannotReadThemInTheFolder) {
    Touch(root_ / "d" / "marked.txt");
    Touch(root_ / "d" / "plain.txt");
    fs::create_symlink("marked.txt", root_ / "d" / "link.txt");
    const char word[] = "0x23";  // read-only, hidden, archive
    // The length leaves out the terminating null, so the attribute holds just the four characters
    // 0x23.
    if (::setxattr((root_ / "d" / "marked.txt").c_str(), "user.DOSATTRIB", word, sizeof word - 1,
                   0) != 0) {
        GTEST_SKIP() << "the file system keeps no user extended attributes";
    }
    const auto words = [this] {
        std::map<std::string, std::uint32_t> byName;
        for (const DirectoryEntry& entry : ReadDirectory((root_ / "d").string()).entries) {
            byName[entry.nativeName] = entry.attributes;
        }
        return byName;
    };
    // The word 0x23 is 0x20 + 0x02 + 0x01, yet read-only is not expected, since the file's mode
    // still lets its owner write. The link shows its target's word.
    const std::map<std::string, std::uint32_t> expected{
        {"link.txt", attr::kHidden | attr::kArchive},
        {"marked.txt", attr::kHidden | attr::kArchive},
        {"plain.txt", attr::kArchive}};
    EXPECT_EQ(words(), expected);
    constexpr long kGetXattrAt = 464;
    // ENOSYS plays the kernel that lacks the call, EPERM the sandbox that forbids it.
    for (const int refusal : {ENOSYS, EPERM}) {
        SCOPED_TRACE(refusal);
        // The refusal is installed in a child process and ends with it, so the second round and
        // later tests keep the call. Exit code 2 means it could not be installed, 1 that the words
        // differed.
        EXPECT_EXIT(
            {
                if (!RefuseSystemCall(kGetXattrAt, refusal)) std::_Exit(2);
                std::_Exit(words() == expected ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

TEST(DosTime, LocalTimeWithSecondsCutToEven) {
    ::setenv("TZ", "Asia/Tokyo", 1);
    ::tzset();
    // 2014-06-19 10:15:03 JST is 01:15:03 UTC.
    const DosDateTime dos = DosTimeFromUnix(1403140503);
    EXPECT_EQ(dos.date, ((2014 - 1980) << 9) | (6 << 5) | 19);
    // The low five bits count two-second steps, so 3 seconds become 1. The hour is 10 rather than
    // 1 because TZ is nine hours ahead of UTC.
    EXPECT_EQ(dos.time, (10 << 11) | (15 << 5) | 1);
}

// Seven bits of year hold 1980 to 2107: times outside are clamped to the
// nearest end, never wrapped into another century.
TEST(DosTime, TimesOutsideTheFormatAreClamped) {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    const DosDateTime early = DosTimeFromUnix(0);
    // 1970 lies before the format's first year, so the result is 1980-01-01 at midnight: year
    // field 0, month 1, day 1, which makes 33.
    EXPECT_EQ(early.date, (1 << 5) | 1);
    EXPECT_EQ(early.time, 0);
    for (const std::int64_t late : {std::int64_t{4354819200}, std::int64_t{4417977600}}) {
        // 2108-01-01 and 2110-01-01
        const DosDateTime dos = DosTimeFromUnix(late);
        // 2108 would need year 128, which in seven bits wraps to 0 and reads as 1980; 2110 would
        // read as 1982. Both give 2107-12-31 instead.
        EXPECT_EQ(dos.date, (127 << 9) | (12 << 5) | 31) << late;
        EXPECT_EQ(dos.time, (23 << 11) | (59 << 5) | 29) << late;
    }
    // The last second that fits, one before the first clamped value above, reaches the same date
    // by plain conversion.
    const DosDateTime last = DosTimeFromUnix(4354819199);  // 2107-12-31 23:59:59
    EXPECT_EQ(last.date, (127 << 9) | (12 << 5) | 31);
    ::setenv("TZ", "Asia/Tokyo", 1);
    ::tzset();
}

}  // namespace
}  // namespace teishutsu
