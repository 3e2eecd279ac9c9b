// The completion screens' close requests under Wine, with the Windows
// build's own window finder: after 終了する the windows titled as Explorer
// titles the practical folder (its name, or its path "C:\...\実技用") have
// been asked to close, and windows on other folders, or titled as a Linux
// file manager would title the folder, have not. The windows are those of
// tests/windows/office_window; the screens run offscreen.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "answers/answer_services.h"
#include "common/kit_path.h"
#include "platform/file_system.h"
#include "platform/qt/screen_metrics.h"
#include "tests/scratch_folder.h"
#include "tests/screens/completion_run.h"
#include "tests/windows/office_window_process.h"

namespace teishutsu {
namespace {

namespace fs = std::filesystem;
using test::OfficeWindowProcess;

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
    const FakeScreenMetrics metrics;
    ASSERT_TRUE(test::RunCompletionToItsEnd(folder, system.services().windows, metrics));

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
