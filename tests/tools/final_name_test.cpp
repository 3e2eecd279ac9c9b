// How jkp-pack gives the submission file its final name, and what jkp-check
// says of it, on a kit kept on a USB stick's file system, mounted through
// the FUSE driver Linux uses for it (these refuse the one-step no-replace
// rename, and exFAT refuses hard links too, which once failed every build),
// and where the system refuses each way in turn.
#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/fuse_image.h"
#include "platform/refused_syscall.h"
#include "tools/tool_output.h"
#include "tools/tool_process.h"
#include "zip/zip_test_support.h"

namespace teishutsu {
namespace {

namespace fs = std::filesystem;
using testing::FuseImage;
using testing::Quote;
using testing::ReadFile;

// The lines of `out` that begin with the finding label `label`.
std::vector<std::string> Lines(const std::string& out, const std::string& label) {
    return tool_test::LinesBeginningWith(out, label + " ");
}

struct Medium {
    const char* name;
    FuseImage::Kind kind;
    const char* way;  // as jkp-check names it
};

std::string Joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& line : lines) all += line + "\n";
    return all;
}

class JkpPackOnMedium : public ::testing::TestWithParam<Medium> {};

TEST_P(JkpPackOnMedium, BuildsAndNeverReplacesAnEarlierSubmission) {
    const testing::TempFolder temp;
    const FuseImage image(GetParam().kind, temp.path());
    if (!image.skipReason().empty()) GTEST_SKIP() << image.skipReason();
    const fs::path kit = image.mountPoint() / "kit";
    const auto staged = testing::Run("bash " + Quote(TEISHUTSU_SOURCE_DIR "/scripts/stage-kit.sh") +
                                     " " + Quote(kit.string()));
    ASSERT_EQ(staged.exitCode, 0) << staged.output;
    const std::string password = tool_test::ShippedPassword();

    const auto check = tool_test::RunTool(tool_test::BuiltTool("jkp-check"), {kit.string()});
    EXPECT_NE(
        Joined(Lines(check.out, "OK"))
            .find(kit.string() + ": 提出用ファイルの名前を付けられます (" + GetParam().way + ")"),
        std::string::npos)
        << check.out;
    EXPECT_EQ(Joined(Lines(check.out, "エラー")).find("名前を付けられません"), std::string::npos)
        << check.out;

    std::vector<std::string> names;
    std::string firstBytes;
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
        if (build == 1) firstBytes = ReadFile(kit / name);
    }
    // The second build found "(1)" taken and moved on to "(2)".
    EXPECT_EQ(ReadFile(kit / names[0]), firstBytes);
}

INSTANTIATE_TEST_SUITE_P(
    Media, JkpPackOnMedium,
    ::testing::Values(Medium{"exFAT", FuseImage::Kind::kExfat,
                             "名前が空いていることを確かめてから名前を変更して"},
                      Medium{"NTFS", FuseImage::Kind::kNtfs,
                             "ハードリンクを作ってから元の名前を消して"}),
    [](const auto& param) { return std::string(param.param.name); });

// Runs `tool` on `arguments` with each call of `refused` failing with its
// errno, as a file system or a kernel without it would answer; the filter
// stays over the exec.
tool_test::ToolResult RunRefusing(const std::string& tool,
                                  const std::vector<std::string>& arguments,
                                  const std::vector<std::pair<long, int>>& refused,
                                  const fs::path& scratch) {
    const std::string out = (scratch / "out").string();
    const std::string err = (scratch / "err").string();
    std::vector<std::string> argv = {tool};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> pointers;
    pointers.reserve(argv.size() + 1);
    for (std::string& argument : argv) pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (outFd < 0 || errFd < 0 || ::dup2(outFd, 1) < 0 || ::dup2(errFd, 2) < 0) ::_exit(126);
        for (const auto& [call, error] : refused) {
            if (!RefuseSystemCall(call, error)) ::_exit(125);
        }
        ::execv(pointers[0], pointers.data());
        ::_exit(127);
    }
    tool_test::ToolResult result;
    int status = 0;
    if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
        result.status = WEXITSTATUS(status);
    }
    result.out = ReadFile(out);
    result.err = ReadFile(err);
    return result;
}

// jkp-check names the way the build will take, and says エラー exactly where
// the build then fails: it never calls a kit sound on which no final name
// can be made.
TEST(FinalName, TheCheckTellsTheWayTheBuildTakesOrThatNoneWorks) {
    struct Case {
        const char* name;
        std::vector<std::pair<long, int>> refused;
        const char* way;  // nothing: no way works, the build fails
    };
    const Case cases[] = {
        {"a local file system", {}, "置き換えをしない名前の変更で"},
        {"no one-step call", {{SYS_renameat2, EINVAL}}, "ハードリンクを作ってから元の名前を消して"},
        {"no one-step call and no links",
         {{SYS_renameat2, EINVAL}, {SYS_linkat, EPERM}},
         "名前が空いていることを確かめてから名前を変更して"},
        {"folders on two file systems", {{SYS_renameat2, EXDEV}}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const testing::TempFolder temp;
        const fs::path kit = temp.path() / "kit";
        const auto staged =
            testing::Run("bash " + Quote(TEISHUTSU_SOURCE_DIR "/scripts/stage-kit.sh") + " " +
                         Quote(kit.string()));
        ASSERT_EQ(staged.exitCode, 0) << staged.output;
        const auto check =
            RunRefusing(tool_test::BuiltTool("jkp-check"), {kit.string()}, c.refused, temp.path());
        const auto pack = RunRefusing(tool_test::BuiltTool("jkp-pack"),
                                      {kit.string(), "12345", "101"}, c.refused, temp.path());
        if (c.way != nullptr) {
            EXPECT_NE(
                Joined(Lines(check.out, "OK"))
                    .find(kit.string() + ": 提出用ファイルの名前を付けられます (" + c.way + ")"),
                std::string::npos)
                << check.out;
            EXPECT_EQ(pack.status, 0) << pack.err;
        } else {
            EXPECT_NE(Joined(Lines(check.out, "エラー"))
                          .find(kit.string() + ": 作成した提出用ファイルに名前を付けられません"),
                      std::string::npos)
                << check.out;
            EXPECT_EQ(check.status, 1);
            EXPECT_EQ(pack.status, 1);
            EXPECT_NE(pack.err.find("に変更できません"), std::string::npos) << pack.err;
        }
    }
}

}  // namespace
}  // namespace teishutsu
