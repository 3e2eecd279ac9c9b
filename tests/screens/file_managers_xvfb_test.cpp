// The completion screens' close requests meet the file managers Debian
// ships: PCManFM titles a folder's window with the folder alone, Thunar
// appends " - Thunar", and with its full-path preference shows the whole
// path. On the staged demo kit, after 終了する every window on the practical
// folder or a folder of the table is gone, and the windows on other folders
// stay.
#include <QProcess>
#include <string>
#include <vector>

#include "platform/qt/screen_metrics.h"
#include "platform/window_finder.h"
#include "screens/completion_run.h"
#include "screens/desktop_session.h"
#include "screens/screen_test_harness.h"

namespace teishutsu {
namespace {

auto* const kXcb = static_cast<test::XcbEnvironment*>(
    ::testing::AddGlobalTestEnvironment(new test::XcbEnvironment(/*windowManager=*/true)));

bool Installed(const char* program) {
    return std::system((std::string("command -v ") + program + " >/dev/null").c_str()) == 0;
}

// A folder window the test opens, and whether the close step must close it.
struct FolderWindow {
    const char* program;
    std::string folder;  // native path
    std::string title;   // what the file manager titles it
    bool closes;
};

TEST(FileManagersOnX, TheCloseStepClosesEveryWindowOnATableFolderAndNoOther) {
    if (!kXcb->available()) GTEST_SKIP() << kXcb->why();
    for (const char* program : {"pcmanfm", "thunar", "dbus-daemon"}) {
        if (!Installed(program))
            GTEST_SKIP() << "needs " << program << " (scripts/install-deps.sh)";
    }
    QTemporaryDir stage;
    ASSERT_TRUE(stage.isValid());
    const std::string kit = stage.filePath(QStringLiteral("kit")).toStdString();
    ASSERT_EQ(test::StageDemoKit(QString::fromStdString(kit)), "");
    const std::string other = stage.filePath(QStringLiteral("other")).toStdString();
    for (const std::string& made :
         {kit + "/実技用/site/css", other + "/site2", other + "/site", other + "/メモ"}) {
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(made)));
    }
    const ProgramFolder folder = test::StagedKitFolder(QString::fromStdString(kit));

    // Thunar is one process per session bus, which holds its preferences:
    // one session titles its windows with names, the other with paths.
    const std::vector<FolderWindow> byName = {
        {"pcmanfm", kit + "/実技用", "実技用", true},
        {"thunar", kit + "/実技用/site", "site - Thunar", true},
        {"thunar", kit + "/実技用", "実技用 - Thunar", true},
        {"pcmanfm", other + "/メモ", "メモ", false},
        {"thunar", other + "/site2", "site2 - Thunar", false},
    };
    const std::vector<FolderWindow> byPath = {
        {"thunar", kit + "/実技用/site/css", kit + "/実技用/site/css - Thunar", true},
        {"thunar", other + "/site", other + "/site - Thunar", false},
    };
    const QString& display = kXcb->display();
    test::DesktopSession names(display, /*thunarFullPathTitles=*/false);
    test::DesktopSession paths(display, /*thunarFullPathTitles=*/true);
    ASSERT_TRUE(names.ready() && paths.ready()) << "no private session bus";
    const X11WindowFinder finder(display.toStdString());
    const auto shown = [&](const FolderWindow& w) {
        return !finder.FindWindowsByTitle(w.title).empty();
    };
    // One window at a time, so that each file manager's first start has
    // claimed its bus name before the next asks it for a window.
    for (const auto& [session, windows] :
         {std::pair{&names, &byName}, std::pair{&paths, &byPath}}) {
        for (const FolderWindow& w : *windows) {
            ASSERT_TRUE(session->Start(w.program, {w.folder}));
            ASSERT_TRUE(test::WaitFor([&] { return shown(w); }, 30000))
                << w.program << " showed no window titled " << w.title;
        }
    }

    const QtScreenMetrics metrics;
    ASSERT_TRUE(test::RunCompletionToItsEnd(folder, finder, metrics));

    std::vector<FolderWindow> all = byName;
    all.insert(all.end(), byPath.begin(), byPath.end());
    for (const FolderWindow& w : all) {
        if (w.closes) {
            EXPECT_TRUE(test::WaitFor([&] { return !shown(w); }, 10000)) << w.title;
        }
    }
    test::ProcessEventsFor(500);  // a wrong request would have been acted on by now
    for (const FolderWindow& w : all) {
        if (!w.closes) {
            EXPECT_TRUE(shown(w)) << w.title << " must stay";
        }
    }
}

}  // namespace
}  // namespace teishutsu
