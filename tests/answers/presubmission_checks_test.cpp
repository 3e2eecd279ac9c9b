/*
 * Checks what can stop the hand-over of the answers: an answer file that is still open or has an
 * unusable name, an Office application that is running, and confirmation boxes without their
 * ticks. The tests write a small kit of INI and answer files into a temporary folder and hand its
 * folder to the check, together with services that tell which files are held, which windows exist
 * and which processes run. Fakes stand in for these services where a table of situations is tried,
 * and a real child process is used where the system itself has to be read. The kit helpers rewrite
 * a whole INI file on each call, so PartCount and SystemIni, which both write system/system.ini,
 * replace each other's content and the later call decides.
 */
#include "answers/presubmission_checks.h"

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <gtest/gtest.h>

#include "answers/answer_survey.h"
#include "answers/survey_kit.h"
#include "common/messages.h"
#include "platform/cp932.h"
#include "platform/holding_child.h"

namespace teishutsu {
namespace {

using testing_kit::Stamp;
using testing_kit::SurveyKit;
namespace fs = std::filesystem;

// One hour before the 10:00 exam start that the open-file tests write, so a file found with this
// stamp was found without regard to its last-write time.
const Stamp kBeforeStart{2014, 6, 19, 9, 0, 0};

// GoogleTest builds a new fixture for each test, so no test sees the files or held paths of
// another. SetUp writes just the start time; a test has to add the part count and the part kinds
// itself before it searches.
class OpenFileSearchTest : public ::testing::Test {
  protected:
    void SetUp() override { kit_.ExamStart("2014/06/19 10:00:00"); }

    // Builds the services anew on each call, so a test can change the kit or the fakes and search
    // again to see the effect of that one change.
    BlockingAnswerFile Find() const {
        return FindBlockingAnswerFile(kit_.folder(), fakes_.services());
    }

