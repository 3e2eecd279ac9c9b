/*
 * Builds real folder trees on disk, walks them with WalkFileTree and compares the items that come
 * back with what was created; the name order, NtfsNameLess, is also tested by itself. A test
 * finishes its tree before it walks, since the walk reads the disk. Results are mostly gathered in
 * maps keyed by native relative path and compared whole, so a missing or additional path fails
 * just like a wrong state.
 */
#include "common/file_tree.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/cp932.h"
#include "zip/zip_test_support.h"

namespace teishutsu {
namespace {

namespace fs = std::filesystem;

// The root lies inside `kit`, so a test can put a link target beside the root and still within the
// kit.
class FileTreeTest : public ::testing::Test {
  protected:
    FileTreeTest() { fs::create_directories(Root()); }

    fs::path Root() const { return temp_.path() / "kit" / "root"; }
    static void Touch(const fs::path& path) {
        fs::create_directories(path.parent_path());
        std::ofstream(path) << "x";
    }

    // The state of each item by its native path below the root.
    std::map<std::string, TreeItemState> Walk() const {
        // The second argument is the kit folder, not the root: that lets a link to `kit/shared` be
        // followed while one to /etc is reported as outside. The map drops the walk's order, which
        // EachFolderIsWalkedInNtfsOrder checks.
        std::map<std::string, TreeItemState> states;
        for (const TreeItem& item :
             WalkFileTree(Root().string(), (temp_.path() / "kit").string())) {
            states[item.nativeRelativePath] = item.state;
        }
        return states;
    }

