// jkp-check and jkp-pack on the same broken kits: whatever jkp-pack refuses,
// jkp-check has named before as an エラー, one for each problem. Both run as
// an unprivileged user where the tests run as root, since permission bits
// do not stop root.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tools/tool_output.h"
#include "tools/tool_process.h"

namespace teishutsu {
namespace {

namespace fs = std::filesystem;
using tool_test::BuiltTool;
using tool_test::RunTool;
using tool_test::ToolResult;

class CheckAndPackAgreeTest : public ::testing::Test {
  public:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "teishutsu-agree-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        fs::permissions(root_,
                        fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
        fs::create_directories(root_ / "run");
        const std::string stage = "bash '" TEISHUTSU_SOURCE_DIR "/scripts/stage-kit.sh' '" +
                                  kit().string() + "' >/dev/null";
        ASSERT_EQ(std::system(stage.c_str()), 0);
        // As teishutsu-install-kit leaves it: only its owner reads the password.
        fs::permissions(kit() / "teishutsu.ini", fs::perms::owner_read | fs::perms::owner_write);
    }
    void TearDown() override {
        std::error_code ignored;
        for (const fs::path& closed : closed_)
            fs::permissions(closed, fs::perms::owner_all, ignored);
        closed_.clear();
        fs::remove_all(root_);
    }

    fs::path kit() const { return root_ / "キット"; }
    fs::path practical() const { return kit() / "実技用"; }

    void Write(const fs::path& path, const std::string& contents) const {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << contents;
    }
    // Mode 000, opened again before the kit is removed.
    void Close(const fs::path& path) {
        closed_.push_back(path);
        fs::permissions(path, fs::perms::none);
    }

    // As the examinee's user: "nobody" when the tests run as root, the kit
    // then handed to it first, as a kit is to the examinee.
    ToolResult Run(const std::string& tool, std::vector<std::string> arguments) const {
        const char* path = std::getenv("PATH");
        const std::vector<std::string> environment = {
            "PATH=" + std::string(path ? path : "/usr/bin:/bin"),
            "XDG_RUNTIME_DIR=" + (root_ / "run").string(), "XDG_SESSION_ID=7", "LC_ALL=C.UTF-8"};
        if (!asNobody_) return RunTool(BuiltTool(tool), arguments, environment);
        arguments.insert(arguments.begin(),
                         {"--reuid=65534", "--regid=65534", "--clear-groups", BuiltTool(tool)});
        return RunTool("/usr/bin/setpriv", arguments, environment);
    }

    bool PrepareUser() {
        if (::geteuid() != 0) return true;
        if (std::system("command -v setpriv >/dev/null") != 0) return false;
        asNobody_ = true;
        // Symbolic links keep their own owner; lchown is what chown -h does.
        const std::string give = "chown -R -h 65534:65534 '" + root_.string() + "'";
        return std::system(give.c_str()) == 0;
    }

