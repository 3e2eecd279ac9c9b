/*
 * Checks the rules for names and paths: what is stored in an archive, which masks are absolute,
 * how paths are expanded, and how names are matched, folded, hashed and split. Most tests are
 * tables written in UTF-8 and turned into Shift_JIS by Sjis just before the call, so failure
 * messages stay readable. Characters such as 表 recur because their second byte is 0x5C, the code
 * of the backslash.
 */
#include "zip/zip_names.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/text.h"

namespace teishutsu::zip {
namespace {

TEST(ZipNamesTest, StoredNames) {
    // 表 and ソ end in 0x5C: such a byte is no separator, and names keep
    // their Shift_JIS bytes.
    const struct {
        std::string found;  // UTF-8
        std::string stored;
    } cases[] = {
        {"1\\a.csv", "1\\a.csv"},
        {"実技用\\site\\index.html", "実技用\\site\\index.html"},
        {"C:\\exam\\実技用\\表.txt", "exam\\実技用\\表.txt"},
        {"c:exam\\a.txt", "exam\\a.txt"},
        {"\\\\server\\share\\folder\\a.txt", "folder\\a.txt"},
        {"\\\\server\\share", ""},
        {"\\home\\kit\\a.txt", "home\\kit\\a.txt"},
        {"\\", "\\"},
        {"..\\..\\other\\a.txt", "other\\a.txt"},
        {"sub\\..\\a.txt", "sub\\..\\a.txt"},
        {"ソ\\..\\a.txt", "ソ\\..\\a.txt"},
        {"dir\\", "dir\\"},
    };
    for (const auto& c : cases) {
        // With the default options the drive or share, the leading separator and any leading "..\"
        // parts go, while a ".." further in stays, as in "sub\..\a.txt".
        EXPECT_EQ(StoredNameFor(Sjis(c.found), StoreOptions{}), Sjis(c.stored)) << c.found;
    }
    // The two options work apart: with the first off the path stays whole, and with the second off
    // the drive goes but the "..\" after it stays.
    EXPECT_EQ(StoredNameFor("C:\\..\\a", StoreOptions{false, true}), "C:\\..\\a");
    EXPECT_EQ(StoredNameFor("C:\\..\\a", StoreOptions{true, false}), "..\\a");
}

TEST(ZipNamesTest, AbsoluteAndRelativeMasks) {
    const struct {
        std::string mask;
        bool absolute;
    } cases[] = {
        {"a.txt", false},       {"sub\\a.txt", false},      {"C:\\kit\\a.txt", true},
        {"c:a.txt", true},      {"\\\\server\\s\\a", true}, {"\\home\\a", true},
        {"sub\\\\a.txt", true}, {"表.txt", false},          {"表\\a.txt", false},
        {"ソ\\\\a", true},
    };
    // A drive, a leading backslash or a doubled one makes a mask absolute. "表\a.txt" has two 0x5C
    // bytes in a row, but the first belongs to 表, so it is relative.
    for (const auto& c : cases) EXPECT_EQ(IsAbsolutePath(Sjis(c.mask)), c.absolute) << c.mask;
}

TEST(ZipNamesTest, BaseDirectoryLosesOneTrailingSeparator) {
    const struct {
        // A root such as "D:\" or "\" keeps its separator, since without it the path would mean
        // something else. "a\\" loses just one, and "表" loses nothing although its last byte is
        // 0x5C.
        std::string given, kept;
    } cases[] = {
        {"D:\\exam\\", "D:\\exam"},
        {"D:\\", "D:\\"},
        {"\\", "\\"},
        {"\\home\\kit\\", "\\home\\kit"},
        {"表\\", "表"},
        {"表", "表"},
        {"a\\\\", "a\\"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NormalizeBaseDirectory(Sjis(c.given)), Sjis(c.kept)) << c.given;
}

TEST(ZipNamesTest, ExpandedPaths) {
    const struct {
        std::string path, current, expanded;
    } cases[] = {
        {"1\\a.csv", "\\kit\\system", "\\kit\\system\\1\\a.csv"},
        {"a.txt", "\\", "\\a.txt"},
        {"..\\x\\.\\a.txt", "\\kit\\system", "\\kit\\x\\a.txt"},
        {"..\\..\\..\\a", "\\kit", "\\a"},
        {"ソ\\..\\a", "\\k", "\\k\\a"},
        {"表\\b", "C:\\", "C:\\表\\b"},
        {"\\abs\\\\double\\", "\\ignored", "\\abs\\double\\"},
        {"\\\\srv\\share\\a\\..\\..\\b", "", "\\\\srv\\share\\b"},
        {"sub\\", "C:\\kit", "C:\\kit\\sub\\"},
    };
    for (const auto& c : cases) {
        // A ".." stops at the root: from "\kit", "..\..\..\a" gives "\a", and on a share it stays
        // below "\\srv\share". Doubled separators become one, and a trailing one is kept.
        EXPECT_EQ(ExpandPath(Sjis(c.path), Sjis(c.current)), Sjis(c.expanded)) << c.path;
    }
}

TEST(ZipNamesTest, WildcardMatchesCharactersLetterCaseAside) {
    const struct {
        std::string pattern, name;
        bool matches;
    } cases[] = {
        {"*", "anything", true},
        {"*.*", "no_dot", true},
        {"*.txt", "A.TXT", true},
        {"*.txt", "a.txt.bak", false},
        {"a?c", "abc", true},
        {"a?c", "ac", false},
        {"?.txt", "表.txt", true},
        {"??.txt", "表.txt", false},
        {"*表*", "x表y", true},
        {"a*b*c", "aXbYbZc", true},
        {"a*b*c", "aXbYbZ", false},
        {"", "", true},
        {"ａ", "Ａ", false},  // full-width letters keep their case
        {"*a", std::string(2000, 'b'), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WildcardMatch(Sjis(c.pattern), Sjis(c.name)), c.matches)
            << c.pattern << " ~ " << c.name;
        // The same table has to hold for UTF-8, where 表 takes three bytes.
        EXPECT_EQ(WildcardMatchUtf8(c.pattern, c.name), c.matches) << c.pattern << " ~ " << c.name;
    }
}

TEST(ZipNamesTest, CaseFoldingLeavesTrailBytesAlone) {
    // ヂ is 0x83 0x61: its trail byte has the code of "a", and folding it
    // would turn ヂ into ア (0x83 0x41), making two different names equal.
    EXPECT_EQ(UpperCaseAscii(Sjis("abcヂ.txt")), Sjis("ABCヂ.TXT"));
    EXPECT_NE(UpperCaseAscii(Sjis("ヂ")), UpperCaseAscii(Sjis("ア")));
}

TEST(ZipNamesTest, ElfHashKnownValues) {
    EXPECT_EQ(ElfHash(""), 0U);
    EXPECT_EQ(ElfHash("A"), 0x41U);
    // 0x41 shifted left by four bits is 0x410, and adding 0x42 gives 0x452.
    EXPECT_EQ(ElfHash("AB"), 0x452U);
    // Long names fold the top nibble back in and keep h below 2^28.
    EXPECT_EQ(ElfHash("SYSTEM.INI"), 0x089BA4A9U);
    EXPECT_LT(ElfHash(std::string(100, '\xFC')), 1U << 28);
}

TEST(ZipNamesTest, MaskListsAreSplitTrimmedAndUseBackslashes) {
    // The list splits into four parts; the empty one and the one of blanks are dropped, which
    // leaves two.
    EXPECT_EQ(SplitMasks(" a.txt ;sub/b.txt;; \t"), (std::vector<Text>{"a.txt", "sub\\b.txt"}));
    EXPECT_TRUE(SplitMasks("").empty());
}

}  // namespace
}  // namespace teishutsu::zip
