#include "common/archive_limits.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "answers/survey_kit.h"
#include "platform/cp932.h"
#include "zip/zip_test_support.h"

namespace teishutsu {
namespace {

namespace fs = std::filesystem;
using testing::WriteFile;

TEST(ArchiveLimits, CountsHaveACommaEveryThreeDigits) {
    const std::pair<std::uint64_t, const char*> cases[] = {
        {0, "0"}, {999, "999"}, {1000, "1,000"}, {65535, "65,535"}, {1234567, "1,234,567"}};
    for (const auto& [value, text] : cases) EXPECT_EQ(GroupedDigits(value), text);
}

// The measure counts what the package step would store: the system files
// that exist, and the practical folder's visible files only when a part is
// practical; a file of 4 GiB (sparse) is named, one byte less is not.
TEST(ArchiveLimits, TheMeasureCountsWhatTheBuildWouldStore) {
    testing_kit::SurveyKit kit;
    kit.SystemIni("部数=2\r\n");
    kit.WriteCp932("system/1/setup.ini", "[基本情報]\r\n試験区分=1\r\n");
    kit.WriteCp932("system/1/a.csv", "1\r\n");
    WriteFile(kit.practical() / "a.xlsx", "answer");
    WriteFile(kit.practical() / ".hidden", "x");
    WriteFile(kit.practical() / "動画/録画.mp4", "");
    fs::resize_file(kit.practical() / "動画/録画.mp4", std::uintmax_t{1} << 32);
    WriteFile(kit.practical() / "just.bin", "");
    fs::resize_file(kit.practical() / "just.bin", (std::uintmax_t{1} << 32) - 1);

    // Only part 1, a knowledge part: system.ini and a.csv.
    ArchiveMeasure measure = MeasureKitArchive(kit.folder(), 1);
    EXPECT_EQ(measure.entryCount, 2U);
    EXPECT_TRUE(measure.tooLargeFiles.empty());
    EXPECT_TRUE(CertainArchiveLimitText(measure).empty());

    // Part 2 is practical (no 試験区分 "1"): three visible files more.
    measure = MeasureKitArchive(kit.folder(), 2);
    EXPECT_EQ(measure.entryCount, 5U);
    EXPECT_EQ(measure.tooLargeFiles, std::vector<std::string>{"実技用/動画/録画.mp4"});
    EXPECT_TRUE(MayPassArchiveSize(measure));
    const std::string text = Utf8ForDisplay(CertainArchiveLimitText(measure));
    EXPECT_NE(text.find("\r\n・実技用/動画/録画.mp4"), std::string::npos) << text;

    measure.tooLargeFiles.clear();
    measure.entryCount = kMaxArchiveEntries;
    EXPECT_TRUE(CertainArchiveLimitText(measure).empty());
    measure.entryCount = kMaxArchiveEntries + 1;
    EXPECT_EQ(CertainArchiveLimitText(measure), TooManyEntriesText(65536));
    EXPECT_NE(Utf8ForDisplay(TooManyEntriesText(65536)).find("65,536 個"), std::string::npos);
}

}  // namespace
}  // namespace teishutsu
