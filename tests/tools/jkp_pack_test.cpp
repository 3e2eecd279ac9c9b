// jkp-pack run as a program on staged copies of the demo kit: the file it
// makes opened by readers nobody here wrote, and the faults a real exam room
// has (files held open or unreadable, leftovers, a read-only folder, a full
// disk, no password, the process killed), each leaving no ".jkp" name behind.
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/holding_child.h"
#include "platform/text.h"
#include "tools/tool_output.h"
#include "zip/zip_test_support.h"

namespace teishutsu {
namespace {

namespace fs = std::filesystem;
using testing::Quote;
using testing::ReadFile;
using testing::SevenZip;
using testing::TempFolder;
using testing::WriteFile;

const std::string kPassword = tool_test::ShippedPassword();
const std::string kName = "12345_HK_02_2019_W10_A_";  // the demo kit's exam values

// A command through the shell (testing::Run, which a fixture's own Run hides).
testing::CommandResult Shell(const std::string& command) {
    return testing::Run(command);
}

struct ToolRun {
    int status = -1;  // exit status, or -1 when killed
    std::string out, err;
    long peakMemoryKiB = 0;
    std::chrono::milliseconds took{0};
};

const char* const kPackTool = TEISHUTSU_BINARY_DIR "/tools/jkp-pack";
const char* const kSurveyTool = TEISHUTSU_BINARY_DIR "/tools/jkp-survey";
const char* const kCheckTool = TEISHUTSU_BINARY_DIR "/tools/jkp-check";

struct RunOptions {
    bool asNobody = false;                      // drop to the user "nobody" (when root)
    std::string workingFolder = {};             // the child's current folder, when set
    rlim_t fileSizeLimitBytes = RLIM_INFINITY;  // RLIMIT_FSIZE, SIGXFSZ ignored
    const char* tool = kPackTool;
};

std::optional<passwd> Nobody() {
    const passwd* entry = ::getpwnam("nobody");
    if (entry == nullptr) return std::nullopt;
    return *entry;
}

// Starts jkp-pack with its output going to files in `scratch`.
pid_t Start(const fs::path& scratch, const std::vector<std::string>& arguments,
            const RunOptions& options) {
    std::vector<std::string> argv = {options.tool};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const std::string out = (scratch / "out").string();
    const std::string err = (scratch / "err").string();
    const std::optional<passwd> nobody = Nobody();
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    const int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (outFd < 0 || errFd < 0 || ::dup2(outFd, 1) < 0 || ::dup2(errFd, 2) < 0) ::_exit(126);
    if (options.fileSizeLimitBytes != RLIM_INFINITY) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{options.fileSizeLimitBytes, options.fileSizeLimitBytes};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
    }
    if (!options.workingFolder.empty() && ::chdir(options.workingFolder.c_str()) != 0) ::_exit(126);
    if (options.asNobody && ::geteuid() == 0) {
        if (!nobody || ::setgroups(0, nullptr) != 0 ||
            ::setresgid(nobody->pw_gid, nobody->pw_gid, nobody->pw_gid) != 0 ||
            ::setresuid(nobody->pw_uid, nobody->pw_uid, nobody->pw_uid) != 0) {
            ::_exit(126);
        }
    }
    std::vector<char*> pointers;
    for (std::string& argument : argv) pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    ::execv(pointers[0], pointers.data());
    ::_exit(127);
}

// Waits for the tool, killing it after `timeout` (status -1 then).
ToolRun Finish(const fs::path& scratch, pid_t pid,
               std::chrono::milliseconds timeout = std::chrono::minutes(5)) {
    const auto started = std::chrono::steady_clock::now();
    int status = 0;
    rusage usage{};
    while (::wait4(pid, &status, WNOHANG, &usage) == 0) {
        if (std::chrono::steady_clock::now() - started > timeout) {
            ::kill(pid, SIGKILL);
            ::wait4(pid, &status, 0, &usage);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ToolRun run;
    run.took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - started);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.peakMemoryKiB = usage.ru_maxrss;
    run.out = ReadFile(scratch / "out");
    run.err = ReadFile(scratch / "err");
    return run;
}

class JkpPackTest : public ::testing::Test {
  protected:
    JkpPackTest() {
        // Reachable by "nobody" for the tests that drop to it.
        fs::permissions(temp_.path(),
                        fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
        const auto staged = Shell("bash " + Quote(TEISHUTSU_SOURCE_DIR "/scripts/stage-kit.sh") +
                                  " " + Quote(Kit().string()));
        EXPECT_EQ(staged.exitCode, 0) << staged.output;
        fs::create_directories(Scratch());
    }

    fs::path Kit() const { return temp_.path() / "kit"; }
    fs::path Scratch() const { return temp_.path() / "scratch"; }
    fs::path Temporary() const { return Kit() / "system" / "temp.zip"; }

    ToolRun Pack(const RunOptions& options = {}) const {
        return Finish(Scratch(), Start(Scratch(), {Kit().string(), "12345", "101"}, options));
    }

    std::vector<fs::path> Submissions() const {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(Kit())) {
            if (entry.path().extension() == ".jkp") files.push_back(entry.path());
        }
        std::sort(files.begin(), files.end());
        return files;
    }

    // A successful run: the name printed, the file there, and its entries as
    // Python's zipfile reads them, each compared with its source.
    std::vector<std::string> ExpectBuilt(const ToolRun& run, int counter = 1) const {
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        const std::string name = kName +
                                 run.out.substr(kName.size(), run.out.find("_101") - kName.size()) +
                                 "_101［K7Q2M9］(" + std::to_string(counter) + ").jkp\n";
        EXPECT_EQ(run.out, name);
        EXPECT_FALSE(fs::exists(Temporary()));
        const fs::path file = Kit() / run.out.substr(0, run.out.size() - 1);
        EXPECT_TRUE(fs::is_regular_file(file));
        const auto python =
            Shell("python3 " + Quote(TEISHUTSU_SOURCE_DIR "/tests/zip/zip_check.py") + " " +
                  Quote(file.string()) + " --password " + Quote(kPassword) + " --sources " +
                  Quote((Kit() / "system").string()) + " --sources " + Quote(Kit().string()));
        EXPECT_EQ(python.exitCode, 0) << python.output;
        std::vector<std::string> names;
        std::size_t at = 0;
        while (at < python.output.size()) {
            const std::size_t end = python.output.find('\n', at);
            const std::string line = python.output.substr(at, end - at);
            at = end == std::string::npos ? python.output.size() : end + 1;
            if (line.rfind("testzip=", 0) == 0) {
                EXPECT_EQ(line, "testzip=None");
                continue;
            }
            const std::size_t tab = line.find('\t');
            names.push_back(line.substr(0, tab));
            EXPECT_EQ(line.substr(line.rfind('\t') + 1), "same") << line;
        }
        return names;
    }

    // A failed run: the compression error with a detail holding `phrase`,
    // no ".jkp" name, and no password anywhere in what was printed.
    void ExpectFailed(const ToolRun& run, const std::string& phrase) const {
        EXPECT_EQ(run.status, 1) << run.out;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.rfind("圧縮エラー\n\n", 0), 0U) << run.err;
        EXPECT_NE(run.err.find(phrase), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find(kPassword), std::string::npos);
        EXPECT_TRUE(Submissions().empty());
    }

    // Hands the kit (or part of it) to "nobody"; false when that user is
    // missing or the process cannot change owners.
    bool GiveToNobody(const fs::path& path) const {
        const auto nobody = Nobody();
        if (!nobody || ::geteuid() != 0) return false;
        if (::chown(path.c_str(), nobody->pw_uid, nobody->pw_gid) != 0) return false;
        if (fs::is_directory(path)) {
            for (const auto& entry : fs::recursive_directory_iterator(path)) {
                if (::lchown(entry.path().c_str(), nobody->pw_uid, nobody->pw_gid) != 0) {
                    return false;
                }
            }
        }
        return true;
    }

    TempFolder temp_;
};

TEST_F(JkpPackTest, TheDemoKitOpensWithEveryReaderEntriesInOrderAsTheirSources) {
    const ToolRun run = Pack();
    std::vector<std::string> names = ExpectBuilt(run);
    ASSERT_EQ(names.size(), 12U);
    // The practical files in listing order: compare them as a set.
    std::sort(names.begin() + 6, names.begin() + 10);
    EXPECT_EQ(names, (std::vector<std::string>{
                         "system.ini", "shiken.ini", "log.txt", "1\\a.csv", "1\\log.txt",
                         "1\\cpu.txt", "実技用\\material\\支店別売上データ.xlsx",
                         "実技用\\問題2\\ソート結果.xlsx", "実技用\\問題2\\メモ.txt",
                         "実技用\\売上集計表.xlsx", "2\\log.txt", "2\\cpu.txt"}));
    const fs::path file = Kit() / run.out.substr(0, run.out.size() - 1);
    testing::ExpectReadersAccept(file, kPassword);

    // Stored names are Shift_JIS with "\" between folders.
    const std::string bytes = ReadFile(file);
    EXPECT_NE(bytes.find("\x8E\xC0\x8B\x5A\x97\x70\\\x96\xE2\x91\xE8\x32\\"), std::string::npos);

    // The stored log holds this build's lines.
    const auto log = Shell("unzip -p -P " + Quote(kPassword) + " " + Quote(file.string()) +
                           " log.txt | iconv -f CP932 -t UTF-8");
    for (const char* name :
         {"支店別売上データ.xlsx", "ソート結果.xlsx", "メモ.txt", "売上集計表.xlsx"}) {
        EXPECT_NE(log.output.find(std::string("\tTSMain：実技フォルダファイル名：") + name),
                  std::string::npos)
            << log.output;
    }

    // The next build takes the next counter.
    ExpectBuilt(Pack(), 2);
    EXPECT_EQ(Submissions().size(), 2U);
}

TEST_F(JkpPackTest, ACommandLineOfTheWrongShapeIsRefused) {
    const ToolRun run = Finish(Scratch(), Start(Scratch(), {Kit().string(), "12345"}, {}));
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("usage: jkp-pack KIT_FOLDER VENUE_CODE EXAMINEE_NUMBER"),
              std::string::npos);
}

