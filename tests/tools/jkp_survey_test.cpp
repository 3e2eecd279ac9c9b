// jkp-survey run as a program on kits built here; its JSON is compared
// whole, byte for byte.
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "answers/survey_kit.h"
#include "common/program_settings.h"
#include "platform/holding_child.h"
#include "platform/running_apps.h"

namespace teishutsu {
namespace {

using testing_kit::Stamp;
using testing_kit::SurveyKit;
namespace fs = std::filesystem;

// Starts jkp-survey as a child process on small exam kits written to disk, and checks what it
// prints and how it exits. The tests fill a SurveyKit and hand its root folder to RunSurvey, which
// gathers standard output and exit status in a ToolRun. The first four compare the output with a
// whole document that Json builds from Part and Line values; the next two search it for single
// pieces with Contains, and the last looks at the status alone. Each run is a new process, so a
// kit changed between two runs is read afresh.
struct ToolRun {
    // Stays -1 when the pipe or the spawn fails, and becomes -1 when a signal ends the child, so
    // it never equals the 0, 1 or 2 that the tests expect.
    int status = -1;
    std::string output;
};

// `prefix` runs the tool through another program (setpriv).
ToolRun RunSurvey(const std::vector<std::string>& arguments,
                  const std::vector<std::string>& prefix = {}) {
    // The prefix goes first because pointers[0] names the program to start; with setpriv there,
    // the path of the tool becomes one of its arguments.
    std::vector<std::string> argv = prefix;
    argv.push_back(TEISHUTSU_BINARY_DIR "/tools/jkp-survey");
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> pointers;
    pointers.reserve(argv.size() + 1);
    // These pointers lead into the strings of argv, so argv must not change from here until the
    // spawn.
    for (std::string& argument : argv) pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    int out[2];
    if (::pipe(out) != 0) return {};
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    ::posix_spawn_file_actions_addclose(&actions, out[0]);
    pid_t pid = 0;
    ToolRun run;
    // The p variant looks up a name without a slash, such as setpriv, in PATH. Only standard
    // output goes to the pipe; messages on standard error stay out of the compared text.
    if (::posix_spawnp(&pid, pointers[0], &actions, nullptr, pointers.data(), environ) == 0) {
        ::close(out[1]);
        char buffer[4096];
        ssize_t got = 0;
        // The end of the output is seen only once no write end is open, which is why the parent
        // closes its own copy first. Reading comes before waitpid because a child that fills the
        // pipe would block and never exit.
        while ((got = ::read(out[0], buffer, sizeof buffer)) > 0) {
            run.output.append(buffer, static_cast<std::size_t>(got));
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    } else {
        ::close(out[1]);
    }
    ::close(out[0]);
    ::posix_spawn_file_actions_destroy(&actions);
    return run;
}

// The expected JSON, written out from the parts' fields.
struct Line {
    std::string text;
    bool red = false;
};

struct Part {
    int number;
    bool shown;
    std::string kind;
    std::string title;
    int fileCount;
    bool needsConfirmation;
    std::string notice;
    std::vector<Line> lines;
};

// What the survey is expected to give for a part beyond the part count: the entry is still there,
// but empty and not shown.
Part Hidden(int number) {
    return {number, false, "other", "", 0, false, "none", {}};
}

std::string Bool(bool value) {
    return value ? "true" : "false";
}

std::string Quoted(std::string_view text) {
    return '"' + std::string(text) + '"';
}

// `"name":`; the texts given to Json are already in their escaped form.
std::string Key(std::string_view name) {
    return Quoted(name) + ":";
}

// Adds no spaces and keeps a fixed order of keys, since the result is compared as text; a new or
// moved field in the tool's output has to be followed here.
std::string Json(int partCount, bool checkMode, int lastPracticalPart,
                 const std::vector<Part>& parts) {
    std::string json = "{" + Key("partCount") + std::to_string(partCount) + "," + Key("checkMode") +
                       Bool(checkMode) + "," + Key("lastPracticalPart") +
                       std::to_string(lastPracticalPart) + "," + Key("parts") + "[";
    for (const Part& part : parts) {
        // The comma depends on the part number, not on the position in the vector, so the list has
        // to begin with part 1.
        if (part.number > 1) json += ",";
        json += "{" + Key("number") + std::to_string(part.number) + "," + Key("shown") +
                Bool(part.shown) + "," + Key("kind") + Quoted(part.kind) + "," + Key("title") +
                Quoted(part.title) + "," + Key("fileCount") + std::to_string(part.fileCount) + "," +
                Key("needsConfirmation") + Bool(part.needsConfirmation) + "," + Key("notice") +
                Quoted(part.notice) + "," + Key("lines") + "[";
        for (std::size_t i = 0; i < part.lines.size(); ++i) {
            if (i > 0) json += ",";
            json += "{" + Key("text") + Quoted(part.lines[i].text) + "," + Key("color") +
                    Quoted(part.lines[i].red ? "#FF0000" : "#000000") + "}";
        }
        json += "]}";
    }
    // The newline belongs to the compared output.
    return json + "]}\n";
}

const std::string kHeading = "　採点対象ファイル(「実技用」フォルダーに保存したファイル)";
// Two seconds before the 10:00:00 start that the kits set, where kAfter is a quarter of an hour
// past it. The odd second 3 of kAfter is expected as 10:15:02, the even second below.
const Stamp kBefore{2014, 6, 19, 9, 59, 58};
const Stamp kAfter{2014, 6, 19, 10, 15, 3};

TEST(JkpSurvey, EveryPartStateWithSevenParts) {
    SurveyKit kit;
    kit.PartCount("7");
    kit.ExamStart("2014/06/19 10:00:00");
    kit.Part(1, "1", "", "知識試験");
    kit.KnowledgeAccepted(1);
    kit.Part(2, "1", "", "知識試験2");
    kit.Part(3, "2", "", "実技試験", "1");
    kit.Part(4, "2", "", "実技試験2", "");
    kit.Part(5, "2", "", "実技試験3", "1");
    // Outside the expected output even though the part count is 7: the list ends at part 5, and
    // lastPracticalPart is 5 as well.
    kit.Part(6, "2", "", "数えない", "1");
    kit.Answer("a.xlsx", kAfter);
    // Saved before the start, so part 3 counts two files, a.xlsx and data\c.xlsx, and not three.
    kit.Answer("b.xlsx", kBefore);
    kit.Answer("data/c.xlsx", kAfter);
    // Exclusions are written with a backslash while the file was made with a slash. Parts 4 and 5
    // exclude both files saved after the start, so each is left with a count of 0 and needs
    // confirmation.
    kit.Exclude(4, {"a.xlsx", "data\\c.xlsx"});
    kit.Exclude(5, {"a.xlsx", "data\\c.xlsx"});

    const ToolRun run = RunSurvey({kit.root().string()});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(
        run.output,
        Json(7, false, 5,
             {{1, true, "knowledge", "知識試験", 0, false, "none", {{""}, {"　　受験済み"}}},
              {2, true, "knowledge", "知識試験2", 0, true, "none", {{""}, {"　　未受験"}}},
              {3,
               true,
               "practical",
               "実技試験",
               2,
               false,
               "none",
               {{""},
                {kHeading},
                {"　・a.xlsx （更新日時：2014/06/19 10:15:02）"},
                {"　・data\\\\c.xlsx （更新日時：2014/06/19 10:15:02）"}}},
              {4, true, "practical", "実技試験2", 0, true, "none", {{""}, {"　　未受験"}}},
              {5, true, "practical", "実技試験3", 0, true, "standard", {{""}, {"　", true}}}}));
}

TEST(JkpSurvey, TwoPartsInCheckModeWithAnOtherPart) {
    SurveyKit kit;
    kit.PartCount("2");
    kit.ExamStart("2014/06/19 10:00:00");
    // The "3" is what sets this kit apart from the others, which leave that argument empty; check
    // mode and the listedOnly notice are expected with it.
    kit.Part(1, "2", "3", "実技\"A\\B", "1");  // quote and backslash escaped
    // A kind that is neither knowledge nor practical is shown, yet without its title and with a
    // single empty line.
    kit.Part(2, "9", "", "表示されない題");
    kit.Answer("old.xlsx", kBefore);

    const ToolRun run = RunSurvey({kit.root().string()});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(
        run.output,
        Json(2, true, 1,
             {{1, true, "practical", "実技\\\"A\\\\B", 0, true, "listedOnly", {{""}, {"　", true}}},
              {2, true, "other", "", 0, false, "none", {{""}}},
              Hidden(3),
              Hidden(4),
              Hidden(5)}));
}

TEST(JkpSurvey, NoPartsWithoutAPartCount) {
    SurveyKit kit;
    // The part has its settings but stays hidden, because without a count no part is shown. A
    // count of 0, set below, has to give the same output.
    kit.Part(1, "1", "", "知識試験");
    const ToolRun run = RunSurvey({kit.root().string()});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output,
              Json(0, false, 0, {Hidden(1), Hidden(2), Hidden(3), Hidden(4), Hidden(5)}));
    kit.PartCount("0");
    EXPECT_EQ(RunSurvey({kit.root().string()}).output,
              Json(0, false, 0, {Hidden(1), Hidden(2), Hidden(3), Hidden(4), Hidden(5)}));
}

TEST(JkpSurvey, AFileHeldOpenByAnotherProcessIsListedUntilItIsClosed) {
    SurveyKit kit;
    kit.PartCount("1");
    kit.Part(1, "2", "", "実技試験");
    // No 試験時間: only an open file can be listed.
    const fs::path file = kit.Answer("売上.xlsx", kBefore);
    // The two outcomes differ in more than the line of the file: held, the count is 1 and nothing
    // needs confirmation; closed, the count is 0 and confirmation is needed.
    auto expected = [](bool held) {
        if (!held) {
            return Json(
                1, false, 1,
                {{1, true, "practical", "実技試験", 0, true, "none", {{""}, {"　　未受験"}}},
                 Hidden(2),
                 Hidden(3),
                 Hidden(4),
                 Hidden(5)});
        }
        return Json(1, false, 1,
                    {{1,
                      true,
                      "practical",
                      "実技試験",
                      1,
                      false,
                      "none",
                      {{""}, {kHeading}, {"　・売上.xlsx （ファイルを保存して閉じてください）"}}},
                     Hidden(2),
                     Hidden(3),
                     Hidden(4),
                     Hidden(5)});
    };
    {
        // Lives only in this block, so that the second run comes after the hold has ended.
        HoldingChild child(file.string(), O_RDONLY);
        // Without this check a child that could not open the file would look like a failure of the
        // survey.
        ASSERT_TRUE(child.opened());
        EXPECT_EQ(RunSurvey({kit.root().string()}).output, expected(true));
    }
    EXPECT_EQ(RunSurvey({kit.root().string()}).output, expected(false));
}

bool Contains(const std::string& text, const std::string& piece) {
    return text.find(piece) != std::string::npos;
}

// Names as a Linux desktop leaves them: typed with the input method, office
// leftovers of a crashed suite, names Windows cannot hold, a FIFO and a link
// out of the kit. Every answer is listed with its time, none as open; what
// cannot be stored is listed with what to do about it.
TEST(JkpSurvey, NamesAsALinuxDesktopLeavesThem) {
    SurveyKit kit;
    kit.PartCount("1");
    kit.Part(1, "2", "", "実技", "1");
    kit.ExamStart("2014/06/19 10:00:00");
    for (const char* name :
         {"第1問〜第3問.xlsx", "売上−集計.txt", "4月〜6月/集計.txt", "表計算.xlsx",
          ".~lock.表計算.xlsx#", "~$表計算.xlsx", "10:30メモ.txt"}) {
        kit.Answer(name, kAfter);
    }
    // Opening a FIFO for reading normally waits for a writer, and none exists here, so a survey
    // that tried it would hang this test.
    ASSERT_EQ(::mkfifo((kit.practical() / "pipe").c_str(), 0600), 0);
    fs::create_symlink("/etc/hostname", kit.practical() / "外.txt");

    const ToolRun run = RunSurvey({kit.root().string()});
    ASSERT_EQ(run.status, 0);
    const std::string time = " （更新日時：2014/06/19 10:15:02）";
    // The Shift_JIS form of 〜 (U+301C) and − (U+2212) reads as ～ and －.
    for (const char* shown : {"第1問～第3問.xlsx", "売上－集計.txt", "4月～6月\\\\集計.txt"}) {
        EXPECT_TRUE(Contains(run.output, "　・" + std::string(shown) + time))
            << shown << run.output;
    }
    // The stale lock file counts only while an office program runs, and
    // other tests of this machine may be running LibreOffice right now.
    const bool officeRuns =
        ProcRunningApps().AnyRunning(DefaultOfficeProcessNames("Excel.Application"));
    EXPECT_TRUE(officeRuns || Contains(run.output, "　・表計算.xlsx" + time)) << run.output;
    EXPECT_FALSE(Contains(run.output, "~$")) << run.output;
    // The piece stops after the first sentence of the advice, so the words that follow it are not
    // checked.
    EXPECT_TRUE(Contains(run.output, "　・10:30メモ.txt （名前に使用できない文字があります。"))
        << run.output;
    EXPECT_TRUE(Contains(run.output, "　・pipe （ファイルではないため保存できません。"))
        << run.output;
    EXPECT_TRUE(Contains(run.output, "　・外.txt （試験のフォルダーの外を指すリンクです。"))
        << run.output;
}

// A folder the examinee cannot read is listed, never taken for an empty one;
// checked as an unprivileged user.
TEST(JkpSurvey, AnUnreadableFolderIsListed) {
    SurveyKit kit;
    kit.PartCount("1");
    kit.Part(1, "2", "", "実技", "1");
    kit.ExamStart("2014/06/19 10:00:00");
    kit.Answer("秘密/中身.txt", kAfter);
    std::vector<std::string> prefix;
    // Root can read a folder whatever its mode, so the tool has to run as another user, who then
    // needs access to the rest of the kit.
    if (::geteuid() == 0) {
        prefix = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
        for (const auto& entry : fs::recursive_directory_iterator(kit.root())) {
            fs::permissions(entry.path(), fs::perms::others_read | fs::perms::others_exec,
                            fs::perm_options::add);
        }
        // The iterator yields what is inside the root but not the root itself.
        fs::permissions(kit.root(), fs::perms::others_read | fs::perms::others_exec,
                        fs::perm_options::add);
    }
    // Has to follow the loop, which would otherwise open this folder again to others.
    fs::permissions(kit.practical() / "秘密", fs::perms::none);
    const ToolRun run = RunSurvey({kit.root().string()}, prefix);
    // Restored before the assertions, because a failing ASSERT_EQ leaves the test at once and the
    // folder would stay closed.
    fs::permissions(kit.practical() / "秘密", fs::perms::owner_all);
    ASSERT_EQ(run.status, 0) << "setpriv or jkp-survey failed";
    EXPECT_TRUE(Contains(run.output, "　・秘密\\\\ （フォルダーを開けません。")) << run.output;
}

TEST(JkpSurvey, WrongCommandLines) {
    EXPECT_EQ(RunSurvey({}).status, 2);
    EXPECT_EQ(RunSurvey({"a", "b"}).status, 2);
    // The number of arguments is right here, so the status is 1 and not 2. The byte FF never
    // occurs in UTF-8, so the path is not valid text either.
    EXPECT_EQ(RunSurvey({"/nonexistent/\xFF"}).status, 1);
}

}  // namespace
}  // namespace teishutsu
