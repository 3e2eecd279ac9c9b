// While the submission file is built: the build runs on a worker thread and
// the event loop goes on, so the screens repaint and the window manager's
// "are you alive" pings are answered. A build that is not done within
// kShowAfterMs brings up BuildProgressWindow, a small window in the
// screens' look whose bar follows the bytes read; the cursor is busy
// throughout. Nothing else can be clicked meanwhile.
#pragma once

#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>

#include "package/submission_package.h"
#include "screens/kit_screen.h"
#include "screens/screen_services.h"

class QLabel;
class QFrame;
class QProgressBar;

namespace teishutsu {

class BuildProgressWindow : public KitScreen {
    Q_OBJECT

  public:
    static constexpr int kClientWidth = 444;
    static constexpr int kClientHeight = 150;
    // The bar's range: bytes are scaled to it, as a bar holds an int.
    static constexpr int kBarSteps = 1000;

    explicit BuildProgressWindow(ScreenServices services, QWidget* parent = nullptr);

    // Shows `doneBytes` of `totalBytes` (0 of 0: nothing known yet).
    void SetProgress(std::uint64_t doneBytes, std::uint64_t totalBytes);
    int barValue() const;

    // While set, the window system's close requests are refused: the build
    // cannot be stopped half way, and the window goes when it is done.
    void SetBuildRunning(bool running) { buildRunning_ = running; }

  protected:
    void FormShow() override;
    void closeEvent(QCloseEvent* event) override;

  private:
    ScreenServices services_;
    bool buildRunning_ = false;

    QFrame* Panel1;
    QLabel* TRImg;
    QLabel* TitleLbl;
    QFrame* Panel2;
    QLabel* MessageLbl;
    QProgressBar* ProgressBar;
    QFrame* Panel4;
    QLabel* BImg;
};

// Runs `build` on a worker thread with a progress handler, keeping the event
// loop running, and returns its result once it is done. The progress window
// comes up over `owner` (which may be hidden) only when the build takes
// longer than `showAfter`. An exception that leaves `build` is raised again
// here, on the calling thread.
using SubmissionBuildStep = std::function<SubmissionResult(const SubmissionProgress& progress)>;
inline constexpr std::chrono::milliseconds kShowAfterMs{500};
SubmissionResult RunWithBuildProgress(QWidget* owner, const ScreenServices& services,
                                      const SubmissionBuildStep& build,
                                      std::chrono::milliseconds showAfter = kShowAfterMs);

}  // namespace teishutsu
