// What every tool does the same way: --help, --version, a wrong call, and a
// folder that is not a kit's.
#include <gtest/gtest.h>

#include "teishutsu/version.h"
#include "tools/tool_process.h"

namespace teishutsu {
namespace {

using tool_test::BuiltTool;
using tool_test::RunTool;
using tool_test::ToolResult;

// Runs the built tools as real processes and compares exit status, standard output and standard
// error with the shared command-line conventions. The tests loop over one table of tools, so a new
// row brings a tool under them without a test of its own. BuiltTool turns a row's name into a path
// and RunTool gives back what the process left behind. The checks are EXPECT ones, so a failing
// tool does not keep the later rows from running.
struct ToolCase {
    const char* name;
    // Arguments of a count the tool refuses: jkp-pack wants three and gets one, jkp-survey gets
    // none.
    std::vector<std::string> wrongCall;
    bool takesKit;
};

const ToolCase kTools[] = {
    {"jkp-pack", {"only-one"}, true},
    {"jkp-survey", {}, true},
    {"jkp-check", {}, true},
    {"deflate-file", {"in"}, false},
};

TEST(ToolConventions, HelpIsUsageOnStandardOutput) {
    for (const ToolCase& tool : kTools) {
        // The second call puts --help behind another argument: the option must win wherever it
        // stands, before the arguments are used.
        for (const std::vector<std::string>& call :
             {std::vector<std::string>{"--help"}, std::vector<std::string>{"x", "--help"}}) {
            const ToolResult run = RunTool(BuiltTool(tool.name), call);
            EXPECT_EQ(run.status, 0) << tool.name;
            // rfind with position 0 can match only at the start, so this is a starts-with check.
            EXPECT_EQ(run.out.rfind(std::string("usage: ") + tool.name + " ", 0), 0U) << run.out;
            EXPECT_NE(run.out.find("Exit status"), std::string::npos) << run.out;
            EXPECT_EQ(run.err, "") << tool.name;
        }
    }
}

TEST(ToolConventions, VersionIsTheProjectsVersion) {
    for (const ToolCase& tool : kTools) {
        const ToolResult run = RunTool(BuiltTool(tool.name), {"--version"});
        EXPECT_EQ(run.status, 0) << tool.name;
        EXPECT_EQ(run.out, std::string(tool.name) + " " + kVersion + "\n");
    }
}

TEST(ToolConventions, AWrongCallShowsTheUsageOnStandardErrorWithStatus2) {
    for (const ToolCase& tool : kTools) {
        const ToolResult run = RunTool(BuiltTool(tool.name), tool.wrongCall);
        EXPECT_EQ(run.status, 2) << tool.name;
        EXPECT_EQ(run.out, "") << tool.name;
        EXPECT_EQ(run.err.rfind(std::string("usage: ") + tool.name + " ", 0), 0U) << run.err;
    }
}

// jkp-pack once said the password was not set, and jkp-survey printed an
// empty survey with status 0, for a folder that does not exist.
TEST(ToolConventions, AFolderThatIsNotAKitIsAnErrorSayingSo) {
    const std::string missing = "/nonexistent/キット";
    for (const ToolCase& tool : kTools) {
        if (!tool.takesKit) continue;
        std::vector<std::string> call = {missing};
        // With the folder alone jkp-pack would stop at its argument count with status 2 and never
        // look at the folder.
        if (std::string(tool.name) == "jkp-pack") call = {missing, "12345", "101"};
        const ToolResult run = RunTool(BuiltTool(tool.name), call);
        EXPECT_EQ(run.status, 1) << tool.name;
        EXPECT_EQ(run.out, "") << tool.name;
        EXPECT_EQ(run.err,
                  std::string(tool.name) + ": キットのフォルダーではありません: " + missing + "\n");
    }
}

}  // namespace
}  // namespace teishutsu