    SurveyKit kit_;
    FakeAnswerServices fakes_;
};

// Part 1 is a knowledge part (kind 1) and part 2 a practical one (kind 2), so the search must go
// past the first part to reach the files.
TEST_F(OpenFileSearchTest, FindsTheFirstHeldCandidateOfAPracticalPartWhateverItsTime) {
    kit_.PartCount("2");
    kit_.Part(1, "1");
    kit_.Part(2, "2");
    kit_.Answer("a.xlsx", kBeforeStart);
    kit_.Answer("b.xlsx", kBeforeStart);
    kit_.Answer("c.xlsx", kBeforeStart);
    EXPECT_EQ(Find().kind, BlockingFileKind::kNone);

    // The later file is marked first, so the expected b.xlsx comes from the order of the search
    // and not from the order of these calls. It also shows that a file that cannot be opened is
    // reported as held open.
    fakes_.openFiles.Set(kit_.KitPath("c.xlsx"), FileHold::kHeldElsewhere);
    fakes_.openFiles.Set(kit_.KitPath("b.xlsx"), FileHold::kCannotOpen);
    const BlockingAnswerFile found = Find();
    EXPECT_EQ(found.kind, BlockingFileKind::kHeldOpen);
    EXPECT_EQ(found.path, kit_.KitPath("b.xlsx"));
    EXPECT_EQ(BlockingFileMessage(found.kind), messages::AnswerFileOpen());
    EXPECT_TRUE(BlockingFileMessage(BlockingFileKind::kNone).empty());
}

TEST_F(OpenFileSearchTest, OnlyPracticalPartsUpToFiveAndTheirExclusionsCount) {
    kit_.Answer("held.xlsx", kBeforeStart);
    fakes_.openFiles.Set(kit_.KitPath("held.xlsx"), FileHold::kHeldElsewhere);
    struct Case {
        const char* what;
        std::string partCount;
        bool practicalFirst;
        bool firstExcludes;
        BlockingFileKind expected;
    };
    // The rows share one kit and one held file, so the result turns on the parts alone. In the
    // last row part 1 excludes held.xlsx and part 6 does not: if part 6 were counted among the 7,
    // the search would report kHeldOpen.
    const Case cases[] = {
        {"a knowledge part holds no answer files", "1", false, false, BlockingFileKind::kNone},
        {"no parts", "", true, false, BlockingFileKind::kNone},
        {"a practical part", "1", true, false, BlockingFileKind::kHeldOpen},
        {"an excluded file", "1", true, true, BlockingFileKind::kNone},
        // Part 6 is practical and excludes nothing, but only five slots count.
        {"a part above five", "7", true, true, BlockingFileKind::kNone},
    };
    // Written once and kept for the whole table; with a part count of 1 or an empty one, part 6 is
    // outside the range anyway.
    kit_.Part(6, "2");
    for (const Case& c : cases) {
        kit_.PartCount(c.partCount);
        kit_.Part(1, c.practicalFirst ? "2" : "1");
        // An empty list still writes update_check.ini with its bare section header, which wipes
        // the exclusion left by the row before.
        kit_.Exclude(1, c.firstExcludes ? std::vector<std::string>{"held.xlsx"}
                                        : std::vector<std::string>{});
        EXPECT_EQ(Find().kind, c.expected) << c.what;
    }
}

TEST_F(OpenFileSearchTest, ANameWithoutAShiftJisFormStopsTheHandOverAfterOpenFiles) {
    kit_.PartCount("1");
    kit_.Part(1, "2");
    // The yen sign U+00A5 has no CP932 form, while the character before it has one.
    const fs::path odd = kit_.Answer("sub/円¥.xlsx", kBeforeStart);
    kit_.Answer("held.xlsx", kBeforeStart);
    // Both obstacles exist now, and the open file is the one reported; the name comes up once
    // nothing is held any more.
    fakes_.openFiles.Set(kit_.KitPath("held.xlsx"), FileHold::kHeldElsewhere);
    EXPECT_EQ(Find().kind, BlockingFileKind::kHeldOpen);

    fakes_.openFiles.Clear(kit_.KitPath("held.xlsx"));
    const BlockingAnswerFile found = Find();
    EXPECT_EQ(found.kind, BlockingFileKind::kNameWithoutSjis);
    // The finding is compared by its native path, since a name that cannot be converted has no kit
    // path in CP932.
    EXPECT_EQ(found.nativePath, odd.string());
    EXPECT_EQ(BlockingFileMessage(found.kind), messages::AnswerNameWithoutSjis());

    // Dropping the yen sign is enough to clear the finding; content and last-write time stay as
    // they were.
    fs::rename(odd, odd.parent_path() / "円.xlsx");
    EXPECT_EQ(Find().kind, BlockingFileKind::kNone);
}

TEST(OpenFileSearch, AFileHeldByAnotherProcessStopsTheHandOverUntilItIsClosed) {
    SurveyKit kit;
    kit.PartCount("1");
    kit.Part(1, "2");
    kit.ExamStart("2014/06/19 10:00:00");
    const fs::path file = kit.Answer("report.docx", kBeforeStart);
    const SystemAnswerServices system;

    // The child opens the file for reading only, which already counts as holding it.
    HoldingChild child(file.string(), O_RDONLY);
    // Stops the test here if the child has no open file, because the search below would then have
    // nothing to find.
    ASSERT_TRUE(child.opened());
    const BlockingAnswerFile found = FindBlockingAnswerFile(kit.folder(), system.services());
    EXPECT_EQ(found.kind, BlockingFileKind::kHeldOpen);
    EXPECT_EQ(found.path, kit.KitPath("report.docx"));
    child.End();
    EXPECT_EQ(FindBlockingAnswerFile(kit.folder(), system.services()).kind,
              BlockingFileKind::kNone);

    // Office's owner file beside the document counts while an office runs;
    // one left by a crashed suite does not block the hand-over for good.
    std::ofstream(file.parent_path() / "~$report.docx") << "owner";
    // The real probe looks at the owner file on disk, while the fake process list decides whether
    // an office runs, so an office open on the test machine cannot change the result.
    const SystemOpenFileProbe probe;
    FakeAnswerServices fakes;
    const AnswerServices services{probe, fakes.windows, fakes.runningApps};
    EXPECT_EQ(FindBlockingAnswerFile(kit.folder(), services).kind, BlockingFileKind::kNone);
    // The process list is the one thing that changes between the two searches: the same owner file
    // is ignored before this call and blocks after it.
    fakes.runningApps.Start("WINWORD.EXE");
    EXPECT_EQ(FindBlockingAnswerFile(kit.folder(), services).kind, BlockingFileKind::kHeldOpen);
}

TEST(OfficeApplication, DisplayNamesAndMessages) {
    EXPECT_EQ(OfficeDisplayName("Excel.Application"), "Excel");
    EXPECT_EQ(OfficeDisplayName("Word.Application"), "Word");
    EXPECT_EQ(OfficeDisplayName("PowerPoint.Application"), "PowerPoint");
    EXPECT_EQ(OfficeDisplayName("Access.Application"), "Access");
    // The lookup is case-sensitive and gives an empty name for an unknown application, unlike the
    // keys in teishutsu.ini, which match in another case.
    EXPECT_EQ(OfficeDisplayName("excel.application"), "");
    EXPECT_EQ(OfficeDisplayName(""), "");

    SurveyKit kit;
    // The unknown application leaves the place of the name empty, so its text runs straight from
    // E11 to the particle. Word has an extra sentence about closing open files.
    const struct {
        std::string app;
        std::string message;
    } cases[] = {
        {"Excel.Application",
         "E11Excel を終了してから、[提出用ファイル作成]ボタンを\r\nクリックしてください。"},
        {"Word.Application",
         "E11Word を終了してから、[提出用ファイル作成]ボタンを\r\nクリックしてください。\r\n"
         "なお、開いているファイルがある場合は閉じてか\r\nら Word を終了してください。"},
        {"Other", "E11 を終了してから、[提出用ファイル作成]ボタンを\r\nクリックしてください。"},
    };
    for (const auto& c : cases) {
        kit.SystemIni("APP=" + c.app + "\r\n");
        EXPECT_EQ(Utf8ForDisplay(OfficeApplicationMessage(kit.folder())), c.message) << c.app;
    }
}

TEST(OfficeApplication, AWindowOfTheClassAndARunningServerBlock) {
    struct Case {
        const char* what;
        std::string app;
        std::string windowClass;  // APP検索名
        std::string window;       // class of the one window on screen, or none
        std::string running;      // the one process running, or none
        bool blocks;
    };
    // For Excel, a window of the class and a process from its list are both needed: XLMAIN without
    // a process passes, and so does soffice.bin without a window. PowerPoint blocks on its process
    // alone, as the wpp row shows. An unknown APP has no process names, so even a matching window
    // with soffice.bin does not block.
    const Case cases[] = {
        {"window and server", "Excel.Application", "XLMAIN", "XLMAIN", "soffice.bin", true},
        {"class case ignored", "Excel.Application", "XLMAIN", "xlmain", "EXCEL.EXE", true},
        {"window without server", "Excel.Application", "XLMAIN", "XLMAIN", "", false},
        {"server without window", "Excel.Application", "XLMAIN", "", "soffice.bin", false},
        {"another class", "Excel.Application", "XLMAIN", "OpusApp", "soffice.bin", false},
        {"empty class finds no window", "Word.Application", "", "", "wps", false},
        {"PowerPoint without window", "PowerPoint.Application", "PPTFrameClass", "", "wpp", true},
        {"PowerPoint not running", "PowerPoint.Application", "PPTFrameClass", "", "", false},
        {"no names for an unknown APP", "Calc.Application", "XLMAIN", "XLMAIN", "soffice.bin",
         false},
        {"a Japanese class name", "Access.Application", "アクセス", "アクセス", "MSACCESS.EXE",
         true},
    };
    for (const Case& c : cases) {
        SurveyKit kit;
        // The class name is stored in CP932 but given to the fake window as UTF-8, so the Japanese
        // row depends on the two forms being brought together.
        kit.SystemIni("APP=" + c.app + "\r\nAPP検索名=" + c.windowClass + "\r\n");
        FakeAnswerServices fakes;
        if (!c.window.empty()) fakes.windows.Add(c.window, "");
        if (!c.running.empty()) fakes.runningApps.Start(c.running);
        EXPECT_EQ(OfficeApplicationBlocks(kit.folder(), fakes.services()), c.blocks) << c.what;
    }
}

TEST(OfficeApplication, TheProgramSettingsNameTheProcesses) {
    SurveyKit kit;
    kit.SystemIni("APP=Excel.Application\r\nAPP検索名=XLMAIN\r\n");
    FakeAnswerServices fakes;
    fakes.windows.Add("XLMAIN", "");
    fakes.runningApps.Start("soffice.bin");
    // Both processes run, but my-calc is not needed yet: soffice.bin is on the built-in list for
    // Excel.
    fakes.runningApps.Start("my-calc");
    EXPECT_TRUE(OfficeApplicationBlocks(kit.folder(), fakes.services()));

    // The key is found in lower case, and the blanks around the names and the semicolon are
    // dropped.
    kit.WriteCp932("teishutsu.ini", "[Office]\r\nexcel.application= other ; my-calc \r\n");
    // Leaves soffice.bin as the one running process. The check no longer blocks, which shows that
    // the configured list replaces the built-in names and does not add to them.
    fakes.runningApps.Stop("my-calc");
    EXPECT_FALSE(OfficeApplicationBlocks(kit.folder(), fakes.services()));
    fakes.runningApps.Start("my-calc");
    EXPECT_TRUE(OfficeApplicationBlocks(kit.folder(), fakes.services()));

    // An empty list turns the question off.
    kit.WriteCp932("teishutsu.ini", "[Office]\r\nExcel.Application=\r\n");
    // The window and both processes are still present, so an empty value does not fall back to the
    // built-in names.
    EXPECT_FALSE(OfficeApplicationBlocks(kit.folder(), fakes.services()));
}

TEST(OfficeApplication, AShownMainWindowOfTheSuiteCountsAsTheApplication) {
    struct Case {
        const char* what;
        std::string app;
        std::string className;  // of the one window on screen
        std::string instance;
        bool shown;
        bool blocks;
    };
    // A window counts by its class or by its instance name: the Wine row matches through EXCEL.EXE
    // and the next one through XLMAIN, although their classes say nothing of Excel. The Start
    // Center blocks Word even with no document open.
    const Case cases[] = {
        {"Calc for Excel", "Excel.Application", "libreoffice-calc", "libreoffice", true, true},
        {"Writer for Word", "Word.Application", "libreoffice-writer", "libreoffice", true, true},
        {"Impress for PowerPoint", "PowerPoint.Application", "libreoffice-impress", "", true, true},
        {"Base for Access", "Access.Application", "libreoffice-base", "", true, true},
        {"Start Center, no document", "Word.Application", "libreoffice-startcenter", "", true,
         true},
        {"WPS spreadsheets", "Excel.Application", "Et", "et", true, true},
        {"Excel under Wine, by its instance", "Excel.Application", "Wine", "EXCEL.EXE", true, true},
        {"APP検索名 by the instance", "Excel.Application", "other", "XLMAIN", true, true},
        {"Writer is not Excel", "Excel.Application", "libreoffice-writer", "libreoffice", true,
         false},
        // LibreOffice keeps unmapped top-level windows of the class it will show.
        {"a hidden Calc window", "Excel.Application", "libreoffice-calc", "", false, false},
    };
    for (const Case& c : cases) {
        SurveyKit kit;
        kit.SystemIni("APP=" + c.app + "\r\nAPP検索名=XLMAIN\r\n");
        FakeAnswerServices fakes;
        FakeWindowFinder::Window window;
        window.className = c.className;
        window.instance = c.instance;
        window.shown = c.shown;
        fakes.windows.Add(window);
        // Runs in each row, so the window decides the outcome. Window and process need not belong
        // to the same suite: the Et window blocks together with soffice.bin.
        fakes.runningApps.Start("soffice.bin");
        EXPECT_EQ(OfficeApplicationBlocks(kit.folder(), fakes.services()), c.blocks) << c.what;
    }
}

TEST(OfficeApplication, TheProgramSettingsNameTheWindowClasses) {
    SurveyKit kit;
    kit.SystemIni("APP=Excel.Application\r\nAPP検索名=XLMAIN\r\n");
    FakeAnswerServices fakes;
    fakes.windows.Add("libreoffice-calc", "");
    fakes.runningApps.Start("soffice.bin");
    EXPECT_TRUE(OfficeApplicationBlocks(kit.folder(), fakes.services()));

    // Replaces the built-in window classes, so the libreoffice-calc window stops counting. The
    // process names have their own key, which is not set here, so soffice.bin still answers for
    // Excel below.
    kit.WriteCp932("teishutsu.ini", "[Office]\r\nexcel.application.windowclasses= my-sheet \r\n");
    EXPECT_FALSE(OfficeApplicationBlocks(kit.folder(), fakes.services()));
    fakes.windows.Add("My-Sheet", "");
    EXPECT_TRUE(OfficeApplicationBlocks(kit.folder(), fakes.services()));
    // The class from APP検索名 stays in front of the configured ones, and these keep the spelling of
    // the settings even though My-Sheet matched them.
    EXPECT_EQ(OfficeMainWindowClasses(kit.folder(), "Excel.Application", "XLMAIN"),
              (std::vector<std::string>{"XLMAIN", "my-sheet"}));
}

TEST(OfficeApplication, WhereWindowsAreOutOfSightTheProcessListDecides) {
    SurveyKit kit;
    kit.SystemIni("APP=Word.Application\r\nAPP検索名=OpusApp\r\n");
    FakeAnswerServices fakes;
    // Says that the finder cannot see all windows. Finding none then proves nothing, so a running
    // process is enough, whereas the table above lets Excel pass with a process and no window.
    fakes.windows.SetSeesEveryWindow(false);
    EXPECT_FALSE(OfficeApplicationBlocks(kit.folder(), fakes.services()));
    fakes.runningApps.Start("soffice.bin");
    EXPECT_TRUE(OfficeApplicationBlocks(kit.folder(), fakes.services()));
}

TEST(OfficeApplication, ARealProcessOfTheListRunsUntilItExits) {
    SurveyKit kit;
    // PowerPoint is chosen because its process blocks without a window, so the empty window finder
    // does not hide the result.
    kit.SystemIni("APP=PowerPoint.Application\r\nAPP検索名=PPTFrameClass\r\n");
    // The process id of the test makes the name unique among running processes, so the first check
    // below can expect no match.
    const std::string name = "jkp-pp-" + std::to_string(::getpid());
    kit.WriteCp932("teishutsu.ini", "[Office]\r\nPowerPoint.Application=" + name + "\r\n");
    const FakeWindowFinder noWindows;
    const FakeOpenFileProbe probe;
    const ProcRunningApps processes;
    const AnswerServices services{probe, noWindows, processes};
    EXPECT_FALSE(OfficeApplicationBlocks(kit.folder(), services));

    // The child runs /bin/sleep but passes the unique name as argv[0], so the match has to come
    // from its command line. The death signal ends the child if the test process dies first, so no
    // sleeper stays behind.
    const pid_t child = ::fork();
    if (child == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        const char* argv[] = {name.c_str(), "1000", nullptr};
        ::execv("/bin/sleep", const_cast<char* const*>(argv));
        ::_exit(1);
    }
    bool blocked = false;
    // fork returns before the child has reached execv, so the name may not be visible at once. The
    // loop asks up to 200 times with 10 ms between, about 2 seconds in all.
    for (int i = 0; i < 200 && !blocked; ++i) {
        blocked = OfficeApplicationBlocks(kit.folder(), services);
        if (!blocked) ::usleep(10000);
    }
    // An EXPECT and not an ASSERT, so that a failure still goes on to stop and reap the child.
    EXPECT_TRUE(blocked);
    ::kill(child, SIGTERM);
    ::waitpid(child, nullptr, 0);
    // Asked after waitpid, since kill returns without waiting for the process to end.
    EXPECT_FALSE(OfficeApplicationBlocks(kit.folder(), services));
}

TEST(ConfirmationBoxes, CheckBoxModeNeedsAllThreeTicks) {
    SurveyKit kit;
    struct Case {
        std::string partCount;
        std::string kind;  // of part 2
        std::string examType;
        bool mode;
    };
    // The mode needs part 2 to be within the part count, to be practical and to have the exam type
    // 3. The type is compared as text, so 03 does not count.
    const Case cases[] = {
        {"2", "2", "3", true},   {"2", "1", "3", false},
        {"2", "2", "03", false}, {"1", "2", "3", false},  // part 2 is not one of the parts
        {"", "2", "3", false},
    };
    kit.Part(1, "1");
    for (const Case& c : cases) {
        kit.PartCount(c.partCount);
        kit.Part(2, c.kind, c.examType);
        EXPECT_EQ(IsCheckBoxMode(kit.folder()), c.mode)
            << c.partCount << " " << c.kind << " " << c.examType;
    }
    // Outside the check box mode the ticks do not matter, even when none is set; within it, one
    // open box is enough to fail.
    EXPECT_TRUE(ConfirmationBoxesPass(false, {false, false, false}));
    EXPECT_TRUE(ConfirmationBoxesPass(true, {true, true, true}));
    EXPECT_FALSE(ConfirmationBoxesPass(true, {true, false, true}));
    EXPECT_FALSE(ConfirmationBoxesPass(true, {false, true, true}));
}

}  // namespace
}  // namespace teishutsu
