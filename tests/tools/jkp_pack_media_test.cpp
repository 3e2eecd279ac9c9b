// jkp-pack on a kit kept on a USB stick's file system, mounted through the
// FUSE driver Linux uses for it: these refuse the one-step no-replace
// rename, and exFAT refuses hard links too, which once failed every build.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "package/zip_test_support.h"
#include "platform/fuse_image.h"
#include "tools/tool_process.h"

namespace teishutsu {
namespace {

namespace fs = std::filesystem;
using testing::FuseImage;
using testing::Quote;
using testing::ReadFile;

// Reads the password from the source kit's settings, so the test follows a changed password by
// itself. The first line that starts with the key wins; without one, or without the file, the
// result is empty.
std::string ShippedPassword() {
    std::ifstream settings(TEISHUTSU_SOURCE_DIR "/kit/teishutsu.ini");
    std::string line;
    while (std::getline(settings, line)) {
        if (line.rfind("Password=", 0) == 0) {
            // Drops the nine characters of "Password=". getline splits at LF only, so a CR LF file
            // leaves a CR at the end, which is trimmed along with trailing spaces: "Password=abc
            // \r" gives "abc".
            line = line.substr(9);
            while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
            return line;
        }
    }
    return {};
}

// The name becomes part of the test's name, where googletest accepts only letters, digits and
// underscores.
struct Medium {
    const char* name;
    FuseImage::Kind kind;
};

class JkpPackOnMedium : public ::testing::TestWithParam<Medium> {};

TEST_P(JkpPackOnMedium, BuildsAndNeverReplacesAnEarlierSubmission) {
    // Declared before the image so that it is destroyed after it: the image works inside this
    // folder.
    const testing::TempFolder temp;
    const FuseImage image(GetParam().kind, temp.path());
    if (!image.skipReason().empty()) GTEST_SKIP() << image.skipReason();
    const fs::path kit = image.mountPoint() / "kit";
    const auto staged = testing::Run("bash " + Quote(TEISHUTSU_SOURCE_DIR "/scripts/stage-kit.sh") +
                                     " " + Quote(kit.string()));
    ASSERT_EQ(staged.exitCode, 0) << staged.output;
    const std::string password = ShippedPassword();

    std::vector<std::string> names;
    std::string firstBytes;
    // The loop counter doubles as the number expected in the file name, so the second pass fails
    // if it reuses "(1)".
    for (int build = 1; build <= 2; ++build) {
        SCOPED_TRACE(build);
        const auto run =
            tool_test::RunTool(tool_test::BuiltTool("jkp-pack"), {kit.string(), "12345", "101"});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        const std::string name = run.out.substr(0, run.out.find('\n'));
        EXPECT_NE(name.find("(" + std::to_string(build) + ").jkp"), std::string::npos) << name;
        names.push_back(name);
        const auto test =
            testing::Run("unzip -tq -P " + Quote(password) + " " + Quote((kit / name).string()));
        EXPECT_EQ(test.exitCode, 0) << test.output;
        EXPECT_FALSE(fs::exists(kit / "system" / "temp.zip"));
        // Kept for the comparison after the loop, which shows that the second build left the first
        // file's contents alone.
        if (build == 1) firstBytes = ReadFile(kit / name);
    }
    // The second build found "(1)" taken and moved on to "(2)".
    EXPECT_EQ(ReadFile(kit / names[0]), firstBytes);
}

INSTANTIATE_TEST_SUITE_P(Media, JkpPackOnMedium,
                         ::testing::Values(Medium{"exFAT", FuseImage::Kind::kExfat},
                                           Medium{"NTFS", FuseImage::Kind::kNtfs}),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace teishutsu
