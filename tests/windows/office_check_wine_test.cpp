// The confirmation screen's office question under Wine, with the Windows
// build's own services: windows of other programs by class (EnumWindows)
// and the automation server by its ProgID. Wine registers no office ProgID,
// so the configured process names decide whether the server runs. The
// other program is tests/windows/office_window under two names: excel.exe,
// a name the defaults list for Excel, and viewer.exe, none of them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "answers/answer_services.h"
#include "answers/presubmission_checks.h"
#include "common/ini_file.h"
#include "common/kit_path.h"
#include "platform/cp932.h"
#include "platform/file_system.h"
#include "tests/scratch_folder.h"
#include "tests/windows/office_window_process.h"

namespace teishutsu {
namespace {

namespace fs = std::filesystem;
using test::OfficeWindowProcess;

class OfficeCheckUnderWine : public ::testing::Test {
  public:
    void SetUp() override {
        root_ = testing_support::MakeScratchFolder("office-check-");
        ASSERT_FALSE(root_.empty());
        fs::create_directories(root_ / "system");
        std::optional<Text> path = KitPathFromNative(testing_support::NativeOf(root_));
        ASSERT_TRUE(path);
        folder_.path = *path;
        AddTrailingBackslash(folder_.path);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    // The exam's office application as the kit names it (UTF-8 values).
    void Exam(const std::string& app, const std::string& windowClass) const {
        const Text systemIni = Sjis("system\\system.ini");
        WriteIniValue(folder_, systemIni, Sjis("基本情報"), "APP", Sjis(app));
        WriteIniValue(folder_, systemIni, Sjis("基本情報"), Sjis("APP検索名"), Sjis(windowClass));
    }

    bool Blocks() const { return OfficeApplicationBlocks(folder_, system_.services()); }

    fs::path root_;
    ProgramFolder folder_;
    const SystemAnswerServices system_;
};

// Wine runs with a window system here only under the test's own display
// (tests/windows/wine_on_own_display.sh); without one nothing can be shown.
#define START_OR_SKIP(process)                                                           \
    do {                                                                                 \
        if ((process).firstLine() == "no-window") GTEST_SKIP() << "no window system";    \
        ASSERT_TRUE((process).ready()) << "the stand-in said " << (process).firstLine(); \
    } while (false)

TEST_F(OfficeCheckUnderWine, TheKitsClassAloneMarksTheMainWindow) {
    EXPECT_EQ(OfficeMainWindowClasses(folder_, "Excel.Application", "XLMAIN"),
              std::vector<std::string>{"XLMAIN"});
    EXPECT_EQ(OfficeMainWindowClasses(folder_, "Word.Application", "OpusApp"),
              std::vector<std::string>{"OpusApp"});
}

TEST_F(OfficeCheckUnderWine, ExcelWithItsMainWindowStopsTheHandOverUntilItQuits) {
    Exam("Excel.Application", "XLMAIN");
    EXPECT_FALSE(Blocks()) << "nothing runs yet";
    OfficeWindowProcess excel("excel.exe", "XLMAIN", "Book1 - Excel");
    START_OR_SKIP(excel);
    EXPECT_TRUE(Blocks());
    ASSERT_TRUE(excel.Quit()) << "excel.exe did not end";
    EXPECT_FALSE(Blocks());
}

TEST_F(OfficeCheckUnderWine, TheWindowAloneOrTheProcessAloneLetsTheHandOverGo) {
    Exam("Excel.Application", "XLMAIN");
    struct Case {
        const char* what;
        const char* program;
        const char* className;
    };
    const Case cases[] = {
        // The design: a window of the class without a running server passes.
        {"the class from a program of another name", "viewer.exe", "XLMAIN"},
        {"excel.exe with a window of another class", "excel.exe", "XLMAIN2"},
        // Wine names a program's X11 windows after it; Windows does not.
        {"excel.exe with a window class named after it", "excel.exe", "excel.exe"},
    };
    for (const Case& c : cases) {
        OfficeWindowProcess other(c.program, c.className, "Book1");
        START_OR_SKIP(other);
        EXPECT_FALSE(Blocks()) << c.what;
    }
}

TEST_F(OfficeCheckUnderWine, TheKitsClassAndTheApplicationDecideTogether) {
    OfficeWindowProcess word("winword.exe", "OpusApp", "Document1 - Word");
    START_OR_SKIP(word);
    struct Case {
        const char* app;
        const char* windowClass;
        bool blocks;
    };
    const Case cases[] = {
        {"Word.Application", "OpusApp", true},
        {"Word.Application", "opusapp", true},  // Windows ignores the case of class names
        {"Excel.Application", "XLMAIN", false},
        {"Excel.Application", "OpusApp", false},  // Word's window, but Excel does not run
        {"Word.Application", "", false},          // an empty class finds no window
    };
    for (const Case& c : cases) {
        Exam(c.app, c.windowClass);
        EXPECT_EQ(Blocks(), c.blocks) << c.app << " / " << c.windowClass;
    }
}

}  // namespace
}  // namespace teishutsu
