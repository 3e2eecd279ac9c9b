#include "common/list_files.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <fstream>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/kit_path.h"
#include "platform/cp932.h"
#include "platform/file_system.h"
#include "scratch_folder.h"

namespace teishutsu {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The callers' arguments: mask 63, plain files accepted, "*.*", sub-folders
// searched, attributes left alone.
constexpr std::uint16_t kAllBits = 63;

class ListFilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = testing_support::MakeScratchFolder("teishutsu-list-");
        ASSERT_FALSE(root_.empty());
        kitRoot_ = *KitPathFromNative(testing_support::NativeOf(root_));
        AddTrailingBackslash(kitRoot_);
    }
    void TearDown() override {
        // Read-only folders would keep remove_all from emptying them.
        for (const auto& entry : fs::recursive_directory_iterator(root_)) {
            if (!entry.is_symlink()) {
                fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add);
            }
        }
        fs::remove_all(root_);
    }

    static void Touch(const fs::path& path, const std::string& content = "x") {
        fs::create_directories(path.parent_path());
        std::ofstream(path) << content;
    }

#ifndef _WIN32
    // The DOS attribute word as Samba stores it; false when the file system
    // keeps no user extended attributes.
    static bool SetDosAttributes(const fs::path& path, const char* word) {
        return ::setxattr(path.c_str(), "user.DOSATTRIB", word,
                          std::char_traits<char>::length(word), 0) == 0;
    }
#endif

    // Converts first and then walks the bytes by whole characters, so only a character that is
    // itself "/" becomes a backslash. For example "sub/Deep.txt" becomes kitRoot_ followed by
    // "sub\Deep.txt".
    Text Kit(const std::string& relativeUtf8) const {
        Text relative = Sjis(relativeUtf8);
        for (std::size_t i = 0; i < relative.size(); i += CharacterWidthAt(relative, i)) {
            if (relative[i] == '/') relative[i] = '\\';
        }
        return kitRoot_ + relative;
    }

    std::vector<Text> ListAll(std::vector<std::string>* unconvertible = nullptr) const {
        std::vector<Text> result;
        // The two flags after the list ask for sub-folders to be searched and for read-only marks
        // to be cleared.
        ListFiles(kitRoot_, kAllBits, true, "*.*", result, true, false, unconvertible);
        return result;
    }

    fs::path root_;
    Text kitRoot_;
};

#ifdef _WIN32
// The attribute word of the file system itself.
TEST_F(ListFilesTest, AttributeTestOnTheWindowsWord) {
    struct File {
        const char* name;
        DWORD attributes;  // 0: left as created (archive)
    };
    // The bits Wine keeps too: it stores no normal or temporary bit, and
    // keeps the archive bit where another is set.
    const File files[] = {
        {"archive.txt", 0},
        {"system-hidden.txt", FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_HIDDEN},
        {"hidden.txt", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE},
        {"read-only.txt", FILE_ATTRIBUTE_READONLY},
        {"system.txt", FILE_ATTRIBUTE_SYSTEM},
    };
    for (const File& file : files) {
        Touch(root_ / file.name);
        if (file.attributes != 0) {
            ASSERT_NE(SetFileAttributesW((root_ / file.name).c_str(), file.attributes), 0);
        }
    }
    Touch(root_ / "hidden-folder" / "inside.txt");  // a hidden folder is searched
    ASSERT_NE(SetFileAttributesW((root_ / "hidden-folder").c_str(), FILE_ATTRIBUTE_HIDDEN), 0);

    EXPECT_THAT(ListAll(), ElementsAre(Kit("archive.txt"), Kit("hidden-folder/inside.txt"),
                                       Kit("read-only.txt"), Kit("system.txt")));
    struct Case {
        std::uint16_t mask;
        std::vector<Text> listed;
    };
    const Case cases[] = {
        {attr::kReadOnly, {Kit("read-only.txt")}},
        {attr::kSystem, {Kit("system.txt")}},  // the hidden one never
    };
    for (const Case& c : cases) {
        std::vector<Text> result;
        ListFiles(kitRoot_, c.mask, false, "*.*", result, false, false);
        EXPECT_EQ(result, c.listed) << "mask " << c.mask;
    }
}
#else
// Hidden by the leading dot, the attribute word from Samba's extended
// attribute: the Linux build's forms of the Windows word.
TEST_F(ListFilesTest, CallersArgumentsListEveryVisibleFileSortedWithoutCase) {
    Touch(root_ / "b.txt");
    Touch(root_ / "A.txt");
    Touch(root_ / "C.TXT");
    Touch(root_ / "noext");
    Touch(root_ / ".hidden.txt");
    Touch(root_ / ".config" / "inside.txt");  // a hidden folder is searched
    Touch(root_ / "sub" / "Deep.txt");
    fs::create_directories(root_ / "empty");
    EXPECT_THAT(ListAll(), ElementsAre(Kit(".config/inside.txt"), Kit("A.txt"), Kit("b.txt"),
                                       Kit("C.TXT"), Kit("noext"), Kit("sub/Deep.txt")));
}