// Whether an answer may still be open is the checks' question; on Linux the
// build can read a held file, and does (distributed material the examinee
// left open once made every build fail).
TEST_F(JkpPackTest, AnAnswerFileHeldOpenByAnotherProcessIsStored) {
    const fs::path answer = Kit() / "実技用" / "売上集計表.xlsx";
    HoldingChild holder(answer.string(), O_RDWR);
    ASSERT_TRUE(holder.opened());
    WriteFile(Kit() / "実技用" / ".~lock.売上集計表.xlsx#", ",user,host,01.06.2024 10:00,\n");
    const std::vector<std::string> names = ExpectBuilt(Pack());
    EXPECT_NE(std::find(names.begin(), names.end(), "実技用\\売上集計表.xlsx"), names.end());
}

// Names as a Linux desktop leaves them: typed with the input method (〜 is
// U+301C, − U+2212, whose Shift_JIS bytes read back as other characters),
// office leftovers of a crashed suite, distributed material held open, a
// settings file saved with a byte order mark.
TEST_F(JkpPackTest, NamesAsALinuxDesktopLeavesThemAreStoredUnderTheirShiftJisNames) {
    const fs::path practical = Kit() / "実技用";
    WriteFile(practical / "第1問〜第3問.xlsx", "questions 1 to 3");
    WriteFile(practical / "売上−集計.txt", "sales");
    WriteFile(practical / "4月〜6月" / "集計.txt", "quarter");
    WriteFile(practical / "表計算.xlsx", "sheet");
    WriteFile(practical / ".~lock.表計算.xlsx#", ",user,host,01.06.2024 10:00,\n");
    WriteFile(practical / "~$表計算.xlsx", "owner");
    HoldingChild material((practical / "material" / "支店別売上データ.xlsx").string(), O_RDWR);
    ASSERT_TRUE(material.opened());
    WriteFile(Kit() / "teishutsu.ini",
              "\xEF\xBB\xBF" + ReadFile(TEISHUTSU_SOURCE_DIR "/kit/teishutsu.ini"));

    const ToolRun run = Pack();
    const std::vector<std::string> names = ExpectBuilt(run);
    for (const char* stored :
         {"実技用\\第1問～第3問.xlsx", "実技用\\売上－集計.txt", "実技用\\4月～6月\\集計.txt",
          "実技用\\表計算.xlsx", "実技用\\material\\支店別売上データ.xlsx"}) {
        EXPECT_NE(std::find(names.begin(), names.end(), stored), names.end()) << stored;
    }
    for (const std::string& name : names) {
        EXPECT_EQ(name.find("~$"), std::string::npos) << name;
        EXPECT_EQ(name.find(".~lock"), std::string::npos) << name;
    }
    // The bytes iconv gives: 81 60 for 〜, 81 7C for −.
    const std::string bytes = ReadFile(Kit() / run.out.substr(0, run.out.size() - 1));
    EXPECT_NE(bytes.find("\x91\xE6\x31\x96\xE2\x81\x60\x91\xE6\x33\x96\xE2.xlsx"),
              std::string::npos);
    EXPECT_NE(bytes.find("\x94\x84\x8F\xE3\x81\x7C\x8F\x57\x8C\x76.txt"), std::string::npos);
}