    fs::path root_;
    std::vector<fs::path> closed_;
    bool asNobody_ = false;
};

// What jkp-pack's refusal names, one "・NAME：" line each, the name as the
// file manager shows it below the kit folder.
std::vector<std::string> NamedByPack(const std::string& err) {
    std::vector<std::string> names;
    for (const std::string& line : tool_test::LinesBeginningWith(err, "・")) {
        const std::size_t colon = line.find("：");
        names.push_back(line.substr(
            std::string("・").size(),
            colon == std::string::npos ? std::string::npos : colon - std::string("・").size()));
    }
    return names;
}

bool AnyContains(const std::vector<std::string>& lines, const std::string& phrase) {
    return std::ranges::any_of(
        lines, [&](const std::string& line) { return line.find(phrase) != std::string::npos; });
}

TEST_F(CheckAndPackAgreeTest, EveryRefusalOfTheBuildWasAnErrorOfTheCheckOnePerProblem) {
    using Break = std::function<void(CheckAndPackAgreeTest&)>;
    const Break closedAnswer = [](CheckAndPackAgreeTest& t) {
        t.Close(t.practical() / "売上集計表.xlsx");
    };
    const Break closedFolder = [](CheckAndPackAgreeTest& t) { t.Close(t.practical() / "問題2"); };
    // A copy of the program elsewhere, linked into the kit.
    const Break linkedProgram = [](CheckAndPackAgreeTest& t) {
        t.Write(t.root_ / "bin" / "teishutsu", "#!/bin/sh\n");
        fs::create_symlink(t.root_ / "bin" / "teishutsu", t.kit() / "teishutsu");
    };
    const Break deviceName = [](CheckAndPackAgreeTest& t) {
        t.Write(t.practical() / "CON.txt", "answer");
    };
    const Break trailingDot = [](CheckAndPackAgreeTest& t) {
        t.Write(t.practical() / "memo.", "answer");
    };
    const Break linkOutside = [](CheckAndPackAgreeTest& t) {
        fs::create_symlink("/etc/passwd", t.practical() / "passwd.txt");
    };
    const Break logLink = [](CheckAndPackAgreeTest& t) {
        fs::remove(t.kit() / "system" / "log.txt");
        fs::create_symlink("../実技用/material/支店別売上データ.xlsx",
                           t.kit() / "system" / "log.txt");
    };
    const Break manyFiles = [](CheckAndPackAgreeTest& t) {
        fs::create_directories(t.practical() / "many");
        for (int i = 0; i < 70000; ++i) {
            std::ofstream(t.practical() / "many" / std::to_string(i), std::ios::binary);
        }
    };
    // The kit's own files in place of which something else stands.
    const auto fifoAt = [](const char* relative) -> Break {
        return [relative](CheckAndPackAgreeTest& t) {
            fs::remove(t.kit() / relative);
            ASSERT_EQ(::mkfifo((t.kit() / relative).c_str(), 0600), 0);
        };
    };
    const Break closedEntryFile = [](CheckAndPackAgreeTest& t) {
        t.Close(t.kit() / "system" / "shiken.ini");
    };
    const struct {
        const char* name;
        std::vector<Break> breaks;
        std::size_t problems;  // the エラー lines jkp-check must print
        // Said both in jkp-pack's refusal and in an エラー line of jkp-check,
        // beyond the names the refusal lists.
        std::vector<std::string> phrases;
    } cases[] = {
        {"an answer file of mode 000", {closedAnswer}, 1, {}},
        {"a folder of mode 000", {closedFolder}, 1, {}},
        {"the program a link to a copy elsewhere", {linkedProgram}, 1, {}},
        {"a device name", {deviceName}, 1, {}},
        {"a name ending in a dot", {trailingDot}, 1, {}},
        {"a link out of the kit", {linkOutside}, 1, {}},
        {"the log a link", {logLink}, 1, {}},
        {"70,000 files", {manyFiles}, 1, {"提出用ファイルに入れるファイルが多すぎます"}},
        {"shiken.ini a FIFO", {fifoAt("system/shiken.ini")}, 1, {"shiken.ini"}},
        {"a part's setup.ini a FIFO", {fifoAt("system/1/setup.ini")}, 1, {"setup.ini"}},
        {"a part's log a FIFO", {fifoAt("system/1/log.txt")}, 1, {}},
        {"shiken.ini of mode 000", {closedEntryFile}, 1, {"shiken.ini"}},
        {"all but the many files at once",
         {closedAnswer, closedFolder, linkedProgram, deviceName, trailingDot, linkOutside, logLink},
         7,
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        for (const Break& breakKit : c.breaks) breakKit(*this);
        if (!PrepareUser()) GTEST_SKIP() << "needs setpriv to run as nobody";

        const ToolResult check = Run("jkp-check", {kit().string()});
        const ToolResult pack = Run("jkp-pack", {kit().string(), "12345", "101"});
        const std::vector<std::string> errors = tool_test::LinesBeginningWith(check.out, "エラー ");
        EXPECT_EQ(check.status, 1) << check.out << check.err;
        EXPECT_EQ(errors.size(), c.problems) << check.out;

        if (pack.status == 0) continue;  // a problem of the program or the log, not of the build
        EXPECT_EQ(pack.status, 1) << pack.err;
        const std::vector<std::string> named = NamedByPack(pack.err);
        EXPECT_FALSE(named.empty() && c.phrases.empty()) << pack.err;
        for (const std::string& name : named) {
            // jkp-check names the same file by its full path.
            EXPECT_TRUE(AnyContains(errors, "/" + name)) << name << "\n" << check.out;
        }
        for (const std::string& phrase : c.phrases) {
            EXPECT_NE(pack.err.find(phrase), std::string::npos) << phrase << "\n" << pack.err;
            EXPECT_TRUE(AnyContains(errors, phrase)) << phrase << "\n" << check.out;
        }
    }
}

}  // namespace
}  // namespace teishutsu
