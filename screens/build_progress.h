// While the submission file is built: the build runs on a worker thread and
// the event loop goes on, so the screens repaint and the window manager's
// "are you alive" pings are answered. BuildProgressWindow, a small window in
// the screens' look, is on view for the whole build: its bar follows the
// build's work and the line under it names the phase; the cursor is busy
// throughout. Nothing else can be clicked meanwhile. The window comes up
// before the confirmation screen goes, so the desktop is never left bare.
#pragma once

#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include "screens/kit_screen.h"
#include "screens/screen_services.h"
#include "submission/submission_package.h"

class QLabel;
class QFrame;
class QProgressBar;

namespace teishutsu {

class BuildProgressWindow : public KitScreen {
    Q_OBJECT

  public:
    static constexpr int kClientWidth = 444;
    static constexpr int kClientHeight = 180;
    // The bar's range: bytes are scaled to it, as a bar holds an int.
    static constexpr int kBarSteps = 1000;

    explicit BuildProgressWindow(ScreenServices services, QWidget* parent = nullptr);

    // Shows `doneUnits` of `totalUnits` (0 of 0: nothing known yet) and
    // names `phase`.
    void SetProgress(BuildPhase phase, std::uint64_t doneUnits, std::uint64_t totalUnits);
    int barValue() const;
    QString phaseText() const;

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
    QLabel* PhaseLbl;
    QFrame* Panel4;
    QLabel* BImg;
};

// The progress window over `owner` (which may be hidden), on view from now
// on and over every other window of the program; shown before the screen
// that hands over to the build goes.
std::unique_ptr<BuildProgressWindow> ShowBuildProgressWindow(QWidget* owner,
                                                             const ScreenServices& services);

// Runs `build` on a worker thread with a progress handler, keeping the event
// loop running, and returns its result once it is done. `window` is the
// progress window ShowBuildProgressWindow brought up; when null, one is
// shown over `owner` now. The window goes once the build is done. An
// exception that leaves `build` is raised again here, on the calling thread.
using SubmissionBuildStep = std::function<SubmissionResult(const SubmissionProgress& progress)>;
SubmissionResult RunWithBuildProgress(QWidget* owner, const ScreenServices& services,
                                      const SubmissionBuildStep& build,
                                      std::unique_ptr<BuildProgressWindow> window = nullptr);

}  // namespace teishutsu
