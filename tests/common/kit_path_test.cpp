#include "common/kit_path.h"

#include <gtest/gtest.h>

namespace teishutsu {
namespace {

// 表 is 0x95 0x5C and ソ is 0x83 0x5C: their second byte is the "\" byte.
const Text kHyo = Sjis("表");
const Text kSo = Sjis("ソ");

TEST(KitPath, TrailBytesOfDoubleByteCharactersAreNeverSeparators) {
    ASSERT_EQ(kHyo.size(), 2U);
    ASSERT_EQ(kHyo[1], '\\');
    ASSERT_EQ(kSo[1], '\\');

    struct Case {
        Text path;
        Text folder;
        Text name;
    };
    const Case cases[] = {
        {"a\\b.txt", "a", "b.txt"},
        {"a\\" + kHyo, "a", kHyo},
        {kHyo + "\\" + kSo + ".txt", kHyo, kSo + ".txt"},
        {kSo, "", kSo},
        {"\\x\\" + kSo + kHyo + "\\y", "\\x\\" + kSo + kHyo, "y"},
        {"name", "", "name"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ExtractFileDir(c.path), c.folder) << c.path;
        EXPECT_EQ(ExtractFileName(c.path), c.name) << c.path;
    }
}

TEST(KitPath, AddTrailingBackslash) {
    struct Case {
        Text before;
        Text after;
    };
    const Case cases[] = {
        {"", "\\"},
        {"a", "a\\"},
        {"a\\", "a\\"},
        // A folder named ソ or 表 ends in a 0x5C byte that is not a separator.
        {"a\\" + kSo, "a\\" + kSo + "\\"},
        {kHyo, kHyo + "\\"},
        {kHyo + "\\", kHyo + "\\"},
    };
    for (const Case& c : cases) {
        Text path = c.before;
        AddTrailingBackslash(path);
        EXPECT_EQ(path, c.after) << c.before;
    }
}

TEST(KitPath, CutAtBytesNeverSplitsACharacter) {
    const Text text = "ab" + kHyo + "c";
    EXPECT_EQ(CutAtBytes(text, 2), "ab");
    EXPECT_EQ(CutAtBytes(text, 3), "ab");
    EXPECT_EQ(CutAtBytes(text, 4), "ab" + kHyo);
    EXPECT_EQ(CutAtBytes(text, 10), text);
}

}  // namespace
}  // namespace teishutsu