// A kit folder whose own name holds such a character is read by its name.
TEST_F(JkpPackTest, AKitFolderNamedWithAWaveDash) {
    const fs::path moved = temp_.path() / "試験〜本番";
    fs::rename(Kit(), moved);
    const ToolRun run = Finish(Scratch(), Start(Scratch(), {moved.string(), "12345", "101"}, {}));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.find(kName), 0U) << run.out;
}

// A name Windows cannot hold is refused by name, from any current folder
// (a colon once made the name an absolute mask looked up there, a "*" or
// "?" a wildcard).
TEST_F(JkpPackTest, NamesWindowsCannotHoldAreRefusedByName) {
    const fs::path elsewhere = temp_.path() / "elsewhere";
    WriteFile(elsewhere / "実技用" / "10:30メモ.txt", "another file");
    for (const std::string name : {"10:30メモ.txt", "*.txt", "何?.txt"}) {
        const fs::path file = Kit() / "実技用" / name;
        WriteFile(file, "memo");
        const ToolRun run = Finish(Scratch(), Start(Scratch(), {Kit().string(), "12345", "101"},
                                                    {.workingFolder = elsewhere.string()}));
        ExpectFailed(run, "・実技用/" + name + "：名前に使用できない文字があります");
        fs::remove(file);
    }
    ExpectBuilt(Pack());
}

// Names Windows cannot create, and two names it takes for one: each named
// with what to do, before anything is written.
TEST_F(JkpPackTest, NamesWindowsCannotCreateOrTellApartAreRefusedNamingEach) {
    const fs::path practical = Kit() / "実技用";
    for (const char* name : {"memo.", "CON.txt", "a", "a.", "sub/PRN", "フォルダ. /x.txt"}) {
        WriteFile(practical / name, "answer");
    }
    const ToolRun run = Pack();
    const std::string windows =
        "：Windowsでは使えない名前です（空白やピリオドで終わる名前、CON・NUL・COM1などの名前）。"
        "名前を変更してください";
    for (const char* refused : {"memo.", "CON.txt", "a.", "sub/PRN", "フォルダ. /"}) {
        ExpectFailed(run, "・実技用/" + std::string(refused) + windows);
    }
    ExpectFailed(run,
                 "・実技用/a：同じ名前とみなされるファイルがほかにあります。名前を変更してください"
                 "（a. と同じ名前になります）");
    EXPECT_FALSE(fs::exists(Temporary()));
}