TEST_F(ListFilesTest, AttributeTestOnTheWindowsWord) {
    Touch(root_ / "archive.txt");
    Touch(root_ / "normal-with-data.txt", "data");
    Touch(root_ / "normal-empty.txt", "");
    Touch(root_ / "no-bits.txt", "");
    Touch(root_ / "temporary-only.txt");
    Touch(root_ / "system-hidden.txt");
    Touch(root_ / "read-only.txt");
    if (!SetDosAttributes(root_ / "normal-with-data.txt", "0x80")) {
        GTEST_SKIP() << "no user extended attributes on this file system";
    }
    SetDosAttributes(root_ / "normal-empty.txt", "0x80");
    SetDosAttributes(root_ / "no-bits.txt", "0x0");
    SetDosAttributes(root_ / "temporary-only.txt", "0x100");
    SetDosAttributes(root_ / "system-hidden.txt", "0x6");
    SetDosAttributes(root_ / "read-only.txt", "0x0");
    ::chmod((root_ / "read-only.txt").c_str(), 0444);

    EXPECT_THAT(ListAll(), ElementsAre(Kit("archive.txt"), Kit("no-bits.txt"),
                                       Kit("normal-with-data.txt"), Kit("read-only.txt")));

    struct Case {
        std::uint16_t mask;
        bool acceptPlainFiles;
        std::vector<Text> listed;
    };
    const Case cases[] = {
        // Only the bits asked for; plain files not accepted.
        {attr::kReadOnly, false, {Kit("read-only.txt")}},
        {attr::kArchive, false, {Kit("archive.txt")}},
        // The temporary bit lists the temporary file when the mask names it.
        {static_cast<std::uint16_t>(attr::kTemporary), false, {Kit("temporary-only.txt")}},
        // Plain files alone: attributes 0, or only the normal bit with data.
        {0, true, {Kit("no-bits.txt"), Kit("normal-with-data.txt")}},
    };
    for (const Case& c : cases) {
        std::vector<Text> result;
        ListFiles(kitRoot_, c.mask, c.acceptPlainFiles, "*.*", result, true, false);
        EXPECT_EQ(result, c.listed) << "mask " << c.mask;
    }
}

#endif

TEST_F(ListFilesTest, NamesWhoseSecondByteIsABackslash) {
    using testing_support::Utf8Path;
    // 表 and ソ end in 0x5C; the folder must still get its own separator.
    Touch(root_ / Utf8Path("表") / Utf8Path("ソ.txt"));
    Touch(root_ / Utf8Path("ソ") / Utf8Path("表") / Utf8Path("能.txt"));
    Touch(root_ / Utf8Path("表示.txt"));
    const std::vector<Text> listed = ListAll();
    EXPECT_THAT(listed, ::testing::UnorderedElementsAre(Kit("表/ソ.txt"), Kit("ソ/表/能.txt"),
                                                        Kit("表示.txt")));
    for (const Text& path : listed) EXPECT_TRUE(FileExists(path)) << Utf8ForDisplay(path);

    // Listing a folder named ソ directly, without its separator.
    std::vector<Text> result;
    ListFiles(Kit("ソ"), kAllBits, true, "*.*", result, true, false);
    EXPECT_THAT(result, ElementsAre(Kit("ソ/表/能.txt")));
}

