// The completion screens' close requests under Wine, with the Windows
// build's own window finder: after 終了する the windows titled as Explorer
// titles the practical folder (its name, or its path "C:\...\実技用") have
// been asked to close, and windows on other folders, or titled as a Linux
// file manager would title the folder, have not. The windows are those of
// tests/windows/office_window; the screens run offscreen.
#include <QTimer>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "answers/answer_services.h"
#include "common/kit_path.h"
#include "controls/tpl_button.h"
#include "platform/file_system.h"
#include "platform/qt/installed_fonts.h"
#include "platform/qt/screen_metrics.h"
#include "screens/jpst0010.h"
#include "screens/jpst0020.h"
#include "tests/scratch_folder.h"
#include "tests/screens/screen_test_harness.h"
#include "tests/windows/office_window_process.h"

namespace teishutsu {
namespace {

namespace fs = std::filesystem;
using test::OfficeWindowProcess;

// Presses 終了する on the result screen over a backdrop on `folder`; true
// when the screens ran to their end (within the harness's bound).
bool RunCompletionToItsEnd(const ProgramFolder& folder, const WindowFinder& windows) {
    FakeInstalledFonts fonts;
    FakeScreenMetrics metrics;
    TfrmJPST0020 backdrop(ScreenServices{folder, nullptr, &metrics, &fonts, nullptr}, windows);
    backdrop.SubmissionFileName = Sjis("12345_HK.jkp");
    bool ended = false;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, &backdrop, [&] {
        TfrmJPST0010* result = backdrop.resultScreen();
        if (result == nullptr || !result->isVisible()) return;
        poll.stop();
        ended = true;
        QTest::mouseClick(test::Child<TplButton>(result, "EndBtn"), Qt::LeftButton);
    });
    poll.start();
    QTimer::singleShot(30000, &backdrop, [&] {
        ended = false;
        if (TfrmJPST0010* result = backdrop.resultScreen()) result->done(-1);
        backdrop.done(-1);
    });
    backdrop.exec();
    return ended;
}

// A window the test shows, and whether 終了する must ask it to close.
struct FolderWindow {
    std::string title;
    bool closes;
};

TEST(FolderWindowsUnderWine, TheEndClosesThePracticalFoldersWindowsByNameOrPathAndNoOther) {
    test::TestApplication();
    const fs::path stage = testing_support::MakeScratchFolder("folder-windows-");
    ASSERT_FALSE(stage.empty());
    const fs::path kit = stage / "kit";
    const fs::path other = stage / "other";
    for (const fs::path& made : {kit / "system", kit / testing_support::Utf8Path("実技用/site"),
                                 other / testing_support::Utf8Path("実技用")}) {
        fs::create_directories(made);
    }
    ProgramFolder folder;
    {
        std::optional<Text> path = KitPathFromNative(testing_support::NativeOf(kit));
        ASSERT_TRUE(path);
        folder.path = *path;
        AddTrailingBackslash(folder.path);
    }
    // The titles Explorer would give: the system's own form of the path.
    const auto explorerTitle = [](fs::path path) {
        const std::u8string utf8 = path.make_preferred().u8string();
        return std::string(utf8.begin(), utf8.end());
    };
    const std::string practical = explorerTitle(kit / testing_support::Utf8Path("実技用"));
    ASSERT_EQ(practical.rfind("C:\\", 0), 0U) << practical;
    const std::vector<FolderWindow> cases = {
        {practical, true},
        {"実技用", true},
        {explorerTitle(kit / testing_support::Utf8Path("実技用/site")), true},
        {"SITE", true},  // titles compare without regard to ASCII case
        {explorerTitle(other / testing_support::Utf8Path("実技用")), false},
        {practical + "2", false},
        {practical + " - Thunar", false},  // no Linux file manager runs here
        {"site - Thunar", false},
        {"実技用 - メモ帳", false},  // an editor's file named 実技用
    };
    std::vector<std::unique_ptr<OfficeWindowProcess>> windows;
    for (const FolderWindow& c : cases) {
        windows.push_back(
            std::make_unique<OfficeWindowProcess>("viewer.exe", "CabinetWClass", c.title));
        if (windows.back()->firstLine() == "no-window") GTEST_SKIP() << "no window system";
        ASSERT_TRUE(windows.back()->ready()) << c.title << ": " << windows.back()->firstLine();
    }

    const SystemAnswerServices system;
    ASSERT_TRUE(RunCompletionToItsEnd(folder, system.services().windows));

    // The close requests were posted before the screens ended; a message
    // posted now comes after them, so the next line tells whether one came.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const std::string next = windows[i]->NextAfterPost(cases[i].title);
        EXPECT_EQ(next, cases[i].closes ? "WM_CLOSE" : "posted") << cases[i].title;
    }
    windows.clear();
    std::error_code ignored;
    fs::remove_all(stage, ignored);
}

}  // namespace
}  // namespace teishutsu
