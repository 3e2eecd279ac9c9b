#include "screens/build_progress.h"

#include <QApplication>
#include <QProgressBar>
#include <condition_variable>
#include <mutex>
#include <stdexcept>

#include "common/scripted_presenter.h"
#include "screens/screen_test_harness.h"

namespace teishutsu {
namespace {

using namespace std::chrono_literals;

// The progress window while one is on view, else null.
BuildProgressWindow* ShownWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* window = qobject_cast<BuildProgressWindow*>(widget);
        if (window != nullptr && window->isVisible()) return window;
    }
    return nullptr;
}

// Lets the worker wait for what the UI thread has seen, with a deadline so
// that a fault fails the test instead of hanging it.
class Handshake {
  public:
    // The step only rises, so the timer may signal the same step at every tick, and a lower step
    // that comes late takes nothing back.
    void Signal(int step) {
        const std::lock_guard lock(mutex_);
        step_ = std::max(step_, step);
        changed_.notify_all();
    }
    // The predicate is tested before the wait begins, so a signal sent early is not lost. False
    // means five seconds passed without the step being reached.
    bool WaitFor(int step) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 5s, [&] { return step_ >= step; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int step_ = 0;
};

class BuildProgressTest : public ::testing::Test {
  protected:
    void SetUp() override { test::TestApplication(); }

    // The result points into this fixture, so it must not be used after the test's end.
    ScreenServices Services() {
        return ScreenServices{kit_.folder(), &presenter_, &metrics_, &fonts_, &clock_};
    }

    test::TempKit kit_;
    ScriptedPresenter presenter_;
    FakeScreenMetrics metrics_;
    FakeInstalledFonts fonts_;
    FixedClock clock_{LocalTime{2024, 5, 6, 7, 8, 9, 10}};
};

// A build that was over within half a second showed no window, and the
// desktop was bare meanwhile: the window is on view from the start of any
// build to its end. The worker waits until the UI thread has seen it.
TEST_F(BuildProgressTest, EvenAQuickBuildIsOnViewUntilItIsDone) {
    Handshake ui;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (ShownWindow() != nullptr) ui.Signal(1);
    });
    watch.start(1);
    bool workerSawWindow = false;
    const SubmissionResult result =
        RunWithBuildProgress(nullptr, Services(), [&](const SubmissionProgress& progress) {
            workerSawWindow = ui.WaitFor(1);
            progress(BuildPhase::kChecking, 10, 10);
            return SubmissionResult{"quick.jkp", {}};
        });
    EXPECT_EQ(result.fileName, "quick.jkp");
    EXPECT_TRUE(workerSawWindow);
    EXPECT_EQ(ShownWindow(), nullptr) << "gone once the build is done";
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// The worker holds the build at each step until the UI thread has seen what
// it reported, so the test runs the same way on a slow machine.
TEST_F(BuildProgressTest, TheBarFollowsTheBuildAndTheLineUnderItNamesThePhase) {
    Handshake ui;
    struct Seen {
        bool shown = false;
        bool modal = false;
        bool busyCursor = false;
        bool stayedAfterClose = false;
        QString firstPhase;
        int barAtHalf = -1;
        QString phaseAtHalf;
    } seen;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        BuildProgressWindow* window = ShownWindow();
        if (window == nullptr) return;
        if (!seen.shown) {
            seen.shown = true;
            seen.modal = window->windowModality() == Qt::ApplicationModal;
            const QCursor* cursor = QApplication::overrideCursor();
            seen.busyCursor = cursor != nullptr && cursor->shape() == Qt::WaitCursor;
            seen.firstPhase = window->phaseText();
            window->close();
            QApplication::processEvents();
            seen.stayedAfterClose = window->isVisible();
            ui.Signal(1);
        }
        if (window->barValue() == BuildProgressWindow::kBarSteps / 2) {
            seen.barAtHalf = window->barValue();
            seen.phaseAtHalf = window->phaseText();
            ui.Signal(2);
        }
    });
    watch.start(5);

    bool workerSawWindow = false;
    bool workerSawHalf = false;
    const SubmissionResult result =
        RunWithBuildProgress(nullptr, Services(), [&](const SubmissionProgress& progress) {
            progress(BuildPhase::kCompressing, 0, 4000);
            workerSawWindow = ui.WaitFor(1);
            progress(BuildPhase::kWriting, 2000, 4000);
            workerSawHalf = ui.WaitFor(2);
            progress(BuildPhase::kChecking, 4000, 4000);
            return SubmissionResult{"long.jkp", {}};
        });
    EXPECT_TRUE(workerSawWindow);
    EXPECT_TRUE(workerSawHalf);
    EXPECT_EQ(result.fileName, "long.jkp");
    EXPECT_TRUE(seen.shown);
    EXPECT_TRUE(seen.modal);
    EXPECT_TRUE(seen.busyCursor);
    EXPECT_TRUE(seen.stayedAfterClose) << "a close request cannot end it half way";
    EXPECT_EQ(seen.firstPhase, QStringLiteral("答案ファイルを圧縮しています"));
    EXPECT_EQ(seen.barAtHalf, BuildProgressWindow::kBarSteps / 2);
    EXPECT_EQ(seen.phaseAtHalf, QStringLiteral("ディスクに書き込んでいます"));
    EXPECT_EQ(ShownWindow(), nullptr) << "gone once the build is done";
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// The confirmation screen brings the window up before it goes; the build
// takes that window over rather than showing a second one.
TEST_F(BuildProgressTest, AWindowShownBeforeTheBuildIsTheOneItUses) {
    std::unique_ptr<BuildProgressWindow> early = ShowBuildProgressWindow(nullptr, Services());
    BuildProgressWindow* const shown = early.get();
    EXPECT_EQ(ShownWindow(), shown);
    EXPECT_EQ(shown->windowModality(), Qt::ApplicationModal);
    std::vector<BuildProgressWindow*> onView;
    const SubmissionResult result = RunWithBuildProgress(
        nullptr, Services(),
        [&](const SubmissionProgress& progress) {
            progress(BuildPhase::kCompressing, 0, 10);
            return SubmissionResult{"taken.jkp", {}};
        },
        std::move(early));
    EXPECT_EQ(result.fileName, "taken.jkp");
    EXPECT_EQ(ShownWindow(), nullptr);
}

TEST_F(BuildProgressTest, AnExceptionOfTheBuildIsRaisedOnTheCallingThread) {
    // The lambda only throws, so without the written return type it would be deduced as returning
    // void.
    EXPECT_THROW(RunWithBuildProgress(nullptr, Services(),
                                      [](const SubmissionProgress&) -> SubmissionResult {
                                          throw std::runtime_error("broken");
                                      }),
                 std::runtime_error);
    EXPECT_EQ(ShownWindow(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace
}  // namespace teishutsu