TEST_F(ListFilesTest, MissingFolderOnlySortsTheList) {
    std::vector<Text> result = {"b", "A", "a"};
    // A missing folder is no error: nothing is added, but the entries already there are still
    // sorted.
    ListFiles(kitRoot_ + "missing", kAllBits, true, "*.*", result, true, false);
    EXPECT_THAT(result, ElementsAre("A", "a", "b"));
}

TEST_F(ListFilesTest, EarlierEntriesAreSortedInWithTheNewOnes) {
    Touch(root_ / "m.txt");
    std::vector<Text> result = {Kit("zzz"), kitRoot_};
    ListFiles(kitRoot_, kAllBits, true, "*.*", result, true, false);
    EXPECT_THAT(result, ElementsAre(kitRoot_, Kit("m.txt"), Kit("zzz")));
}

#ifndef _WIN32
TEST_F(ListFilesTest, LinkLoopsNeitherHangNorRepeat) {
    Touch(root_ / "a" / "f.txt");
    fs::create_directory_symlink(root_, root_ / "a" / "up");
    fs::create_directory_symlink(root_ / "b", root_ / "a" / "b");
    fs::create_directory_symlink(root_ / "a" / "b", root_ / "b");
    fs::create_directory_symlink(root_ / "b" / "self", root_ / "self");
    EXPECT_THAT(ListAll(), ElementsAre(Kit("a/f.txt")));
}

#endif

TEST_F(ListFilesTest, SubFoldersOnlyWhenAsked) {
    Touch(root_ / "top.txt");
    Touch(root_ / "sub" / "below.txt");
    std::vector<Text> result;
    ListFiles(kitRoot_, kAllBits, true, "*.*", result, false, false);
    EXPECT_THAT(result, ElementsAre(Kit("top.txt")));
}

TEST_F(ListFilesTest, PatternAppliesToFoldersAsTheSearchDoes) {
    Touch(root_ / "a.txt");
    Touch(root_ / "b.csv");
    Touch(root_ / "dir.txt" / "c.txt");
    Touch(root_ / "dir" / "d.txt");  // "dir" does not match, so it is not searched
    std::vector<Text> result;
    ListFiles(kitRoot_, kAllBits, true, "*.TXT", result, true, false);
    EXPECT_THAT(result, ElementsAre(Kit("a.txt"), Kit("dir.txt/c.txt")));
}

#ifndef _WIN32
// Read-only by the mode bits, hidden by the dot; names as Linux keeps them
// (any bytes, UTF-8 with no CP932 form).
TEST_F(ListFilesTest, ClearingReadOnlyReachesFoldersAndHiddenFilesYetListsNoHiddenFile) {
    Touch(root_ / "locked" / "ro.txt");
    Touch(root_ / ".hidden-ro");
    ::chmod((root_ / "locked" / "ro.txt").c_str(), 0444);
    ::chmod((root_ / ".hidden-ro").c_str(), 0444);
    ::chmod((root_ / "locked").c_str(), 0555);
    std::vector<Text> result;
    ListFiles(kitRoot_, kAllBits, true, "*.*", result, true, true);
    EXPECT_THAT(result, ElementsAre(Kit("locked/ro.txt")));
    for (const char* name : {"locked/ro.txt", ".hidden-ro", "locked"}) {
        struct stat info {};
        ASSERT_EQ(::stat((root_ / name).c_str(), &info), 0);
        EXPECT_NE(info.st_mode & S_IWUSR, 0U) << name;
    }
}