// A name written decomposed (が as か and U+3099, as macOS writes it) is
// stored under its composed Shift_JIS name; the file is read by its own.
TEST_F(JkpPackTest, ADecomposedNameIsStoredUnderItsComposedShiftJisName) {
    const std::string decomposed = "\xE3\x81\x8B\xE3\x82\x99\xE3\x81\x8F\xE3\x82\x99.txt";
    WriteFile(Kit() / "実技用" / decomposed, "がく");
    const ToolRun run = Pack();
    const std::vector<std::string> names = ExpectBuilt(run);
    EXPECT_NE(std::find(names.begin(), names.end(), "実技用\\がぐ.txt"), names.end());
    const std::string bytes = ReadFile(Kit() / run.out.substr(0, run.out.size() - 1));
    EXPECT_NE(bytes.find("\x8E\xC0\x8B\x5A\x97\x70\\\x82\xAA\x82\xAE.txt"), std::string::npos);
    EXPECT_TRUE(fs::exists(Kit() / "実技用" / decomposed));
}

// The refusal names each file as it is on disk: a character without a
// Shift_JIS form in its own form, never "?", and each of two names whose
// Shift_JIS forms are one (〜 U+301C, ～ U+FF5E) as it is spelt.
TEST_F(JkpPackTest, ARefusalShowsEveryNameAsItIsOnDisk) {
    const fs::path practical = Kit() / "実技用";
    WriteFile(practical / "第1問〜.xlsx", "wave dash");
    WriteFile(practical / "第1問～.xlsx", "full-width tilde");
    WriteFile(practical / "café.txt", "menu");
    const ToolRun run = Pack();
    ExpectFailed(run, "・実技用/café.txt：名前に使用できない文字があります");
    ExpectFailed(run, "・実技用/第1問〜.xlsx：同じ名前とみなされるファイルがほかにあります");
    ExpectFailed(run, "（第1問～.xlsx と同じ名前になります）");
    ExpectFailed(run, "・実技用/第1問～.xlsx：同じ名前とみなされるファイルがほかにあります");
    ExpectFailed(run, "（第1問〜.xlsx と同じ名前になります）");
    EXPECT_EQ(run.err.find('?'), std::string::npos) << run.err;
}

TEST_F(JkpPackTest, LinksFifosAndUnreadableFoldersAreStoredOrRefusedByName) {
    const fs::path practical = Kit() / "実技用";
    WriteFile(Kit() / "資料" / "一覧.txt", "list");
    fs::create_directory_symlink("../資料", practical / "資料");
    const std::vector<std::string> names = ExpectBuilt(Pack());
    EXPECT_NE(std::find(names.begin(), names.end(), "実技用\\資料\\一覧.txt"), names.end());
    for (const fs::path& built : Submissions()) fs::remove(built);

    fs::create_symlink("/etc/passwd", practical / "passwd.txt");
    ASSERT_EQ(::mkfifo((practical / "pipe").c_str(), 0600), 0);
    const ToolRun refused = Pack();
    ExpectFailed(refused, "・実技用/passwd.txt：試験のフォルダーの外を指すリンクです");
    ExpectFailed(refused, "・実技用/pipe：ファイルではないため保存できません");
    fs::remove(practical / "passwd.txt");
    fs::remove(practical / "pipe");

    // A folder the user may not read, checked as an unprivileged user.
    const fs::path secret = practical / "秘密";
    WriteFile(secret / "中身.txt", "inside");
    if (::geteuid() == 0 && !GiveToNobody(Kit())) GTEST_SKIP() << "no user nobody to drop to";
    fs::permissions(secret, fs::perms::none);
    const ToolRun unreadable = Pack({.asNobody = true});
    fs::permissions(secret, fs::perms::owner_all);
    ExpectFailed(unreadable, "・実技用/秘密/：フォルダーを開けません");
}

TEST_F(JkpPackTest, AnAnswerFileWithoutReadPermission) {
    const fs::path answer = Kit() / "実技用" / "問題2" / "メモ.txt";
    if (::geteuid() == 0) {
        if (!GiveToNobody(Kit())) GTEST_SKIP() << "no user nobody to drop to";
        ASSERT_EQ(::chown(answer.c_str(), 0, 0), 0);
    }
    fs::permissions(answer, fs::perms::owner_read | fs::perms::owner_write);
    if (::geteuid() != 0) fs::permissions(answer, fs::perms::none);
    const ToolRun run = Pack({.asNobody = true});
    ExpectFailed(run, "提出用ファイルに入れられませんでした");
    EXPECT_NE(run.err.find("・実技用/問題2/メモ.txt：ファイルを開けません"), std::string::npos)
        << run.err;
    EXPECT_FALSE(fs::exists(Temporary()));

    fs::permissions(answer, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                fs::perms::others_read);
    ExpectBuilt(Pack({.asNobody = true}));
}

TEST_F(JkpPackTest, LeftoverTemporaryArchivesAreRemovedFirst) {
    const std::vector<std::string> expected = ExpectBuilt(Pack());
    const fs::path first = Submissions().front();
    const std::string complete = ReadFile(first);
    fs::remove(first);
    // Complete (an earlier build's, with entries this build would skip),
    // cut short, not an archive, and empty.
    int counter = 1;
    for (const std::string& leftover : {complete, complete.substr(0, complete.size() - 100),
                                        std::string("PK\x03\x04 junk"), std::string()}) {
        WriteFile(Temporary(), leftover);
        EXPECT_EQ(ExpectBuilt(Pack(), counter++), expected);
    }
}

