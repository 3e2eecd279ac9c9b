// The program binary itself: one copy at a time, and the kit found from the
// program file.
#include "program_runner.h"
#include "teishutsu/version.h"

#include "platform/cp932.h"
#include "tools/tool_process.h"

namespace teishutsu::app_test {
namespace {

using namespace std::chrono_literals;

TEST(Program, ASecondCopyEndsAtOnceAndAKilledFirstFreesTheWay) {
    ProgramRunner runner;
    ASSERT_TRUE(runner.ready()) << "build the teishutsu target first: " << kProgram;

    const pid_t first = runner.Start("offscreen");
    // The log in the kit's own system folder shows it found the kit from
    // its program file, although it was started elsewhere.
    ASSERT_TRUE(ProgramRunner::WaitUntil([&] { return runner.StartLines() == 1; }, 20s))
        << runner.Output(0);

    const auto started = Clock::now();
    const pid_t second = runner.Start("offscreen");
    EXPECT_EQ(runner.WaitExit(second, 1s), 0);
    EXPECT_LT(Clock::now() - started, 1s);
    EXPECT_EQ(runner.Output(1), "");    // nothing shown, nothing said
    EXPECT_EQ(runner.StartLines(), 1);  // and nothing logged
    EXPECT_EQ(runner.WaitExit(first, 0ms), std::nullopt) << "the first copy went on running";

    runner.Kill(first);
    const pid_t third = runner.Start("offscreen");
    EXPECT_TRUE(ProgramRunner::WaitUntil([&] { return runner.StartLines() == 2; }, 20s))
        << runner.Output(2);
    EXPECT_EQ(runner.WaitExit(third, 0ms), std::nullopt);
}

TEST(Program, SaysAtStartThatTheSettingsHoldNoPassword) {
    ProgramRunner runner;
    ASSERT_TRUE(runner.ready()) << "build the teishutsu target first: " << kProgram;
    // The kit has no teishutsu.ini.
    const pid_t program = runner.Start("offscreen");
    const Text line = Sjis("TSMain：E11提出用ファイルのパスワードが設定されていません。");
    std::string log;
    EXPECT_TRUE(ProgramRunner::WaitUntil(
        [&] {
            std::ifstream in(runner.kit() / "system" / "log.txt", std::ios::binary);
            log.assign(std::istreambuf_iterator<char>(in), {});
            return log.find(line) != std::string::npos;
        },
        20s))
        << runner.Output(0);
    // Logged after the start line, while the screen waits for the examinee.
    EXPECT_LT(log.find(Sjis("TSMain：開始")), log.find(line));
    EXPECT_EQ(runner.WaitExit(program, 0ms), std::nullopt);
}

// Qt used to abort with a core dump and lines about plugins.
TEST(Program, WithoutADisplayItSaysSoInOneLineAndExits1) {
    ProgramRunner runner;
    ASSERT_TRUE(runner.ready()) << "build the teishutsu target first: " << kProgram;
    const pid_t program = runner.Start("xcb", ":4711");
    EXPECT_EQ(runner.WaitExit(program, 10s), 1);
    EXPECT_EQ(runner.Output(0),
              "teishutsu: 画面につながりません (DISPLAY=:4711)。"
              "受験者のデスクトップから起動してください。\n");
    EXPECT_EQ(runner.StartLines(), 0);
}

// A link resolves to the linked program file, whose folder is no kit; the
// program used to show its screens there and fail only at the save.
TEST(Program, StartedThroughALinkFromOutsideAKitItSaysSoAndDoesNotRun) {
    ProgramRunner runner;
    ASSERT_TRUE(runner.ready()) << "build the teishutsu target first: " << kProgram;
    const fs::path elsewhere = runner.kit().parent_path() / "lib";
    fs::create_directories(elsewhere);
    fs::rename(runner.kit() / "teishutsu", elsewhere / "teishutsu");
    fs::create_symlink(elsewhere / "teishutsu", runner.kit() / "teishutsu");
    const pid_t program = runner.Start("offscreen");
    const std::string expected =
        "teishutsu: キットのフォルダーではありません: " + elsewhere.string() +
        "\nプログラムのファイルをキットのフォルダーにコピーして、"
        "そこから起動してください (シンボリックリンクからは起動できません)。\n";
    // The same words then wait in a message box until it is closed.
    EXPECT_TRUE(ProgramRunner::WaitUntil(
        [&] { return runner.Output(0).find(expected) != std::string::npos; }, 20s))
        << runner.Output(0);
    runner.Kill(program);
    EXPECT_FALSE(fs::exists(elsewhere / "system"));
    EXPECT_EQ(runner.StartLines(), 0);
}

// `KIT/teishutsu --help` and `--version` used to start the exam.
TEST(Program, AnswersHelpAndVersionFromItsKitWithoutADisplayAndWithoutStarting) {
    ProgramRunner runner;
    ASSERT_TRUE(runner.ready()) << "build the teishutsu target first: " << kProgram;
    const std::string program = (runner.kit() / "teishutsu").string();
    // No DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM.
    const std::vector<std::string> environment = {"PATH=/usr/bin:/bin"};
    const tool_test::ToolResult version = tool_test::RunTool(program, {"--version"}, environment);
    EXPECT_EQ(version.status, 0) << version.err;
    EXPECT_EQ(version.out, std::string("teishutsu ") + kVersion + "\n");
    const tool_test::ToolResult help = tool_test::RunTool(program, {"--help"}, environment);
    EXPECT_EQ(help.status, 0) << help.err;
    EXPECT_EQ(help.out.rfind("usage: teishutsu ", 0), 0U) << help.out;
    EXPECT_FALSE(fs::exists(runner.kit() / "system" / "log.txt"));
}

// Qt's own options, as a launcher or a session manager may add them, still
// start the exam: the program reads its command line before Qt does.
TEST(Program, QtsOwnOptionsStartTheExam) {
    ProgramRunner runner;
    ASSERT_TRUE(runner.ready()) << "build the teishutsu target first: " << kProgram;
    const pid_t program =
        runner.Start("", {}, {}, {"-platform", "offscreen", "-style", "Fusion", "-reverse"});
    EXPECT_TRUE(ProgramRunner::WaitUntil([&] { return runner.StartLines() == 1; }, 20s))
        << runner.Output(0);
    EXPECT_EQ(runner.WaitExit(program, 0ms), std::nullopt) << runner.Output(0);
}

TEST(Program, TheFirstLineOfARunNamesTheVersion) {
    ProgramRunner runner;
    ASSERT_TRUE(runner.ready()) << "build the teishutsu target first: " << kProgram;
    const pid_t program = runner.Start("offscreen");
    ASSERT_TRUE(ProgramRunner::WaitUntil([&] { return runner.StartLines() == 1; }, 20s))
        << runner.Output(0);
    runner.Kill(program);
    std::ifstream in(runner.kit() / "system" / "log.txt", std::ios::binary);
    const std::string log(std::istreambuf_iterator<char>(in), {});
    const std::size_t version = log.find(Sjis("\tTSMain：teishutsu ") + kVersion + "\r\n");
    EXPECT_NE(version, std::string::npos);
    EXPECT_LT(version, log.find(Sjis("TSMain：開始")));
}

}  // namespace
}  // namespace teishutsu::app_test