    testing::TempFolder temp_;
};

TEST_F(FileTreeTest, EveryEntryComesBackAsAFileOrAsWhatKeepsItOut) {
    Touch(Root() / "第1問〜第3問.xlsx");  // U+301C: 81 60, a faithful CP932 form
    Touch(Root() / "4月〜6月" / "集計.txt");
    Touch(Root() / "10:30メモ.txt");
    Touch(Root() / "何?.txt");
    Touch(Root() / "a\\b.txt");
    Touch(Root() / "tab\there.txt");
    Touch(Root() / "café.txt");
    Touch(Root() / ".hidden" / "inside.txt");
    Touch(temp_.path() / "kit" / "shared" / "in-kit.txt");
    // A relative target is resolved from the folder that holds the link, so this leads to
    // `kit/shared`, outside the root but inside the kit. The walk follows it and lists the file
    // under the link's name.
    fs::create_directory_symlink("../shared", Root() / "shared");
    // The link leads to its own folder; followed without a check, it would nest `self/self/...`
    // until the system gives up. It has to come back as one item instead.
    fs::create_directory_symlink(".", Root() / "4月〜6月" / "self");
    fs::create_symlink("/etc/hostname", Root() / "outside.txt");
    fs::create_symlink("nowhere", Root() / "dangling");
    // Opening a pipe for reading waits for a writer, and none comes here, so the walk has to tell
    // its kind without a blocking open.
    ASSERT_EQ(::mkfifo((Root() / "pipe").c_str(), 0600), 0);

    using S = TreeItemState;
    EXPECT_EQ(Walk(), (std::map<std::string, TreeItemState>{
                          {"第1問〜第3問.xlsx", S::kFile},
                          {"4月〜6月/集計.txt", S::kFile},
                          {"4月〜6月/self", S::kLinkLoop},
                          {"10:30メモ.txt", S::kWindowsCharacter},
                          {"何?.txt", S::kWindowsCharacter},
                          {"a\\b.txt", S::kWindowsCharacter},
                          {"tab\there.txt", S::kWindowsCharacter},
                          {"café.txt", S::kNoShiftJisName},
                          {".hidden/inside.txt", S::kFile},
                          {"shared/in-kit.txt", S::kFile},
                          {"outside.txt", S::kLinkOutside},
                          {"dangling", S::kDanglingLink},
                          {"pipe", S::kNotAFile},
                      }));
    // The kit form holds the CP932 bytes iconv gives.
    for (const TreeItem& item : WalkFileTree(Root().string(), temp_.path().string())) {
        if (item.nativeRelativePath == "4月〜6月/集計.txt") {
            EXPECT_EQ(item.relativePath, *Cp932FromUtf8("4月〜6月\\集計.txt"));
            // In CP932 `4` takes one byte and `月` two, so the wave dash starts at offset 3.
            EXPECT_EQ(item.relativePath.substr(3, 2), "\x81\x60");
        }
    }
}

// Two names of one folder the kit's home file system could not tell apart
// are both refused, each naming the other.
TEST_F(FileTreeTest, NamesWithOneShiftJisFormAreBothRefused) {
    Touch(Root() / "第1問〜.xlsx");  // U+301C
    Touch(Root() / "第1問～.xlsx");  // U+FF5E: the same bytes 81 60
    Touch(Root() / "Report.txt");
    Touch(Root() / "report.TXT");
    Touch(Root() / "alone.txt");
    std::map<std::string, std::string> others;
    for (const TreeItem& item : WalkFileTree(Root().string(), "")) {
        if (item.state == TreeItemState::kSameKitName) {
            others[item.nativeRelativePath] = item.otherNativeName;
        } else {
            EXPECT_EQ(item.nativeRelativePath, "alone.txt");
        }
    }
    EXPECT_EQ(others, (std::map<std::string, std::string>{{"第1問〜.xlsx", "第1問～.xlsx"},
                                                          {"第1問～.xlsx", "第1問〜.xlsx"},
                                                          {"Report.txt", "report.TXT"},
                                                          {"report.TXT", "Report.txt"}}));
}

// Names Windows cannot create are refused like "?"; of two names it takes for
// one, each is refused naming the other, so no answer overwrites another.
TEST_F(FileTreeTest, NamesWindowsCannotHoldApartAreRefusedByName) {
    // A name refused for its own sake keeps that state even when it also clashes: `memo.` would
    // lose its dot on Windows and is kWindowsName, while `memo`, good by itself, is the clash and
    // names `memo.`. `CON.txt` and `Lpt1.doc` show that a device name counts with an extension and
    // in mixed case; `COM0.txt` passes.
    const char* const files[] = {
        "memo.",
        "memo",
        "報告書.txt ",
        "報告書.txt",
        "CON.txt",
        "sub/PRN",
        "Lpt1.doc",
        "x/CON",
        "x/con.",
        "Ａ.txt",
        "ａ.txt",
        "Ω.txt",
        "ω.txt",
        "COM0.txt",
        // が composed and decomposed: one name once composed.
        "が.txt",
        "\xE3\x81\x8B\xE3\x82\x99.txt",
        // Decomposed alone: stored under its composed form.
        "\xE3\x81\x8F\xE3\x82\x99.txt",
    };
    for (const char* file : files) Touch(Root() / file);
    fs::create_directories(Root() / "フォルダ. ");
    Touch(Root() / "フォルダ. " / "inside.txt");

    using S = TreeItemState;
    std::map<std::string, TreeItemState> states;
    std::map<std::string, std::string> others;
    std::map<std::string, Text> kitPaths;
    for (const TreeItem& item : WalkFileTree(Root().string(), "")) {
        states[item.nativeRelativePath] = item.state;
        if (item.state == S::kSameKitName) others[item.nativeRelativePath] = item.otherNativeName;
        kitPaths[item.nativeRelativePath] = item.relativePath;
    }
    EXPECT_EQ(states, (std::map<std::string, TreeItemState>{
                          {"memo.", S::kWindowsName},
                          {"memo", S::kSameKitName},
                          {"報告書.txt ", S::kWindowsName},
                          {"報告書.txt", S::kSameKitName},
                          {"CON.txt", S::kWindowsName},
                          {"sub/PRN", S::kWindowsName},
                          {"Lpt1.doc", S::kWindowsName},
                          {"x/CON", S::kWindowsName},
                          {"x/con.", S::kWindowsName},
                          {"Ａ.txt", S::kSameKitName},
                          {"ａ.txt", S::kSameKitName},
                          {"Ω.txt", S::kSameKitName},
                          {"ω.txt", S::kSameKitName},
                          {"COM0.txt", S::kFile},
                          {"が.txt", S::kSameKitName},
                          {"\xE3\x81\x8B\xE3\x82\x99.txt", S::kSameKitName},
                          {"\xE3\x81\x8F\xE3\x82\x99.txt", S::kFile},
                          // Refused as a whole, never entered.
                          {"フォルダ. ", S::kWindowsName},
                      }));
    EXPECT_EQ(others, (std::map<std::string, std::string>{
                          {"memo", "memo."},
                          {"報告書.txt", "報告書.txt "},
                          {"Ａ.txt", "ａ.txt"},
                          {"ａ.txt", "Ａ.txt"},
                          {"Ω.txt", "ω.txt"},
                          {"ω.txt", "Ω.txt"},
                          {"が.txt", "\xE3\x81\x8B\xE3\x82\x99.txt"},
                          {"\xE3\x81\x8B\xE3\x82\x99.txt", "が.txt"},
                      }));
    // `く` followed by U+3099 keeps its two code points in the native path, while the kit path
    // holds the single character `ぐ`.
    EXPECT_EQ(kitPaths["\xE3\x81\x8F\xE3\x82\x99.txt"], Sjis("ぐ.txt"));
    // The file was there to be found, so its absence from `states` comes from the walk stopping at
    // the folder.
    EXPECT_TRUE(fs::exists(Root() / "フォルダ. " / "inside.txt"));
}

// 30 folders of 80 kana: a path past what the system opens by name, made
// folder by folder from descriptors.
TEST_F(FileTreeTest, APathTooLongToOpenIsAnItemNeverAnEmptyFolder) {
    // In UTF-8 each kana takes 3 bytes, so a name is 240 bytes, within the usual limit of 255 for
    // one name. Thirty levels with their separators add 30 * 241 = 7230 bytes, past Linux's
    // PATH_MAX of 4096.
    std::string kana;
    for (int i = 0; i < 80; ++i) kana += "あ";
    int folder = ::open(Root().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(folder, 0);
    for (int level = 0; level < 30; ++level) {
        // Each call passes one short name relative to the open parent, so no long path is needed
        // here. `next` is opened before the parent is closed, because openat needs the parent.
        ASSERT_EQ(::mkdirat(folder, kana.c_str(), 0700), 0);
        const int next = ::openat(folder, kana.c_str(), O_RDONLY | O_DIRECTORY);
        ::close(folder);
        ASSERT_GE(next, 0);
        folder = next;
    }
    const int file = ::openat(folder, "answer.txt", O_WRONLY | O_CREAT, 0600);
    ::close(file);
    ::close(folder);

    const auto items = WalkFileTree(Root().string(), "");
    ASSERT_EQ(items.size(), 1U);
    EXPECT_EQ(items[0].state, TreeItemState::kPathTooLong);
    EXPECT_TRUE(items[0].isFolder);
    // One more name would reach the limit, so the walk went down as far as it could and did not
    // stop early.
    EXPECT_GE(items[0].nativePath.size() + kana.size(), std::size_t{PATH_MAX});
    // std::filesystem cannot remove what it cannot name; rm walks by descriptor.
    EXPECT_EQ(std::system(("rm -rf '" + Root().string() + "'").c_str()), 0);
    // The root is gone by now, and a folder that does not exist gives an empty list instead of an
    // error.
    EXPECT_TRUE(WalkFileTree((Root() / "missing").string(), "").empty());
}

// NTFS's order of a folder: the upper-case forms' UTF-16 code units, then
// the bytes.
TEST(NtfsNameOrder, UpperCaseCodeUnitsThenTheBytes) {
    struct Case {
        const char* what;
        std::string left;
        std::string right;
    };
    // `a` is compared as `A`, 0x41, and so comes before `_`, 0x5F, although its own byte 0x61 is
    // higher. U+1F600 becomes the code units D83D DE00, and D83D is below FF5E, although the code
    // point is higher.
    const Case ascending[] = {
        {"letters without case", "a.txt", "B.txt"},
        {"one upper-case form: the bytes", "A.txt", "a.txt"},
        {"upper-case letters before the underscore", "a", "_"},
        {"katakana by code", "ソート結果.xlsx", "メモ.txt"},
        {"kanji by code, not by reading", "問題2", "売上集計表.xlsx"},
        {"full-width letters after ASCII", "z", "ａ"},
        {"a surrogate pair before U+FF5E, as UTF-16 has it", "\xF0\x9F\x98\x80", "～"},
        {"a name that is not UTF-8 last", "zzz", "\xFF"},
    };
    for (const Case& c : ascending) {
        EXPECT_TRUE(NtfsNameLess(c.left, c.right)) << c.what;
        // The reverse must be false too, or a sort using this comparison would be undefined.
        EXPECT_FALSE(NtfsNameLess(c.right, c.left)) << c.what;
    }
    EXPECT_FALSE(NtfsNameLess("same", "same"));
}

TEST_F(FileTreeTest, EachFolderIsWalkedInNtfsOrder) {
    // The files are created out of order, so creation order cannot pass by chance. Folder `c`
    // takes its place by its own name, with its files listed there, and `_u.txt` comes last
    // because `_`, 0x5F, follows `C`, 0x43.
    for (const char* name : {"b.txt", "_u.txt", "A.txt", "c/y.txt", "c/X.txt"}) {
        Touch(Root() / name);
    }
    std::vector<std::string> walked;
    for (const TreeItem& item : WalkFileTree(Root().string(), "")) {
        walked.push_back(item.nativeRelativePath);
    }
    EXPECT_EQ(walked, (std::vector<std::string>{"A.txt", "b.txt", "c/X.txt", "c/y.txt", "_u.txt"}));
}

}  // namespace
}  // namespace teishutsu
