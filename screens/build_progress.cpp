/*
 * Runs a blocking build step on its own thread while the calling thread stays in a nested event
 * loop that keeps a progress window painted. The worker touches no widget: it leaves its figures
 * in a mutex-guarded holder, and a timer on the calling thread copies them to the bar and the
 * phase line. The end of the build comes back as a queued quit of the nested loop, and joining the
 * thread makes the result or the caught exception readable without a lock. The window has to be
 * marked as running before it is shown, and is unmarked and hidden only after the join.
 */
#include "screens/build_progress.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QProgressBar>
#include <algorithm>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

#include "screens/app_fonts.h"
#include "screens/kit_bands.h"
#include "screens/kit_widgets.h"
#include "screens/qt_text.h"

namespace teishutsu {
namespace {

constexpr int kHeaderHeight = 57;
constexpr int kFooterHeight = 30;
// 42 pixels on the left and a 360-pixel bar leave the same 42 on the right of the 444-pixel
// window.
constexpr int kBodyLeft = 42;
constexpr int kBarWidth = 360;
constexpr int kBarHeight = 18;
// How often the bar takes the worker's figures while the window is up.
constexpr int kRefreshMs = 50;

// The footers' blue gradient on the bar, in the kit's frame colour.
const char* const kBarStyle =
    "QProgressBar { border: 1px solid #7F7F7F; background: white; text-align: center; }"
    "QProgressBar::chunk { background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
    " stop:0 #0094D7, stop:1 #004988); }";

// The busy cursor over every window of the program for one scope.
class BusyCursor {
  public:
    BusyCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

// The worker's latest figures, as the UI thread reads them: one report at a
// time under a lock, so that a phase is never shown with another's figures.
class SharedProgress {
  public:
    void Report(BuildPhase phase, std::uint64_t done, std::uint64_t total) {
        const std::lock_guard lock(mutex_);
        phase_ = phase;
        done_ = done;
        total_ = total;
    }
    void ShowIn(BuildProgressWindow& window) {
        BuildPhase phase;
        std::uint64_t done;
        std::uint64_t total;
        {
            // The lock covers the copying alone, so a report from the worker doesn't wait while
            // the labels and the bar are updated.
            const std::lock_guard lock(mutex_);
            phase = phase_;
            done = done_;
            total = total_;
        }
        window.SetProgress(phase, done, total);
    }