TEST_F(ListFilesTest, NamesWithoutAShiftJisFormAreReportedNotDropped) {
    Touch(root_ / "caf\xC3\xA9\xE2\x82\xAC.txt");  // € has no CP932 form
    Touch(root_ /
          "\xE2\x82\xAC"
          "dir" /
          "inside.txt");
    Touch(root_ / ".\xE2\x82\xAC-hidden");
    Touch(root_ / "ok" / "yen\xC2\xA5.txt");  // ¥ would become a separator
    Touch(root_ / "ok" / "fine.txt");
    std::vector<std::string> unconvertible;
    EXPECT_THAT(ListAll(&unconvertible), ElementsAre(Kit("ok/fine.txt")));
    // Sorted like the list; the currency sign comes before the letters.
    EXPECT_THAT(unconvertible, ElementsAre((root_ / "\xE2\x82\xAC"
                                                    "dir")
                                               .string(),
                                           (root_ / "caf\xC3\xA9\xE2\x82\xAC.txt").string(),
                                           (root_ / "ok" / "yen\xC2\xA5.txt").string()));

    // Without sub-folders the folder holds nothing of the result.
    unconvertible.clear();
    std::vector<Text> result;
    ListFiles(kitRoot_, kAllBits, true, "*.*", result, false, false, &unconvertible);
    EXPECT_THAT(unconvertible, ElementsAre((root_ / "caf\xC3\xA9\xE2\x82\xAC.txt").string()));
}

#endif

TEST(FileListOrder, LocaleAwareCaseInsensitiveAndTotal) {
#ifdef _WIN32
    EXPECT_FALSE(FileListCollationName().empty());
#else
    // ctest runs under LC_ALL=ja_JP.UTF-8.
    EXPECT_EQ(FileListCollationName(), "ja_JP.UTF-8");
#endif
    struct Case {
        Text left;
        Text right;
    };
    const Case ascending[] = {
        {"\\k\\a.txt", "\\k\\B.txt"},
        {"\\k\\A.txt", "\\k\\a.txt"},  // equal without case: the bytes decide
        {"\\k\\apple", "\\k\\Banana"},
        {"\\k\\x1", "\\k\\X2"},
        {Sjis("\\k\\あ"), Sjis("\\k\\い")},
        {"\\k\\z", Sjis("\\k\\あ")},
        {Sjis("\\k\\ｂ"), Sjis("\\k\\Ｃ")},  // full-width letters fold too
    };
    for (const Case& c : ascending) {
        EXPECT_TRUE(FileListLess(c.left, c.right))
            << Utf8ForDisplay(c.left) << " < " << Utf8ForDisplay(c.right);
        EXPECT_FALSE(FileListLess(c.right, c.left))
            << Utf8ForDisplay(c.right) << " < " << Utf8ForDisplay(c.left);
    }
    EXPECT_FALSE(FileListLess("\\same", "\\same"));

    std::vector<Text> paths = {"c", "B", "a", "b", "A", "C"};
    SortFileList(paths);
    EXPECT_THAT(paths, ElementsAre("A", "a", "B", "b", "C", "c"));
}

TEST(FilePattern, WildcardsOnCharacters) {
    struct Case {
        const char* name;
        const char* pattern;
        bool matches;
    };
    // Matching goes by characters, so "?" takes both bytes of 表 and then needs ".txt" to follow,
    // which "表a.txt" does not offer. Unlike the sort order, which folds full-width letters, a
    // pattern keeps Ａ and ａ apart.
    const Case cases[] = {
        {"abc", "*.*", true},
        {"a.b.c", "*.*", true},
        {".hidden", "*.*", true},
        {"ABC.TXT", "*.txt", true},
        {"abc.txt", "a?c.*", true},
        {"abc", "a*.*", true},  // a final ".*" may match nothing
        {"x.y", "x.y.*", true},
        {"abc.txt", "*.csv", false},
        {"abbbc", "a*b*c", true},
        {"abc", "a*d", false},
        {"ab", "?", false},
        {"", "*", true},
        {"表.txt", "?.txt", true},  // one double-byte character is one "?"
        {"表a.txt", "?.txt", false},
        {"ソ", "?", true},
        {"表示", "表*", true},
        {"ア", "ヂ", false},  // 83 41 and 83 61: only ASCII letters fold
        {"Ａ.txt", "ａ.txt", false},
        {"ア", "ア", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MatchesFilePattern(Sjis(c.name), Sjis(c.pattern)), c.matches)
            << c.name << " ~ " << c.pattern;
    }
}

}  // namespace
}  // namespace teishutsu
