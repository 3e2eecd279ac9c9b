// jkp-check run as a program on the staged demo kit and on kits broken the
// ways a proctor finds them.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "platform/instance_lock.h"
#include "platform/text.h"
#include "tools/tool_output.h"
#include "tools/tool_process.h"

namespace teishutsu {
namespace {

namespace fs = std::filesystem;
using tool_test::BuiltTool;
using tool_test::RunTool;
using tool_test::ToolResult;

// Check() searches both output streams for this text, which only proves something while it equals
// the password in the staged teishutsu.ini.
constexpr const char* kDemoPassword = "Wq7!rN2$kT9%";

// The lines of `out` that begin with the finding label `label`.
std::vector<std::string> Lines(const std::string& out, const std::string& label) {
    // The added space makes the label match as a whole word; findings put two spaces after it, so
    // one is enough here.
    return tool_test::LinesBeginningWith(out, label + " ");
}

// Each test gets its own staged kit under a temporary root. The members are public because the
// case tables pass lambdas a const JkpCheckTest&, and a test class derived from this one could not
// reach protected members through such a reference. SetUp() and TearDown() are also called from
// inside tests to swap in a fresh kit.
class JkpCheckTest : public ::testing::Test {
  public:
    void SetUp() override {
        // mkdtemp writes the generated name over the X characters, so the pattern has to be a
        // modifiable string that already holds the full path.
        std::string pattern = (fs::temp_directory_path() / "teishutsu-check-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        // The runtime folder must exist before a test takes the lock at lockPath(), which lies
        // inside it.
        fs::create_directories(runtime());
        const std::string stage = "bash '" TEISHUTSU_SOURCE_DIR "/scripts/stage-kit.sh' '" +
                                  kit().string() + "' >/dev/null";
        ASSERT_EQ(std::system(stage.c_str()), 0);
    }
    void TearDown() override {
        // A case may have taken write permission from this folder, and its entries could not be
        // deleted without it. Other cases remove the folder altogether, and fs::permissions throws
        // on a missing path, hence the test first.
        if (fs::exists(practical())) fs::permissions(practical(), fs::perms::owner_all);
        fs::remove_all(root_);
    }

    fs::path kit() const { return root_ / "キット"; }
    fs::path practical() const { return kit() / "実技用"; }
    fs::path runtime() const { return root_ / "run"; }
    // The lock file of the session and display the tool runs in.
    fs::path lockPath() const { return runtime() / "ZozozavaDoreraz_Udazi-7-none.lock"; }

    // Runs the tool in a controlled session and hands back its result. The password checks are
    // non-fatal, so the caller still gets the run and can report its own findings as well.
    ToolResult Check(const std::vector<std::string>& arguments) const {
        // getenv returns null when PATH is unset, and building a std::string from null is
        // undefined, so a plain default takes its place.
        const char* path = std::getenv("PATH");
        // Session 7 here and the 7 in the name from lockPath() belong together: if one changes
        // alone, the test that holds the lock holds a file the tool does not look at.
        ToolResult run = RunTool(
            BuiltTool("jkp-check"), arguments,
            {"PATH=" + std::string(path ? path : "/usr/bin:/bin"),
             "XDG_RUNTIME_DIR=" + runtime().string(), "XDG_SESSION_ID=7", "LC_ALL=C.UTF-8"});
        EXPECT_EQ(run.out.find(kDemoPassword), std::string::npos) << run.out;
        EXPECT_EQ(run.err.find(kDemoPassword), std::string::npos) << run.err;
        return run;
    }
    ToolResult Check() const { return Check({kit().string()}); }

    // Replaces a file of the kit byte for byte; binary mode keeps CR LF as given. Nothing is
    // converted, so literals go out as UTF-8 unless the caller passes them through Sjis(). The
    // parent folder must exist already, since ofstream creates none.
    void Write(const fs::path& relative, const std::string& contents) const {
        std::ofstream(kit() / relative, std::ios::binary | std::ios::trunc) << contents;
    }

    // Everything a test makes goes below this folder, including files placed beside the kit, so
    // TearDown() removes it all with one call.
    fs::path root_;
};

// False for an empty list, so an expectation that a phrase is absent also holds when there are no
// lines with that label.
bool AnyContains(const std::vector<std::string>& lines, const std::string& phrase) {
    return std::ranges::any_of(
        lines, [&](const std::string& line) { return line.find(phrase) != std::string::npos; });
}

// The baseline for the tests that damage the kit. Only エラー lines and the exit status decide it: a
// 注意 line would not fail this test.
TEST_F(JkpCheckTest, TheDemoKitHasNothingThatBlocks) {
    const ToolResult run = Check();
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_TRUE(Lines(run.out, "エラー").empty()) << run.out;
    const std::vector<std::string> ok = Lines(run.out, "OK");
    EXPECT_TRUE(AnyContains(ok, "teishutsu.ini: パスワードが設定されています")) << run.out;
    EXPECT_TRUE(AnyContains(ok, "部数: 2")) << run.out;
    EXPECT_TRUE(AnyContains(ok, (practical().string() + ": 書き込めます"))) << run.out;
    EXPECT_TRUE(AnyContains(ok, "二重起動の防止: 空いています")) << run.out;
    EXPECT_TRUE(AnyContains(ok, kit().string() + ": 提出用ファイルの名前を付けられます"))
        << run.out;
    // The probe of the final name leaves nothing behind.
    for (const fs::path& folder : {kit(), kit() / "system"}) {
        for (const auto& entry : fs::directory_iterator(folder)) {
            // rfind with position 0 can match only at the start of the name, so npos means the
            // name does not begin with the probe's prefix.
            EXPECT_EQ(entry.path().filename().string().rfind(".teishutsu-check-", 0),
                      std::string::npos)
                << entry.path();
        }
    }
    // Cuts out the last line. The search starts at size - 2 to step over the final newline: for
    // "a\nb\n" it starts at 2, finds the newline at 1, and the substring from 2 is "b\n". With no
    // earlier newline, npos + 1 wraps to 0 and the whole output is compared.
    EXPECT_EQ(run.out.substr(run.out.rfind('\n', run.out.size() - 2) + 1),
              "提出を止めるものはありません。\n");
}

// Each row damages a fresh kit through the fixture it is given, and the loop below runs the tool
// once on the result. A new kind of damage needs only a new row.
TEST_F(JkpCheckTest, EachBrokenKitIsAnErrorNamingWhatToMend) {
    const struct {
        const char* name;
        std::function<void(const JkpCheckTest&)> breakKit;
        std::vector<std::string> phrases;  // each in some エラー line
    } cases[] = {
        {"no password",
         [](const JkpCheckTest& t) { t.Write("teishutsu.ini", "[Archive]\r\nPassword=\r\n"); },
         {"teishutsu.ini: パスワードがありません"}},
        {"no settings file",
         [](const JkpCheckTest& t) { fs::remove(t.kit() / "teishutsu.ini"); },
         {"teishutsu.ini: ありません"}},
        {"no system folder",
         [](const JkpCheckTest& t) { fs::remove_all(t.kit() / "system"); },
         {"/system: フォルダーがありません"}},
        {"system.ini saved as UTF-8",
         [](const JkpCheckTest& t) { t.Write("system/system.ini", "[基本情報]\r\n部数=2\r\n"); },
         {"system.ini: Shift_JIS として読めません"}},
        {"system.ini a FIFO, which must not make the check wait",
         [](const JkpCheckTest& t) {
             // mkfifo fails on a name that is taken, so the real file goes first. Opening a FIFO
             // for reading normally blocks until a writer appears, and none ever does here.
             fs::remove(t.kit() / "system" / "system.ini");
             ::mkfifo((t.kit() / "system" / "system.ini").c_str(), 0600);
         },
         {"system.ini: 読めません"}},
        {"no part count",
         [](const JkpCheckTest& t) { t.Write("system/system.ini", "[Other]\r\n"); },
         {"部数 がありません"}},
        {"a part folder missing",
         [](const JkpCheckTest& t) { fs::remove_all(t.kit() / "system" / "2"); },
         {"system/2: 第2部のフォルダーがありません"}},
        {"read-only practical folder",
         [](const JkpCheckTest& t) {
             // Read and execute stay, so the folder can still be listed and entered; writing is
             // the one thing left to complain about.
             fs::permissions(t.practical(), fs::perms::owner_read | fs::perms::owner_exec);
         },
         {"実技用: 書き込めません"}},
        {"the program a link to a copy elsewhere",
         [](const JkpCheckTest& t) {
             // The link's target lies outside the kit but under root_, so it is a real file
             // elsewhere and is still cleaned up. create_symlink throws when the name exists, so
             // this row relies on the staged kit having no entry called teishutsu.
             std::ofstream(t.root_ / "teishutsu", std::ios::binary) << "#!/bin/sh\n";
             fs::create_symlink(t.root_ / "teishutsu", t.kit() / "teishutsu");
         },
         {"キット/teishutsu: ", "へのシンボリックリンクです", "install -m 0755 '"}},
        {"no practical folder",
         [](const JkpCheckTest& t) { fs::remove_all(t.practical()); },
         {"実技用: フォルダーがありません"}},
        // The build writes its log only into a file of the log's own: a link
        // to an answer file once had the lines written into the answer.
        {"log.txt a link to an answer file",
         [](const JkpCheckTest& t) {
             // The name must be free before the link is made. The relative target resolves from
             // the link's own folder, system, so ".." leads to the kit and then into the practical
             // folder.
             fs::remove(t.kit() / "system" / "log.txt");
             fs::create_symlink("../実技用/問題2/メモ.txt", t.kit() / "system" / "log.txt");
         },
         {"system/log.txt: リンクです"}},
        {"log.txt a second name of an answer file",
         [](const JkpCheckTest& t) {
             // Unlike a symbolic link, a hard link looks like an ordinary file; what gives it away
             // is a link count above one.
             fs::remove(t.kit() / "system" / "log.txt");
             fs::create_hard_link(t.practical() / "問題2" / "メモ.txt",
                                  t.kit() / "system" / "log.txt");
         },
         {"system/log.txt: ほかのファイルとハードリンクでつながっている"}},
        {"log.txt a folder",
         [](const JkpCheckTest& t) {
             fs::remove(t.kit() / "system" / "log.txt");
             fs::create_directory(t.kit() / "system" / "log.txt");
         },
         {"system/log.txt: ふつうのファイルではない"}},
        // The three at once: every one is named, none hides another.
        {"no password, no system folder, read-only practical folder",
         [](const JkpCheckTest& t) {
             // Here the Password key is absent, while the first row has the key with an empty
             // value; both must give the same finding.
             t.Write("teishutsu.ini", "[Archive]\r\n");
             fs::remove_all(t.kit() / "system");
             fs::permissions(t.practical(), fs::perms::owner_read | fs::perms::owner_exec);
         },
         {"パスワードがありません", "/system: フォルダーがありません", "実技用: 書き込めません"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces the kit so that damage from one row cannot reach the next. TearDown() has to
        // come first, because SetUp() overwrites root_ and the old folder could no longer be
        // found. The kit of the last row is removed by the framework's own TearDown().
        TearDown();
        SetUp();
        c.breakKit(*this);
        const ToolResult run = Check();
        EXPECT_EQ(run.status, 1) << run.out;
        const std::vector<std::string> errors = Lines(run.out, "エラー");
        // Only the エラー lines are searched, so a phrase that appeared merely as a notice would fail
        // the row.
        for (const std::string& phrase : c.phrases) {
            EXPECT_TRUE(AnyContains(errors, phrase)) << phrase << "\n" << run.out;
        }
        EXPECT_NE(run.out.find("エラーがあります。試験の前に直してください。"), std::string::npos);
    }
}

// 部数=2147483647 once kept the check busy for hours, growing past 4 GB: it
// now works through the parts the build takes (common/part_count.h) and says
// why it stops there.
TEST_F(JkpCheckTest, AHugePartCountIsCheckedAsFarAsTheBuildGoes) {
    const fs::path systemIni = kit() / "system" / "system.ini";
    std::string contents = tool_test::Slurp(systemIni);
    // The settings file is in Shift_JIS, so the key has to be searched for in those bytes; the
    // UTF-8 literal would not be found.
    const std::string key = Sjis("部数=");
    const std::size_t at = contents.find(key);
    ASSERT_NE(at, std::string::npos);
    // Replaces the key and its value up to, but not including, the line's CR LF, and leaves the
    // rest of the file alone. If no CR LF followed, the count would be clamped and the replacement
    // would run to the end of the file.
    contents.replace(at, contents.find("\r\n", at) - at, key + "2147483647");
    Write("system/system.ini", contents);

    const ToolResult run = Check();
    EXPECT_EQ(run.status, 1) << run.out;
    const std::vector<std::string> errors = Lines(run.out, "エラー");
    EXPECT_TRUE(AnyContains(errors, "部数 2147483647 は多すぎます。提出用ファイルは 99 部まで"))
        << run.out;
    // The demo kit has parts 1 and 2; each part up to the cap is looked at,
    // and none beyond it.
    EXPECT_TRUE(AnyContains(errors, "system/3: 第3部のフォルダーがありません")) << run.out;
    // Part 99 is the last one looked at. Together with the search for part 100 below, this pins
    // the cap from both sides.
    EXPECT_TRUE(AnyContains(errors, "system/99: 第99部のフォルダーがありません")) << run.out;
    EXPECT_EQ(run.out.find("第100部"), std::string::npos) << run.out;
    // Parts 3 to 99 are missing, which is 99 - 2 = 97 findings, so no part in between is skipped
    // or reported twice.
    EXPECT_EQ(std::ranges::count_if(errors,
                                    [](const std::string& line) {
                                        return line.find("部のフォルダーがありません") !=
                                               std::string::npos;
                                    }),
              97)
        << run.out;
}

// The proctor checks as the examinee's user: what that user cannot read or
// write is an error even where the proctor's own account could.
TEST_F(JkpCheckTest, AsAnotherUserWhatItCannotReadOrWriteIsAnError) {
    // Only root can change to another user, and setpriv does the changing; without either, the
    // test is skipped rather than failed.
    if (::geteuid() != 0 || std::system("command -v setpriv >/dev/null") != 0) {
        GTEST_SKIP() << "needs root and setpriv to run as nobody";
    }
    // mkdtemp makes the root with mode 0700, which would stop the other user before the kit.
    // Execute permission alone lets it pass through to a known path without listing the folder.
    fs::permissions(root_, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    fs::permissions(kit() / "teishutsu.ini", fs::perms::owner_read | fs::perms::owner_write);
    const char* path = std::getenv("PATH");
    // Calls RunTool directly because the program started is setpriv, which then runs the tool.
    // Clearing the supplementary groups keeps root's group memberships from granting access the
    // examinee would not have.
    const ToolResult run = RunTool("/usr/bin/setpriv",
                                   {"--reuid=65534", "--regid=65534", "--clear-groups",
                                    BuiltTool("jkp-check"), kit().string()},
                                   {"PATH=" + std::string(path ? path : "/usr/bin:/bin"),
                                    "XDG_SESSION_ID=7", "XDG_RUNTIME_DIR=" + runtime().string()});
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    const std::vector<std::string> errors = Lines(run.out, "エラー");
    // Full paths tell the three folders apart: the colon right after the kit's path keeps a line
    // about its system folder from matching the phrase for the kit itself.
    for (const std::string& phrase :
         {kit().string() + "/teishutsu.ini: 読めません", kit().string() + ": 書き込めません",
          kit().string() + "/system: 書き込めません", practical().string() + ": 書き込めません"}) {
        EXPECT_TRUE(AnyContains(errors, phrase)) << phrase << "\n" << run.out;
    }
    // The kit is root's: the advice is to give it to the examinee's user,
    // not a chmod that the user is not allowed to run.
    EXPECT_TRUE(AnyContains(errors, "持ち主がほかのユーザーなので")) << run.out;
    // Only the number 65534 is passed in, so the name in the advice has to be looked up by the
    // tool.
    EXPECT_TRUE(AnyContains(errors, "sudo chown -R 'nobody' '" + practical().string() + "'"))
        << run.out;
}

// A kit holds one examinee's answers: a kit used for a sitting already is
// said to be one, with the way to the next sitting (a fresh copy).
TEST_F(JkpCheckTest, AUsedKitIsANoticeAskingForAFreshCopy) {
    // Builds a whole shiken.ini in Shift_JIS. An empty `start` stands for an exam not begun and an
    // empty `entry` for an examinee who has typed nothing; the rows vary one of them at a time.
    const auto shiken = [](const std::string& start, const std::string& entry) {
        return Sjis("[試験情報]\r\n試験日=20240915\r\n試験時間=" + start +
                    "\r\n\r\n[受験者情報]\r\n" + entry);
    };
    const struct {
        const char* name;
        std::function<void(const JkpCheckTest&)> use;
        const char* sign;  // in the 注意 line; nullptr: no sign of use
    } cases[] = {
        {"fresh: no exam start yet", [](const JkpCheckTest&) {}, nullptr},
        {"answers older than the exam start",
         [&](const JkpCheckTest& t) {
             // A start in 2999 is later than the time of any staged answer file, so the start
             // alone must not count as use.
             t.Write("system/shiken.ini", shiken("2999/01/01 00:00:00", ""));
         },
         nullptr},
        {"a submission file in the kit folder",
         [](const JkpCheckTest& t) { t.Write("12345_HK_02［K7Q2M9］(1).jkp", "PK"); },
         "提出用ファイル 12345_HK_02［K7Q2M9］(1).jkp があり"},
        {"an examinee's entry saved",
         [&](const JkpCheckTest& t) {
             // The exam start stays empty, which leaves the saved entry as the only sign of use.
             t.Write("system/shiken.ini", shiken("", "受験番号=101\r\n姓=山田\r\n名=花子\r\n"));
         },
         "受験者の入力が保存されていて"},
        {"answers saved after the exam start",
         [&](const JkpCheckTest& t) {
             // The staged answers all but certainly carry times after 2000, so the same files that
             // passed the 2999 row now count as saved during the exam.
             t.Write("system/shiken.ini", shiken("2000/01/01 00:00:00", ""));
         },
         "試験開始 (2000/01/01 00:00:00) より後に保存された解答ファイルが"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // Gives each row a known starting point without exam start or entry; rows that write their
        // own shiken.ini replace it in the next step.
        Write("system/shiken.ini", shiken("", ""));
        c.use(*this);
        const ToolResult run = Check();
        EXPECT_EQ(run.status, 0) << run.out;
        const std::vector<std::string> notices = Lines(run.out, "注意");
        // Must come before the search below, which would pass the null pointer to find().
        if (c.sign == nullptr) {
            EXPECT_FALSE(AnyContains(notices, "使用済み")) << run.out;
            continue;
        }
        const auto line = std::ranges::find_if(notices, [&](const std::string& notice) {
            return notice.find(c.sign) != std::string::npos;
        });
        // Guards the dereferences that follow. Being fatal, it ends the whole test and not just
        // this row.
        ASSERT_NE(line, notices.end()) << run.out;
        EXPECT_NE(line->find("このキットは使用済みです"), std::string::npos) << *line;
        EXPECT_NE(line->find("キットの配布物から新しいコピーを用意してください"), std::string::npos)
            << *line;
        // The examinee's entry is theirs: it is never printed.
        EXPECT_EQ(run.out.find("山田"), std::string::npos) << run.out;
    }
}

// The settings file holds the archive password.
TEST_F(JkpCheckTest, ASettingsFileOthersCanReadIsANotice) {
    const fs::path settings = kit() / "teishutsu.ini";
    const std::string advice = "chmod 600 '" + settings.string() + "'";
    fs::permissions(settings, fs::perms::owner_read | fs::perms::owner_write);
    // With mode 0600 the advice must be absent. The second Check() runs only if the expectation
    // fails, because the streamed message is evaluated only then.
    EXPECT_FALSE(AnyContains(Lines(Check().out, "注意"), advice)) << Check().out;
    for (const fs::perms others :
         {fs::perms::others_read, fs::perms::group_read, fs::perms::group_write}) {
        // Starts again from 0600 each time, so the bits are tried singly: 0604, 0640 and 0620. The
        // last gives the group no read access, yet it must be reported too.
        fs::permissions(settings, fs::perms::owner_read | fs::perms::owner_write | others);
        const ToolResult run = Check();
        EXPECT_EQ(run.status, 0) << run.out;
        EXPECT_TRUE(AnyContains(Lines(run.out, "注意"), advice)) << run.out;
    }
}

// A read-only medium cannot be mended in place: the advice is to copy the
// kit, never a chmod that cannot work there.
TEST_F(JkpCheckTest, AKitOnAReadOnlyMediumIsToBeCopied) {
    const fs::path medium = root_ / "medium";
    fs::create_directories(medium);
    const std::string quoted = "'" + medium.string() + "'";
    // The bind mount shows the same kit at a second path, and the remount makes only that path
    // read-only; the kit's own path stays writable for cleaning up.
    if (std::system(("mount --bind '" + kit().string() + "' " + quoted +
                     " 2>/dev/null && mount -o remount,bind,ro " + quoted + " 2>/dev/null")
                        .c_str()) != 0) {
        // The first mount may have worked and the second not. A mount left in place would keep
        // TearDown() from removing the root folder.
        std::system(("umount " + quoted + " 2>/dev/null").c_str());
        GTEST_SKIP() << "cannot mount a read-only copy here";
    }
    const ToolResult run = Check({medium.string()});
    // Unmounts before any assertion, since a fatal one returns from the test at once and would
    // leave the mount behind.
    std::system(("umount " + quoted).c_str());
    EXPECT_EQ(run.status, 1) << run.out;
    const std::vector<std::string> errors = Lines(run.out, "エラー");
    for (const fs::path& folder : {medium, medium / "system", medium / "実技用"}) {
        const auto line = std::ranges::find_if(errors, [&](const std::string& error) {
            // Matches from the start of the line with the complete path, so the line for the
            // medium itself is not confused with those for the folders inside it.
            return error.rfind("エラー  " + folder.string() + ": 書き込めません", 0) == 0;
        });
        ASSERT_NE(line, errors.end()) << folder << "\n" << run.out;
        EXPECT_NE(line->find("キットを書き込める場所"), std::string::npos) << *line;
        EXPECT_EQ(line->find("chmod"), std::string::npos) << *line;
    }
}

// A password typed in a UTF-8 editor is encrypted as UTF-8 bytes, which the
// receiving side, typing it on a Shift_JIS system, never reproduces.
TEST_F(JkpCheckTest, ASettingsFileInUtf8IsANotice) {
    // The literal is written unconverted, so the password reaches the file as UTF-8.
    Write("teishutsu.ini", "[Archive]\r\nPassword=合言葉\r\n");
    const ToolResult run = Check();
    // A notice only, whereas the same encoding in system.ini is an error in the table of damaged
    // kits.
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_TRUE(AnyContains(Lines(run.out, "注意"), "teishutsu.ini: Shift_JIS として読めません"))
        << run.out;
    // Check() looks only for the demo password, so this one needs a search of its own.
    EXPECT_EQ(run.out.find("合言葉"), std::string::npos);
}

// What the submission file's format cannot hold is an error before the
// exam; files that only compression could fit into 4 GB are a notice.
TEST_F(JkpCheckTest, WhatTheSubmissionFileCannotHoldIsSaidBeforeTheExam) {
    // The same label appears under OK, エラー and 注意 in turn as the practical folder changes, so each
    // step checks the severity as well as the text.
    const std::string label = "提出用ファイルの上限: ";
    EXPECT_TRUE(AnyContains(Lines(Check().out, "OK"), label)) << Check().out;

    fs::create_directories(practical() / "many");
    // A ZIP archive's classic entry count has 16 bits and ends at 65535, so 70000 empty files
    // exceed it by number alone, whatever their size.
    for (int i = 0; i < 70000; ++i) {
        std::ofstream(practical() / "many" / std::to_string(i), std::ios::binary);
    }
    ToolResult run = Check();
    EXPECT_NE(run.status, 0);
    EXPECT_TRUE(
        AnyContains(Lines(run.out, "エラー"), label + "提出用ファイルに入れるファイルが多すぎます"))
        << run.out;
    fs::remove_all(practical() / "many");

    // Sparse: no disk space is taken.
    std::ofstream(practical() / "録画.mp4", std::ios::binary);
    // 1 << 32 is 4294967296 bytes, one more than a 32-bit size can hold. The cast matters, as
    // shifting a 32-bit int that far is undefined.
    fs::resize_file(practical() / "録画.mp4", std::uintmax_t{1} << 32);
    run = Check();
    EXPECT_TRUE(AnyContains(Lines(run.out, "エラー"), "4 GB 以上あるため")) << run.out;
    EXPECT_TRUE(AnyContains(Lines(run.out, "エラー"), "・実技用/録画.mp4")) << run.out;

    // Now each file fits by itself, but 3 GiB and 2 GiB make 5 GiB together, over the 4 GiB limit.
    // Compression may still bring that down, so no error is expected, only a notice.
    fs::resize_file(practical() / "録画.mp4", std::uintmax_t{3} << 30);
    std::ofstream(practical() / "録画2.mp4", std::ios::binary);
    fs::resize_file(practical() / "録画2.mp4", std::uintmax_t{2} << 30);
    run = Check();
    EXPECT_TRUE(Lines(run.out, "エラー").empty()) << run.out;
    EXPECT_TRUE(AnyContains(Lines(run.out, "注意"), label + "ファイルが合わせて")) << run.out;
}

TEST_F(JkpCheckTest, ACopyRunningOnThisDesktopBlocksAndIsNamed) {
    // The lock is taken by this test process and held until the end of the scope, so the tool must
    // find it busy and name this process's own id.
    const InstanceLock lock = InstanceLock::TryAcquire(lockPath().string());
    ASSERT_EQ(lock.state(), InstanceLock::State::kAcquired);
    const ToolResult run = Check();
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_TRUE(AnyContains(Lines(run.out, "エラー"),
                            "teishutsu が起動中です (プロセス " + std::to_string(::getpid())))
        << run.out;
    // Checking never takes the lock itself.
    EXPECT_EQ(InstanceLockHolder(lockPath().string()), ::getpid());
}

TEST_F(JkpCheckTest, TheLogIsPrintedInUtf8WithTheTerminalsLineBreaks) {
    // Shift_JIS with CR LF, as the program writes it.
    Write("system/log.txt",
          "\x88\xc8\x89\xba\x82\xcc\x83\x8d\x83\x4f\x82\xf0\x8c\x9f\x8f\x6f\x82\xb5\x82\xdc"
          "\x82\xb5\x82\xbd\x81\x42\r\n\r\n2026/12/21\t10:00:00.000\tTSMain\x81\x46\x8a\x4a"
          "\x8e\x6e\r\n");
    // With --log the tool prints the log instead of checking the kit. The expected text shows the
    // conversion: CR LF becomes LF, the empty line and the tabs survive, and the bytes 81 46 come
    // out as a full-width colon.
    const ToolResult run = Check({"--log", kit().string()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "以下のログを検出しました。\n\n2026/12/21\t10:00:00.000\tTSMain：開始\n");

    fs::remove(kit() / "system" / "log.txt");
    ::mkfifo((kit() / "system" / "log.txt").c_str(), 0600);
    // A log that is present but cannot be read and one that is absent, tried next, share exit
    // status 1, so only the message on the error stream tells them apart.
    const ToolResult fifo = Check({"--log", kit().string()});
    EXPECT_EQ(fifo.status, 1);
    EXPECT_EQ(fifo.err,
              "jkp-check: ログを読めません: " + (kit() / "system" / "log.txt").string() + "\n");

    fs::remove(kit() / "system" / "log.txt");
    const ToolResult none = Check({"--log", kit().string()});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.err,
              "jkp-check: ログがありません: " + (kit() / "system" / "log.txt").string() + "\n");
}

}  // namespace
}  // namespace teishutsu