TEST_F(JkpPackTest, AReadOnlyProgramFolder) {
    if (::geteuid() == 0) {
        // The program folder stays root's; what is below it is nobody's.
        if (!GiveToNobody(Kit() / "system") || !GiveToNobody(Kit() / "実技用") ||
            !GiveToNobody(Kit() / "teishutsu.ini")) {
            GTEST_SKIP() << "no user nobody to drop to";
        }
    } else {
        fs::permissions(Kit(), fs::perms::owner_write, fs::perm_options::remove);
    }
    const ToolRun run = Pack({.asNobody = true});
    ExpectFailed(run, "名前を");
    EXPECT_NE(run.err.find("変更できません"), std::string::npos) << run.err;
    // The complete, checked archive is kept for the proctor; the next build
    // replaces it.
    EXPECT_TRUE(fs::is_regular_file(Temporary()));

    if (::geteuid() == 0) {
        ASSERT_TRUE(GiveToNobody(Kit()));
    } else {
        fs::permissions(Kit(), fs::perms::owner_write, fs::perm_options::add);
    }
    ExpectBuilt(Pack({.asNobody = true}));
}

// More files than the format holds: refused before anything is written,
// in Japanese only.
TEST_F(JkpPackTest, TooManyFilesAreRefusedBeforeWritingInJapanese) {
    fs::create_directories(Kit() / "実技用" / "many");
    for (int i = 0; i < 70000; ++i) {
        std::ofstream(Kit() / "実技用" / "many" / std::to_string(i), std::ios::binary);
    }
    const ToolRun run = Pack();
    ExpectFailed(run, "提出用ファイルに入れるファイルが多すぎます（70,0");
    EXPECT_NE(run.err.find("ファイルの数を減らしてから"), std::string::npos) << run.err;
    int letters = 0;
    for (const char c : run.err) {
        letters = ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) ? letters + 1 : 0;
        EXPECT_LT(letters, 3) << run.err;
    }
    EXPECT_FALSE(fs::exists(Temporary()));
}

// A system folder the examinee cannot write says so; no leftover is named
// where there is none.
TEST_F(JkpPackTest, ASystemFolderThatCannotBeWrittenSaysSo) {
    if (::geteuid() == 0) {
        if (!GiveToNobody(Kit() / "実技用") || !GiveToNobody(Kit() / "teishutsu.ini")) {
            GTEST_SKIP() << "no user nobody to drop to";
        }
    } else {
        fs::permissions(Kit() / "system", fs::perms::owner_write, fs::perm_options::remove);
    }
    const ToolRun run = Pack({.asNobody = ::geteuid() == 0});
    ExpectFailed(run, "アクセスが拒否されました");
    EXPECT_EQ(run.err.find("前回の作成で残った"), std::string::npos) << run.err;
    if (::geteuid() != 0) fs::permissions(Kit() / "system", fs::perms::owner_all);

    // A read-only medium, where this test may mount one.
    const fs::path medium = temp_.path() / "medium";
    fs::create_directories(medium);
    if (Shell("mount --bind " + Quote(Kit().string()) + " " + Quote(medium.string()) +
              " && mount -o remount,bind,ro " + Quote(medium.string()))
            .exitCode != 0) {
        Shell("umount " + Quote(medium.string()) + " 2>/dev/null");
        GTEST_SKIP() << "cannot mount a read-only copy here";
    }
    const ToolRun readOnly =
        Finish(Scratch(), Start(Scratch(), {medium.string(), "12345", "101"}, {}));
    Shell("umount " + Quote(medium.string()));
    ExpectFailed(readOnly, "読み取り専用の場所なので、書き込めません。");
    EXPECT_EQ(readOnly.err.find("前回の作成で残った"), std::string::npos) << readOnly.err;
}

TEST_F(JkpPackTest, AFullDisk) {
    const ToolRun run = Pack({.fileSizeLimitBytes = 4096});
    ExpectFailed(run, "Invalid Stream");
    EXPECT_FALSE(fs::exists(Temporary()));
    ExpectBuilt(Pack());
}

TEST_F(JkpPackTest, NoPasswordSet) {
    const fs::path settings = Kit() / "teishutsu.ini";
    const std::string shipped = ReadFile(settings);
    WriteFile(settings, "[Archive]\r\nPassword=\r\n");
    ExpectFailed(Pack(), "パスワードが設定されていません");
    fs::remove(settings);
    ExpectFailed(Pack(), "teishutsu.ini の [Archive] に Password を設定してください");
    EXPECT_FALSE(fs::exists(Temporary()));
    WriteFile(settings, shipped);
    ExpectBuilt(Pack());
}

