/*
 * Checks what is read from teishutsu.ini in the program folder: the archive password, and the
 * process names and window classes of the office applications. A test builds a SurveyKit, writes
 * the file into it and passes the kit's folder to the functions under test. The file is read anew
 * for later calls, since rewriting it within a test changes the next answer. One helper asks from
 * a child process without root's rights, because permission bits do not keep root from reading a
 * file.
 */
#include "common/program_settings.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

#include <gtest/gtest.h>

#include "answers/survey_kit.h"
#include "platform/file_handle.h"

namespace teishutsu {
namespace {

using testing_kit::SurveyKit;
namespace fs = std::filesystem;

TEST(ProgramSettings, ArchivePassword) {
    SurveyKit kit;
    const Text missing = Sjis(
        "提出用ファイルのパスワードが設定されていません。プログラムの設定ファイル teishutsu.ini "
        "の [Archive] に Password を設定してください。");
    EXPECT_EQ(ArchivePassword(kit.folder()), std::nullopt);  // no file
    EXPECT_EQ(ArchivePasswordProblem(kit.folder()), missing);
    // An empty value counts as no password and gives the same message as a missing file.
    kit.WriteCp932("teishutsu.ini", "[Archive]\r\nPassword=\r\n");
    EXPECT_EQ(ArchivePassword(kit.folder()), std::nullopt);
    EXPECT_EQ(ArchivePasswordProblem(kit.folder()), missing);
    // Section and key match in any letter case, and the blanks around the value and its enclosing
    // quotes are dropped, while the punctuation inside stays.
    kit.WriteCp932("teishutsu.ini", "[archive]\r\npassword = \"Wq7!rN2$kT9%\" \r\n");
    EXPECT_EQ(ArchivePassword(kit.folder()), Text("Wq7!rN2$kT9%"));
    kit.WriteCp932("teishutsu.ini", "[Archive]\r\nPassword=合言葉\r\n");
    EXPECT_EQ(ArchivePassword(kit.folder()), Sjis("合言葉"));  // CP932, as it is encrypted
    EXPECT_EQ(ArchivePasswordProblem(kit.folder()), std::nullopt);
    // Saved by an editor with a byte order mark: the first section still counts.
    std::ofstream(kit.root() / "teishutsu.ini", std::ios::binary)
        << "\xEF\xBB\xBF[Archive]\r\nPassword=pw\r\n[Office]\r\nExcel.Application=x\r\n";
    EXPECT_EQ(ArchivePassword(kit.folder()), Text("pw"));
    EXPECT_EQ(OfficeProcessNames(kit.folder(), "Excel.Application"), std::vector<std::string>{"x"});
}

// The problem ReadArchivePassword reports, asked as an unprivileged user
// (nobody, in a child process) when the test runs as root, who reads every
// file.
std::optional<Text> ProblemAsUnprivilegedUser(const ProgramFolder& folder) {
    // Permission bits already bind an ordinary user, so no child is needed.
    if (::geteuid() != 0) return ReadArchivePassword(folder).problem;
    int out[2];
    if (::pipe(out) != 0) return std::nullopt;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(out[0]);
        constexpr uid_t kNobody = 65534;
        // The order matters: groups and group ids go first, because a process that has given up
        // root's user id may no longer change them. Setting the real, effective and saved ids
        // together leaves no way back to root.
        if (::setgroups(0, nullptr) != 0 || ::setresgid(kNobody, kNobody, kNobody) != 0 ||
            ::setresuid(kNobody, kNobody, kNobody) != 0) {
            ::_exit(2);
        }
        const Text problem = ReadArchivePassword(folder).problem;
        // The child leaves through _exit, so it does not run the exit handlers or flush the stream
        // buffers it inherited from the test process. Status 0 means that the whole text went into
        // the pipe.
        const bool written =
            ::write(out[1], problem.data(), problem.size()) == static_cast<ssize_t>(problem.size());
        ::_exit(written ? 0 : 3);
    }
    ::close(out[1]);
    Text problem;
    char buffer[512];
    // Reading ends at end of file, which comes once all write ends are closed: the parent has
    // closed its copy and the child's goes when it exits. Reading before waitpid also keeps a long
    // text from blocking the child on a full pipe.
    for (ssize_t got; (got = ::read(out[0], buffer, sizeof buffer)) > 0;) {
        problem.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(out[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child that could not drop its rights or write its text gives nullopt, which the caller's
    // ASSERT_TRUE catches.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return problem;
}

TEST(ProgramSettings, AnUnreadableSettingsFileIsToldApartFromAMissingPassword) {
    SurveyKit kit;
    kit.WriteCp932("teishutsu.ini", "[Archive]\r\nPassword=secret\r\n");
    // The kit folder open to everyone, the settings file to no one.
    fs::permissions(kit.root(),
                    fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    // The folder keeps its search bit for others, so the child can still reach the file by name
    // and is refused at the file itself.
    fs::permissions(kit.root() / "teishutsu.ini", fs::perms::none);
    const std::optional<Text> problem = ProblemAsUnprivilegedUser(kit.folder());
    // The rights are given back before the assertion, because a failing ASSERT_TRUE leaves the
    // test at once.
    fs::permissions(kit.root() / "teishutsu.ini", fs::perms::owner_all);
    ASSERT_TRUE(problem);
    // The reader's own text follows, with the file's full path and the reason.
    const Text lead = Sjis(
        "提出用ファイルのパスワード（プログラムの設定ファイル teishutsu.ini の [Archive] の "
        "Password）を読み込めません。");
    EXPECT_EQ(problem->substr(0, lead.size()), lead);
    // Searching from the end of the lead makes sure that the reader's message comes after it.
    EXPECT_NE(problem->find(Sjis("teishutsu.ini を読み込めません。"), lead.size()), Text::npos);
    EXPECT_NE(problem->find(SystemErrorText(EACCES)), Text::npos);
}

// No settings file is written, so these are the built-in lists. An empty or unknown application
// name has no defaults and gives an empty list.
TEST(ProgramSettings, OfficeProcessNamesDefaultPerApplication) {
    SurveyKit kit;
    using Names = std::vector<std::string>;
    EXPECT_EQ(OfficeProcessNames(kit.folder(), "Excel.Application"),
              (Names{"soffice.bin", "soffice", "et", "EXCEL.EXE"}));
    EXPECT_EQ(OfficeProcessNames(kit.folder(), "Word.Application"),
              (Names{"soffice.bin", "soffice", "wps", "WINWORD.EXE"}));
    EXPECT_EQ(OfficeProcessNames(kit.folder(), "PowerPoint.Application"),
              (Names{"soffice.bin", "soffice", "wpp", "POWERPNT.EXE"}));
    EXPECT_EQ(OfficeProcessNames(kit.folder(), "Access.Application"),
              (Names{"soffice.bin", "soffice", "MSACCESS.EXE"}));
    EXPECT_TRUE(OfficeProcessNames(kit.folder(), "").empty());
    EXPECT_TRUE(OfficeProcessNames(kit.folder(), "Calc.Application").empty());
}

TEST(ProgramSettings, AKeyThatIsThereReplacesTheDefaults) {
    SurveyKit kit;
    kit.WriteCp932("teishutsu.ini",
                   "[Office]\r\n"
                   "word.application = wps ;; 表計算ソフト ; \r\n"
                   "PowerPoint.Application=\r\n"
                   "Calc.Application=calc\r\n");
    using Names = std::vector<std::string>;
    // The value is split at semicolons, the parts are trimmed and empty parts are dropped, so "wps
    // ;; 表計算ソフト ; " gives two names. The key matches although it is in lower case.
    EXPECT_EQ(OfficeProcessNames(kit.folder(), "Word.Application"), (Names{"wps", "表計算ソフト"}));
    // A key with an empty value means no names at all, unlike an absent key, which leaves the
    // defaults in force.
    EXPECT_TRUE(OfficeProcessNames(kit.folder(), "PowerPoint.Application").empty());
    // An application without defaults can still get names from the file.
    EXPECT_EQ(OfficeProcessNames(kit.folder(), "Calc.Application"), Names{"calc"});
    EXPECT_EQ(OfficeProcessNames(kit.folder(), "Excel.Application").size(), 4U);
}

TEST(ProgramSettings, WindowClassesHaveTheirOwnKeyBesideTheProcessNames) {
    SurveyKit kit;
    using Names = std::vector<std::string>;
    for (const char* app : {"Excel.Application", "Word.Application", "PowerPoint.Application",
                            "Access.Application"}) {
        EXPECT_EQ(OfficeWindowClasses(kit.folder(), app), DefaultOfficeWindowClasses(app)) << app;
    }
    EXPECT_EQ(
        DefaultOfficeWindowClasses("Excel.Application"),
        (Names{"libreoffice-calc", "libreoffice-startcenter", "et", "wpsoffice", "excel.exe"}));
    EXPECT_TRUE(OfficeWindowClasses(kit.folder(), "").empty());
    EXPECT_TRUE(OfficeWindowClasses(kit.folder(), "Calc.Application").empty());

    kit.WriteCp932("teishutsu.ini",
                   "[Office]\r\n"
                   "Word.Application=wps\r\n"
                   "WORD.APPLICATION.WINDOWCLASSES= my-writer ; 文書 \r\n"
                   "Excel.Application.WindowClasses=\r\n");
    // The key is the application name followed by .WindowClasses, in any letter case. The plain
    // Word.Application key of the same section must not reach this list, nor this key the process
    // names.
    EXPECT_EQ(OfficeWindowClasses(kit.folder(), "Word.Application"), (Names{"my-writer", "文書"}));
    EXPECT_EQ(OfficeProcessNames(kit.folder(), "Word.Application"), Names{"wps"});
    // Emptying the window classes leaves the four default process names as they are.
    EXPECT_TRUE(OfficeWindowClasses(kit.folder(), "Excel.Application").empty());
    EXPECT_EQ(OfficeProcessNames(kit.folder(), "Excel.Application").size(), 4U);
}

}  // namespace
}  // namespace teishutsu
