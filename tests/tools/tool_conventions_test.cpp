// What every command does the same way: --help, --version, a wrong call, and
// a folder that is not a kit's. The program and teishutsu-install-kit are
// commands too where the build makes them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <regex>
#include <utility>

#include "platform/instance_lock.h"
#include "teishutsu/version.h"
#include "tools/tool_process.h"

namespace teishutsu {
namespace {

namespace fs = std::filesystem;
using tool_test::RunTool;
using tool_test::ToolResult;

using Arguments = std::vector<std::string>;

struct Command {
    const char* name;
    std::string path;
    std::optional<Arguments> missingArgument;  // one argument short, if one can be
    Arguments extraArgument;                   // one argument too many
    bool takesKit;
    const char* version;  // what --version prints after the name
    bool script = false;  // a bash script, not executable in the build tree
};

ToolResult RunCommand(const Command& command, Arguments arguments,
                      const std::vector<std::string>& environment = {}) {
    if (!command.script) return RunTool(command.path, std::move(arguments), environment);
    arguments.insert(arguments.begin(), command.path);
    return RunTool("/bin/bash", std::move(arguments), environment);
}

std::vector<Command> Commands() {
    const Arguments none;
    std::vector<Command> commands = {
        {"jkp-pack",
         tool_test::BuiltTool("jkp-pack"),
         Arguments{"kit", "1"},
         {"k", "1", "2", "3"},
         true,
         kVersion},
        {"jkp-survey", tool_test::BuiltTool("jkp-survey"), none, {"kit", "more"}, true, kVersion},
        {"jkp-check",
         tool_test::BuiltTool("jkp-check"),
         Arguments{"--log"},
         {"kit", "more"},
         true,
         kVersion},
        {"deflate-file",
         tool_test::BuiltTool("deflate-file"),
         Arguments{"in"},
         {"in", "o", "more"},
         false,
         kVersion},
    };
#ifdef TEISHUTSU_WITH_PROGRAM
    // The program takes no argument of its own: without any it starts the exam.
    commands.push_back({"teishutsu",
                        TEISHUTSU_BINARY_DIR "/app/teishutsu",
                        std::nullopt,
                        {"kit"},
                        false,
                        kVersion});
    // In the build tree it finds no program beside it to ask for the commit.
    commands.push_back({"teishutsu-install-kit",
                        TEISHUTSU_BINARY_DIR "/packaging/teishutsu-install-kit",
                        none,
                        {"kit", "more"},
                        true,
                        kReleaseVersion,
                        /*script=*/true});
#endif
    return commands;
}

// No display and no Qt platform: a command-line answer needs neither.
const std::vector<std::string> kNoDisplay = {"PATH=/usr/bin:/bin", "LANG=C.UTF-8"};

enum class Answer { kUsage, kVersion, kWrongCall };

struct Call {
    const char* what;
    // "<missing>" and "<extra>" stand for the command's own such call.
    std::vector<std::string> arguments;
    Answer answer;
};

const Call kCalls[] = {
    {"--help", {"--help"}, Answer::kUsage},
    {"-h", {"-h"}, Answer::kUsage},
    {"--help after an argument", {"x", "--help"}, Answer::kUsage},
    {"--version", {"--version"}, Answer::kVersion},
    {"an unknown option", {"--bogus"}, Answer::kWrongCall},
    {"an unknown short option", {"-x"}, Answer::kWrongCall},
    // Taken in order, as the GNU tools take them.
    {"an unknown option before --help", {"--bogus", "--help"}, Answer::kWrongCall},
    {"a missing argument", {"<missing>"}, Answer::kWrongCall},
    {"an extra argument", {"<extra>"}, Answer::kWrongCall},
};

TEST(ToolConventions, EveryCommandAnswersHelpVersionAndWrongCallsAlike) {
    for (const Command& command : Commands()) {
        for (const Call& call : kCalls) {
            std::vector<std::string> arguments = call.arguments;
            if (arguments == std::vector<std::string>{"<missing>"}) {
                if (!command.missingArgument) continue;
                arguments = *command.missingArgument;
            }
            if (arguments == std::vector<std::string>{"<extra>"}) arguments = command.extraArgument;
            const ToolResult run = RunCommand(command, arguments, kNoDisplay);
            const std::string usage = std::string("usage: ") + command.name + " ";
            SCOPED_TRACE(std::string(command.name) + ", " + call.what);
            switch (call.answer) {
                case Answer::kUsage:
                    EXPECT_EQ(run.status, 0);
                    EXPECT_EQ(run.out.rfind(usage, 0), 0U) << run.out;
                    EXPECT_NE(run.out.find("Exit status"), std::string::npos) << run.out;
                    EXPECT_EQ(run.err, "");
                    break;
                case Answer::kVersion:
                    EXPECT_EQ(run.status, 0);
                    EXPECT_EQ(run.out, std::string(command.name) + " " + command.version + "\n");
                    EXPECT_EQ(run.err, "");
                    break;
                case Answer::kWrongCall:
                    EXPECT_EQ(run.status, 2);
                    EXPECT_EQ(run.out, "");
                    // What is wrong, then the usage line.
                    EXPECT_EQ(run.err.rfind(std::string(command.name) + ": ", 0), 0U) << run.err;
                    EXPECT_NE(run.err.find("\n" + usage), std::string::npos) << run.err;
                    if (!arguments.empty() && arguments.front() == "--bogus") {
                        EXPECT_NE(run.err.find("unknown option: --bogus\n"), std::string::npos)
                            << run.err;
                    }
                    break;
            }
        }
    }
}

// "--" ends the options: what follows is the folder, however it is named.
// They used to take every argument beginning with "-" for the folder.
TEST(ToolConventions, AfterDoubleDashAnArgumentBeginningWithADashIsTheFolder) {
    for (const Command& command : Commands()) {
        if (!command.takesKit) continue;
        std::vector<std::string> call = {"--", "--bogus"};
        if (std::string(command.name) == "jkp-pack") call = {"--", "--bogus", "12345", "101"};
        const ToolResult run = RunCommand(command, call, kNoDisplay);
        EXPECT_EQ(run.status, 1) << command.name;
        EXPECT_EQ(run.out, "") << command.name;
        EXPECT_EQ(run.err,
                  std::string(command.name) + ": キットのフォルダーではありません: --bogus\n");
    }
}

// jkp-pack once said the password was not set, and jkp-survey printed an
// empty survey with status 0, for a folder that does not exist.
TEST(ToolConventions, AFolderThatIsNotAKitIsAnErrorSayingSo) {
    const std::string missing = "/nonexistent/キット";
    for (const Command& command : Commands()) {
        if (!command.takesKit) continue;
        std::vector<std::string> call = {missing};
        if (std::string(command.name) == "jkp-pack") call = {missing, "12345", "101"};
        const ToolResult run = RunCommand(command, call);
        EXPECT_EQ(run.status, 1) << command.name;
        EXPECT_EQ(run.out, "") << command.name;
        EXPECT_EQ(run.err, std::string(command.name) +
                               ": キットのフォルダーではありません: " + missing + "\n");
    }
}

// The version names the commit of a checkout, so that two builds of one
// release can be told apart; a source without git has the release number.
TEST(ToolConventions, TheVersionIsTheReleaseWithTheCommitOfACheckout) {
    const std::string release = kReleaseVersion;
    ASSERT_TRUE(std::regex_match(release, std::regex(R"(\d+\.\d+\.\d+)"))) << release;
    if (fs::exists(fs::path(TEISHUTSU_SOURCE_DIR) / ".git")) {
        EXPECT_TRUE(
            std::regex_match(std::string(kVersion),
                             std::regex(std::regex_replace(release, std::regex(R"(\.)"), R"(\.)") +
                                        R"( \(g[0-9a-f]{7,40}(-dirty)?\))")))
            << kVersion;
    } else {
        EXPECT_EQ(std::string(kVersion), release);
    }
}

#ifdef TEISHUTSU_WITH_PROGRAM
// Sets environment variables of this process for as long as it lives.
class EnvironmentOverride {
  public:
    explicit EnvironmentOverride(
        const std::vector<std::pair<std::string, std::string>>& variables) {
        for (const auto& [name, value] : variables) {
            const char* before = std::getenv(name.c_str());
            saved_.emplace_back(
                name, before != nullptr ? std::optional<std::string>(before) : std::nullopt);
            ::setenv(name.c_str(), value.c_str(), 1);
        }
    }
    ~EnvironmentOverride() {
        for (const auto& [name, before] : saved_) {
            if (before) {
                ::setenv(name.c_str(), before->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
    }
    EnvironmentOverride(const EnvironmentOverride&) = delete;
    EnvironmentOverride& operator=(const EnvironmentOverride&) = delete;

  private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Asked while an exam runs on this desktop session, the program used to end
// silently as a second copy does (and to start the exam when none ran).
TEST(ToolConventions, TheProgramAnswersBeforeItsSingleInstanceGuard) {
    std::string scratch = (fs::temp_directory_path() / "teishutsu-lock-XXXXXX").string();
    ASSERT_NE(::mkdtemp(scratch.data()), nullptr);
    const std::vector<std::pair<std::string, std::string>> session = {
        {"XDG_RUNTIME_DIR", scratch}, {"XDG_SESSION_ID", "7"}, {"DISPLAY", ":4711"}};
    std::vector<std::string> environment = {"PATH=/usr/bin:/bin"};
    for (const auto& [name, value] : session)
        environment.emplace_back(name).append("=").append(value);
    {
        const EnvironmentOverride sameSession(session);
        const InstanceLock exam = InstanceLock::TryAcquireDefault();
        ASSERT_EQ(exam.state(), InstanceLock::State::kAcquired);
        const std::string program = TEISHUTSU_BINARY_DIR "/app/teishutsu";

        const ToolResult version = RunTool(program, {"--version"}, environment);
        EXPECT_EQ(version.status, 0);
        EXPECT_EQ(version.out, std::string("teishutsu ") + kVersion + "\n");
        const ToolResult wrong = RunTool(program, {"--bogus"}, environment);
        EXPECT_EQ(wrong.status, 2);
        EXPECT_NE(wrong.err.find("unknown option: --bogus"), std::string::npos) << wrong.err;
    }
    fs::remove_all(scratch);
}
#endif

}  // namespace
}  // namespace teishutsu