// SIGKILL at moments spread over a whole build, from before the archive is
// opened to after the rename: a ".jkp" name only ever names a complete file.
TEST_F(JkpPackTest, KilledAtAnyMomentNeverLeavesABrokenSubmissionFile) {
    WriteFile(Kit() / "実技用" / "site" / "index.html", testing::TextBytes(3 << 20));
    WriteFile(Kit() / "実技用" / "data.csv", testing::TextBytes(2 << 20));
    WriteFile(Kit() / "実技用" / "photo.jpg", testing::RandomBytes(1 << 20, 3));

    // The quicker of two builds: the first one reads the files cold, and a
    // build time taken from it alone puts most kill points after the end.
    auto buildTime = std::chrono::steady_clock::duration::max();
    for (int build = 0; build < 2; ++build) {
        const auto started = std::chrono::steady_clock::now();
        const ToolRun run = Pack();
        buildTime = std::min(buildTime, std::chrono::steady_clock::now() - started);
        ExpectBuilt(run);
        for (const fs::path& file : Submissions()) fs::remove(file);
    }

    // Kill points step through the build in 24ths of its time and a little
    // past its end, around the rename; a run that finishes before its kill
    // does not count, and the loop goes on.
    constexpr int kKills = 24;
    std::set<fs::path> checked;
    int killed = 0;
    for (int i = 0; i < 3 * kKills && killed < kKills; ++i) {
        const auto delay = buildTime * (i % (kKills + 2)) / kKills;
        const pid_t pid = Start(Scratch(), {Kit().string(), "12345", "101"}, {});
        std::this_thread::sleep_for(delay);
        ::kill(pid, SIGKILL);
        if (Finish(Scratch(), pid).status == -1) ++killed;
        for (const fs::path& file : Submissions()) {
            if (!checked.insert(file).second) continue;
            const auto test =
                Shell("unzip -tq -P " + Quote(kPassword) + " " + Quote(file.string()));
            EXPECT_EQ(test.exitCode, 0) << "after kill " << killed << ": " << test.output;
        }
    }
    // On a loaded machine builds vary in length and some kill points fall
    // after the end; half of them still cover the whole build.
    EXPECT_GE(killed, kKills / 2);
    RecordProperty("submissionFilesChecked", static_cast<int>(checked.size()));
    // A later build succeeds whatever the kills left behind.
    const ToolRun after = Pack();
    EXPECT_EQ(after.status, 0) << after.err;
    EXPECT_FALSE(fs::exists(Temporary()));
}

// Two proctor scripts on one kit, the second started 0 to 0.5 s after the
// first: a second build must never remove or rename the first one's archive
// (it once unlinked it and left an empty "(1).jkp" behind).
TEST_F(JkpPackTest, TwoBuildsOnOneKitNeverAnnounceABrokenFile) {
    // About a quarter of a second per build, so the offsets span overlaps
    // from the start of the first build to past its end.
    WriteFile(Kit() / "実技用" / "photo.jpg", testing::RandomBytes(std::size_t{1} << 19, 5));
    const fs::path second = temp_.path() / "second";
    fs::create_directories(second);

    constexpr int kOffsets = 11;
    int succeeded = 0;
    for (int round = 0; round < kOffsets; ++round) {
        const auto offset = std::chrono::milliseconds(500 * round / (kOffsets - 1));
        const pid_t a = Start(Scratch(), {Kit().string(), "12345", "101"}, {});
        std::this_thread::sleep_for(offset);
        const pid_t b = Start(second, {Kit().string(), "12345", "101"}, {});
        for (const ToolRun& run : {Finish(Scratch(), a), Finish(second, b)}) {
            if (run.status != 0) {
                // Only a build that waited in vain may fail (a slow machine).
                EXPECT_EQ(run.status, 1) << run.err;
                EXPECT_NE(run.err.find("ほかの提出用ファイルの作成中です"), std::string::npos)
                    << run.err;
                EXPECT_EQ(run.out, "");
                continue;
            }
            ++succeeded;
            const fs::path file = Kit() / run.out.substr(0, run.out.size() - 1);
            const auto test =
                Shell("unzip -tq -P " + Quote(kPassword) + " " + Quote(file.string()));
            EXPECT_EQ(test.exitCode, 0) << "offset " << offset.count() << " ms: " << test.output;
        }
        for (const fs::path& file : Submissions()) {
            EXPECT_GT(fs::file_size(file), 0U) << file;
        }
    }
    // Builds that overlap wait for each other: the first of each pair always
    // succeeds, the second too unless its wait ran out.
    EXPECT_GE(succeeded, kOffsets);
    EXPECT_EQ(Submissions().size(), static_cast<std::size_t>(succeeded));
    EXPECT_FALSE(fs::exists(Temporary()));
}

TEST_F(JkpPackTest, ABuildThatCannotGetTheKitWaitsBrieflyThenFails) {
    const fs::path lockPath = Kit() / "system" / "temp.zip.lock";
    {
        const int held = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(held, 0);
        ASSERT_EQ(::flock(held, LOCK_EX), 0);
        ExpectFailed(Pack(), "ほかの提出用ファイルの作成中です");
        EXPECT_FALSE(fs::exists(Temporary()));
        ::close(held);
    }
    ExpectBuilt(Pack());
    for (const fs::path& file : Submissions()) fs::remove(file);

    // Something that is not a lock file at its name is never opened.
    fs::remove(lockPath);
    ASSERT_EQ(::mkfifo(lockPath.c_str(), 0644), 0);
    ExpectFailed(Pack(), "system/temp.zip.lock");
    fs::remove(lockPath);
    fs::create_symlink(temp_.path() / "elsewhere.lock", lockPath);
    ExpectFailed(Pack(), "を使えません");
    EXPECT_FALSE(fs::exists(temp_.path() / "elsewhere.lock"));
}

// Starts a shell command as a child of its own, for the writer below.
pid_t StartShell(const std::string& command) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return pid;
}

