/*
 * Checks how the text of a part count becomes two numbers: the value as written, and the same
 * value held to at most 99. One test passes texts straight to PartCountOf; the other has
 * ReadPartCountSetting fetch the text through a KitIniReader.
 */
#include "common/part_count.h"

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "scratch_folder.h"

#include "platform/file_system.h"

namespace teishutsu {
namespace {

namespace fs = std::filesystem;

// Empty text and "two" both give 0, and "$" introduces hexadecimal. Only the upper end is limited:
// -3 stays -3 and does not count as capped.
TEST(PartCountTest, ALargerCountThanAnyKitsIsCappedAt99) {
    const struct {
        const char* value;
        std::int32_t written;
        std::int32_t parts;
    } cases[] = {
        {"2", 2, 2},
        {"5", 5, 5},
        {"99", 99, 99},
        {"100", 100, 99},
        {"2147483647", 2147483647, 99},
        {"$7FFFFFFF", 2147483647, 99},
        {"", 0, 0},
        {"two", 0, 0},
        {"-3", -3, -3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const PartCount count = PartCountOf(c.value);
        EXPECT_EQ(count.written, c.written);
        EXPECT_EQ(count.parts, c.parts);
        // 99 is not capped, while 100 becomes 99 and is.
        EXPECT_EQ(count.capped(), c.written != c.parts);
    }
}

TEST(PartCountTest, IsReadFromTheBasicSectionOfSystemIni) {
    const fs::path root = testing_support::MakeScratchFolder("teishutsu-parts-");
    ASSERT_FALSE(root.empty());
    fs::create_directories(root / "system");
    std::ofstream(root / "system" / "system.ini", std::ios::binary)
        << Sjis("[基本情報]\r\n部数=2147483647\r\n");
    // The reader keeps what it finds at a file's first use, so system.ini is written before the
    // setting is asked for.
    KitIniReader ini(ProgramFolder{*KitPathFromNative(testing_support::NativeOf(root)) + "\\"});
    const PartCount count = ReadPartCountSetting(ini);
    EXPECT_EQ(count.written, 2147483647);
    EXPECT_EQ(count.parts, kMaxPartCount);
    fs::remove_all(root);
}

}  // namespace
}  // namespace teishutsu
