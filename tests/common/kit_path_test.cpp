#include "common/kit_path.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/file_system.h"
#include "zip/zip_test_support.h"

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

// The input method types 〜 as U+301C, whose CP932 form reads back as
// U+FF5E: a kit folder so named is still reached by its own name, and the
// kit's files whatever the case of their letters, when only one name fits.
TEST(ProgramFolderFromNative, ReachesTheFolderByItsOwnNameAndKitFilesInAnyCase) {
    namespace fs = std::filesystem;
    const testing::TempFolder temp;
    const fs::path native = temp.path() / "試験〜本番";
    fs::create_directories(native / "System" / "Image");
    std::ofstream(native / "System" / "SYSTEM.INI") << "[x]\r\n";
    std::ofstream(native / "System" / "Image" / "shikenimage.JPG") << "jpeg";
    std::ofstream(native / "System" / "Log.txt") << "one";
    std::ofstream(native / "System" / "LOG.TXT") << "two";

    const ProgramFolder folder = ProgramFolderFromNative(native.string());
    EXPECT_TRUE(folder.path.ends_with(Sjis("\\試験〜本番\\")));
    EXPECT_TRUE(DirectoryExists(folder.path));
    EXPECT_EQ(NativePath(folder.Join("system\\system.ini")),
              (native / "System" / "SYSTEM.INI").string());
    EXPECT_EQ(NativePath(folder.Join("system\\Image\\ShikenImage.jpg")),
              (native / "System" / "Image" / "shikenimage.JPG").string());
    // Two names fit: neither is taken for the other; the spelling stays.
    EXPECT_EQ(NativePath(folder.Join("system\\log.txt")), (native / "System" / "log.txt").string());
    EXPECT_FALSE(FileExists(folder.Join("system\\log.txt")));
    // A file the kit is to create keeps the spelling the kit gives.
    EXPECT_EQ(NativePath(folder.Join("system\\temp.zip")),
              (native / "System" / "temp.zip").string());
    // A name copied from macOS, decomposed (ガ as カ and U+3099), is found by
    // its composed kit name.
    const std::string decomposed = "\xE3\x82\xAB\xE3\x82\x99\xE3\x82\xA4\xE3\x83\x89.jpg";
    std::ofstream(native / "System" / "Image" / decomposed) << "guide";
    EXPECT_EQ(NativePath(folder.Join(Sjis("system\\Image\\ガイド.jpg"))),
              (native / "System" / "Image" / decomposed).string());
}

}  // namespace
}  // namespace teishutsu