// An answer cut short once during the build is stored whole, as the old or
// as the new version, never as a part of the old one (it once stored 55 MB
// of a 169 MB file that had been cut to 1 MB).
TEST_F(JkpPackTest, AnAnswerCutShortDuringTheBuildIsStoredAsOneVersion) {
    const fs::path answer = Kit() / "実技用" / "big.csv";
    constexpr std::size_t kOldBytes = std::size_t{24} << 20;
    constexpr std::size_t kNewBytes = std::size_t{1} << 20;
    WriteFile(answer, testing::TextBytes(kOldBytes));
    std::set<std::uintmax_t> sizes;
    for (const int delayMs : {30, 80, 160}) {
        const pid_t pack = Start(Scratch(), {Kit().string(), "12345", "101"}, {});
        const pid_t cutter =
            StartShell("sleep " + std::to_string(delayMs / 1000.0) + "; truncate -s " +
                       std::to_string(kNewBytes) + " " + Quote(answer.string()));
        ::waitpid(cutter, nullptr, 0);
        const ToolRun run = Finish(Scratch(), pack);
        WriteFile(answer, testing::TextBytes(kOldBytes));
        if (run.status != 0) {
            // The cutter holds the file open for a moment; a check that saw
            // it then refuses the build, which is sound too.
            ExpectFailed(run, "ほかのプログラムで開かれ");
            continue;
        }
        const fs::path file = Kit() / run.out.substr(0, run.out.size() - 1);
        const auto stored = Shell(
            "python3 -c 'import sys, zipfile; z = zipfile.ZipFile(sys.argv[1], "
            "metadata_encoding=\"cp932\"); print(len(z.read(sys.argv[2], "
            "sys.argv[3].encode())))' " +
            Quote(file.string()) + " " + Quote("実技用\\big.csv") + " " + Quote(kPassword));
        const std::uintmax_t storedBytes = std::stoull(stored.output);
        EXPECT_TRUE(storedBytes == kOldBytes || storedBytes == kNewBytes) << storedBytes;
        sizes.insert(storedBytes);
        fs::remove(file);
    }
    RecordProperty("storedSizes", static_cast<int>(sizes.size()));
}

// A FIFO, or a link to /dev/zero, in place of a kit file once blocked the
// tools forever or read until memory ran out (an uncaught bad_alloc): each
// tool that reads the file now ends within seconds, with exit status 1 and
// a message naming it, in little memory; one that does not need it is not
// held up by it.
TEST_F(JkpPackTest, AKitFileThatIsNoFileEndsEachToolWithAMessage) {
    struct Case {
        const char* file;
        bool packReadsIt;
        bool surveyReadsIt;
    };
    const Case cases[] = {
        {"system/system.ini", true, true},  {"system/shiken.ini", true, true},
        {"system/1/setup.ini", true, true}, {"system/2/update_check.ini", false, true},
        {"teishutsu.ini", true, false},     {"system/log.txt", true, false},
        {"system/2/cpu.txt", true, false},
    };
    for (const Case& c : cases) {
        const fs::path file = Kit() / c.file;
        const std::string kept = ReadFile(file);
        for (const bool fifo : {true, false}) {
            SCOPED_TRACE(std::string(c.file) + (fifo ? " as a FIFO" : " linked to /dev/zero"));
            fs::remove(file);
            if (fifo) {
                ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0);
            } else {
                fs::create_symlink("/dev/zero", file);
            }
            for (const char* tool : {kPackTool, kSurveyTool}) {
                const bool reads = tool == kPackTool ? c.packReadsIt : c.surveyReadsIt;
                const std::vector<std::string> arguments =
                    tool == kPackTool ? std::vector<std::string>{Kit().string(), "12345", "101"}
                                      : std::vector<std::string>{Kit().string()};
                const ToolRun run = Finish(Scratch(), Start(Scratch(), arguments, {.tool = tool}),
                                           std::chrono::seconds(10));
                EXPECT_EQ(run.status, reads ? 1 : 0) << tool << ": " << run.err;
                if (reads) {
                    EXPECT_NE(run.err.find(fs::path(c.file).filename().string()), std::string::npos)
                        << run.err;
                }
                EXPECT_LT(run.peakMemoryKiB, 64 * 1024) << tool;
                for (const fs::path& made : Submissions()) fs::remove(made);
            }
            EXPECT_TRUE(fifo ? fs::is_fifo(file) : fs::is_symlink(file)) << "left as it was";
        }
        fs::remove(file);
        WriteFile(file, kept);
    }
}