  private:
    std::mutex mutex_;
    BuildPhase phase_ = BuildPhase::kCompressing;
    std::uint64_t done_ = 0;
    std::uint64_t total_ = 0;
};

QString PhaseText(BuildPhase phase) {
    switch (phase) {
        case BuildPhase::kCompressing:
            return Ui("答案ファイルを圧縮しています");
        case BuildPhase::kWriting:
            return Ui("ディスクに書き込んでいます");
        case BuildPhase::kChecking:
            return Ui("できたファイルを確認しています");
    }
    // A phase without a case above gives an empty line.
    return {};
}

}  // namespace

BuildProgressWindow::BuildProgressWindow(ScreenServices services, QWidget* parent)
    : KitScreen(parent), services_(std::move(services)) {
    setObjectName(QStringLiteral("frmBuildProgress"));
    setWindowTitle(Ui("提出用ファイル作成"));
    SetDesignedClientSize(kClientWidth, kClientHeight);
    setFont(DesignFont(kMsPGothic, 12));

    Panel1 = AddPanel(this, QStringLiteral("Panel1"), QRect(0, 0, kClientWidth, kHeaderHeight),
                      QColor::fromRgb(kBodyColour));
    SetAlign(Panel1, Align::kTop);
    // One pixel wider than the panel on each side and taller than its 57 pixels; Qt clips a child
    // to its parent, so those edges stay out of sight.
    TRImg = AddPicture(Panel1, QStringLiteral("TRImg"), QRect(-1, 0, kClientWidth + 2, 122));
    TitleLbl = AddLabel(Panel1, QStringLiteral("TitleLbl"), Ui("提出用ファイル作成"), QPoint(17, 9),
                        DesignFont(kMeiryo, 17), Qt::white);

    const FooterBand footer =
        AddFooterBand(this, QSize(kClientWidth, kClientHeight), kFooterHeight);
    Panel4 = footer.panel;
    BImg = footer.backdrop;

    // The body takes what header and footer leave: 180 - 57 - 30 = 93 pixels, starting at row 57.
    Panel2 = AddPanel(
        this, QStringLiteral("Panel2"),
        QRect(0, kHeaderHeight, kClientWidth, kClientHeight - kHeaderHeight - kFooterHeight),
        QColor::fromRgb(kBodyColour));
    SetAlign(Panel2, Align::kClient);
    MessageLbl = AddLabel(Panel2, QStringLiteral("MessageLbl"),
                          Ui("提出用ファイルを作成しています…"), QPoint(kBodyLeft, 14), font());
    ProgressBar = new QProgressBar(Panel2);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setGeometry(kBodyLeft, 40, kBarWidth, kBarHeight);
    ProgressBar->setRange(0, kBarSteps);
    ProgressBar->setValue(0);
    ProgressBar->setStyleSheet(QString::fromLatin1(kBarStyle));
    PhaseLbl = AddLabel(Panel2, QStringLiteral("PhaseLbl"), PhaseText(BuildPhase::kCompressing),
                        QPoint(kBodyLeft, 40 + kBarHeight + 8), font());

    AddHeaderDragControls({TRImg, TitleLbl});
}

void BuildProgressWindow::FormShow() {
    PaintBands(*TRImg, *BImg, services_.folder);
    // Without a font service the window takes the second choice, as it does when メイリオ is not
    // installed. At 96 dots per inch the two come to 13 pixels (10 pt) and 15 pixels (11 pt).
    const bool meiryo = services_.fonts != nullptr && services_.fonts->IsInstalled(kMeiryo);
    MessageLbl->setFont(meiryo ? DesignFontPt(kMeiryo, 10) : DesignFontPt(kMsPGothic, 11));
    SetLabelText(*MessageLbl, MessageLbl->text());
    PhaseLbl->setFont(MessageLbl->font());
    SetLabelText(*PhaseLbl, PhaseLbl->text());
    if (services_.metrics != nullptr) CentreOnScreen(*services_.metrics);
    PostAfterShow();
}

void BuildProgressWindow::SetProgress(BuildPhase phase, std::uint64_t doneUnits,
                                      std::uint64_t totalUnits) {
    const QString text = PhaseText(phase);
    // The timer calls this every 50 ms, mostly with the phase unchanged, so the label is set only
    // when its words differ.
    if (PhaseLbl->text() != text) SetLabelText(*PhaseLbl, text);
    // An unknown total empties the bar, and also keeps the division below from dividing by zero.
    if (totalUnits == 0) {
        ProgressBar->setValue(0);
        return;
    }
    // Capped at the total, so 5 of 4 units shows a full bar. The cast below rounds down: 3 of 4
    // gives 750, and 1999 of 2000 gives 999, not yet 1000.
    const double share =
        static_cast<double>(std::min(doneUnits, totalUnits)) / static_cast<double>(totalUnits);
    ProgressBar->setValue(static_cast<int>(share * kBarSteps));
}

int BuildProgressWindow::barValue() const {
    return ProgressBar->value();
}

QString BuildProgressWindow::phaseText() const {
    return PhaseLbl->text();
}

void BuildProgressWindow::closeEvent(QCloseEvent* event) {
    // Hiding the window raises no close event, so the end of the build can still take it off the
    // screen.
    if (buildRunning_) {
        event->ignore();
        return;
    }
    KitScreen::closeEvent(event);
}

std::unique_ptr<BuildProgressWindow> ShowBuildProgressWindow(QWidget* owner,
                                                             const ScreenServices& services) {
    auto window = std::make_unique<BuildProgressWindow>(
        services, owner != nullptr ? owner->window() : nullptr);
    // Over every other window of the program: nothing there may be used
    // while the file is being made.
    window->setWindowModality(Qt::ApplicationModal);
    // Set before show(), so that a close request can't get through between the window's appearance
    // and the start of the build.
    window->SetBuildRunning(true);
    window->SetProgress(BuildPhase::kCompressing, 0, 0);
    window->show();
    return window;
}

SubmissionResult RunWithBuildProgress(QWidget* owner, const ScreenServices& services,
                                      const SubmissionBuildStep& build,
                                      std::unique_ptr<BuildProgressWindow> window) {
    const BusyCursor busy;
    // A window handed in should already be marked as running, as ShowBuildProgressWindow leaves
    // it; here the mark is only cleared.
    if (!window) window = ShowBuildProgressWindow(owner, services);
    SharedProgress shared;
    SubmissionResult result;
    std::exception_ptr failure;
    QEventLoop loop;
    std::atomic<bool> finished{false};

    QTimer refreshTimer;
    refreshTimer.setInterval(kRefreshMs);
    QObject::connect(&refreshTimer, &QTimer::timeout, window.get(),
                     [&] { shared.ShowIn(*window); });

    {
        // Joined before anything it uses goes out of scope.
        const std::jthread worker([&] {
            // An exception leaving a thread's function would end the program, so it is carried
            // over to the calling thread instead.
            try {
                result =
                    build([&shared](BuildPhase phase, std::uint64_t done, std::uint64_t total) {
                        shared.Report(phase, done, total);
                    });
            } catch (...) {
                failure = std::current_exception();
            }
            finished.store(true);
            // Queued because the loop belongs to the calling thread. A quit posted before exec()
            // waits in the event queue and ends the loop once it runs, whereas a direct call that
            // early would be lost.
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
        refreshTimer.start();
        // A build that is already done skips the loop; the worker is joined at the brace below
        // either way.
        if (!finished.load()) loop.exec();
    }
    refreshTimer.stop();
    // Shows the last report, which may have come after the timer's final tick.
    shared.ShowIn(*window);
    window->SetBuildRunning(false);
    window->hide();
    // Raised only now, so that a failed build also leaves the timer stopped and the window hidden.
    if (failure) std::rethrow_exception(failure);
    return result;
}

}  // namespace teishutsu