// A 16 MiB system.ini of bare CRs took 1.3 GB in every tool (eighty bytes of
// line records a line), and jkp-pack parsed it again for each key it read.
// Each tool now takes a few times the file: a parse is the bytes and at most
// twice as much again, done once per run.
TEST_F(JkpPackTest, ALargeKitIniFileTakesEachToolAFewTimesItsSize) {
    const fs::path systemIni = Kit() / "system" / "system.ini";
    const std::string kept = ReadFile(systemIni);
    constexpr std::size_t kFileBytes = std::size_t{16} << 20;
    // `before`, then `line` as often as the file holds it, then `after`.
    const auto filled = [&](const std::string& before, const std::string& line,
                            const std::string& after) {
        std::string contents = before;
        while (contents.size() + line.size() + after.size() <= kFileBytes) contents += line;
        return contents + after;
    };
    // The keys ahead of the kit's own in its section, so that every key the
    // tools look for is searched for past all of them.
    const std::string header = Sjis("[基本情報]\r\n");
    const std::size_t keys = kept.find(header) + header.size();
    ASSERT_GE(keys, header.size());
    const struct {
        const char* name;
        std::string contents;
        bool isKit;  // still the demo kit's settings
    } cases[] = {
        {"bare CR", filled("", "\r", ""), false},
        {"short keys", filled(kept.substr(0, keys), "k=1\r\n", kept.substr(keys)), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(systemIni, c.contents);
        for (const char* tool : {kPackTool, kSurveyTool, kCheckTool}) {
            const std::vector<std::string> arguments =
                tool == kPackTool ? std::vector<std::string>{Kit().string(), "12345", "101"}
                                  : std::vector<std::string>{Kit().string()};
            const ToolRun run = Finish(Scratch(), Start(Scratch(), arguments, {.tool = tool}));
            if (tool == kCheckTool) {
                // Its verdict depends on this machine (fonts, display); it
                // must have come to one.
                EXPECT_NE(run.out.find(c.isKit ? "部数: 2" : "部数 がありません"),
                          std::string::npos)
                    << run.out;
            } else {
                EXPECT_EQ(run.status, 0) << tool << ": " << run.err;
            }
#if !defined(__SANITIZE_ADDRESS__)
            // The sanitizer's own memory is no measure of the reader's.
            EXPECT_LT(run.peakMemoryKiB, 128 * 1024) << tool;
#endif
            for (const fs::path& made : Submissions()) fs::remove(made);
        }
    }
    WriteFile(systemIni, kept);
}

// A link out of the kit in place of a kit file is no file of the kit: what
// it leads to is never read into the archive nor written.
TEST_F(JkpPackTest, LinksOutOfTheKitAreNotTheKitsFiles) {
    const fs::path outside = temp_.path() / "outside.ini";
    WriteFile(outside, "[基本情報]\r\nsecret=1\r\n");
    const fs::path systemIni = Kit() / "system" / "system.ini";
    const std::string kept = ReadFile(systemIni);
    fs::remove(systemIni);
    fs::create_symlink(outside, systemIni);
    const fs::path log = Kit() / "system" / "log.txt";
    fs::remove(log);
    fs::create_symlink(temp_.path() / "outside.log", log);

    const ToolRun run = Pack();
    ASSERT_EQ(run.status, 0) << run.err;
    const fs::path made = Kit() / run.out.substr(0, run.out.size() - 1);
    const auto listing = Shell("unzip -Z1 " + Quote(made.string()));
    // Without its system.ini the kit has no parts either.
    EXPECT_EQ(listing.output, "shiken.ini\n");
    EXPECT_FALSE(fs::exists(temp_.path() / "outside.log")) << "a log line went out of the kit";
    EXPECT_EQ(ReadFile(outside), "[基本情報]\r\nsecret=1\r\n");
    fs::remove(systemIni);
    WriteFile(systemIni, kept);
}

// 部数 and the counter from one bad value once kept the build busy for
// minutes, or for ever.
TEST_F(JkpPackTest, AHugePartCountIsCappedAndLogged) {
    const fs::path systemIni = Kit() / "system" / "system.ini";
    const auto replaced =
        Shell("iconv -f CP932 -t UTF-8 " + Quote(systemIni.string()) +
              " | sed 's/^部数=.*/部数=2147483647/' | iconv -f UTF-8 -t CP932 > " +
              Quote((Scratch() / "system.ini").string()) + " && mv " +
              Quote((Scratch() / "system.ini").string()) + " " + Quote(systemIni.string()));
    ASSERT_EQ(replaced.exitCode, 0) << replaced.output;
    const ToolRun run = Finish(Scratch(), Start(Scratch(), {Kit().string(), "12345", "101"}, {}),
                               std::chrono::seconds(10));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_LT(run.took, std::chrono::seconds(10));
    const auto log = Shell("iconv -f CP932 -t UTF-8 " + Quote((Kit() / "system/log.txt").string()));
    EXPECT_NE(log.output.find("\tTSMain：部数 2147483647 は多すぎるため、99 部として扱います\r\n"),
              std::string::npos)
        << log.output;
}

// system/log.txt as a link to an answer file, or as a second name of it:
// the build's log lines once went into the answer, and the altered answer
// into the archive. The build goes on without its log lines there.
TEST_F(JkpPackTest, ALinkAtTheLogNeverChangesTheAnswerItLeadsTo) {
    const fs::path answer = Kit() / "実技用" / "問題2" / "メモ.txt";
    const fs::path log = Kit() / "system" / "log.txt";
    const std::string original = ReadFile(answer);
    ASSERT_FALSE(original.empty());
    for (const bool hard : {false, true}) {
        SCOPED_TRACE(hard ? "hard link" : "symbolic link");
        fs::remove(log);
        if (hard) {
            fs::create_hard_link(answer, log);
        } else {
            fs::create_symlink("../実技用/問題2/メモ.txt", log);
        }
        // Every entry is compared with its source, the answer among them.
        ExpectBuilt(Pack());
        EXPECT_EQ(ReadFile(answer), original);
        for (const fs::path& file : Submissions()) fs::remove(file);
    }
}

}  // namespace
}  // namespace teishutsu
