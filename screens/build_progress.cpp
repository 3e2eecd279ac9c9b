/*
 * Runs a submission build on a second thread while the caller waits in a local event loop, and
 * lays out the window that reports on it. RunWithBuildProgress keeps what the two threads share on
 * its own stack: the worker writes byte counts into SharedProgress, and a timer on the calling
 * thread copies them to the bar through SetProgress. The result and a caught exception travel in
 * plain variables, read after the worker is joined. A flag and a queued quit together end the
 * wait.
 */
#include "screens/build_progress.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QProgressBar>
#include <algorithm>
#include <exception>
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
// 42 + 360 + 42 = 444, so the bar has equal margins within kClientWidth.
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
    // Qt keeps override cursors on a stack, so this set needs exactly one restore; a copy's
    // destructor would pop a second one.
    BusyCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

// The worker's figures, as the UI thread reads them. The package step may
// report from several threads at once and out of order: the largest count
// is kept.
struct SharedProgress {
    std::atomic<std::uint64_t> doneBytes{0};
    std::atomic<std::uint64_t> totalBytes{0};

    void Report(std::uint64_t done, std::uint64_t total) {
        totalBytes.store(total, std::memory_order_relaxed);
        // A failed exchange reloads `seen`, so the loop ends once this count is stored or one at
        // least as large is there: after 300, a late 200 changes nothing. Relaxed order is enough,
        // as no other data is published through these figures.
        std::uint64_t seen = doneBytes.load(std::memory_order_relaxed);
        while (done > seen &&
               !doneBytes.compare_exchange_weak(seen, done, std::memory_order_relaxed)) {
        }
    }
};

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
    // Spans x from -1 to 444 while the panel ends at 443, and is taller than the header, so Panel1
    // clips its left, right and bottom edges.
    TRImg = AddPicture(Panel1, QStringLiteral("TRImg"), QRect(-1, 0, kClientWidth + 2, 122));
    TitleLbl = AddLabel(Panel1, QStringLiteral("TitleLbl"), Ui("提出用ファイル作成"), QPoint(17, 9),
                        DesignFont(kMeiryo, 17), Qt::white);

    const FooterBand footer =
        AddFooterBand(this, QSize(kClientWidth, kClientHeight), kFooterHeight);
    Panel4 = footer.panel;
    BImg = footer.backdrop;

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

    AddHeaderDragControls({TRImg, TitleLbl});
}

void BuildProgressWindow::FormShow() {
    PaintBands(*TRImg, *BImg, services_.folder);
    const bool meiryo = services_.fonts != nullptr && services_.fonts->IsInstalled(kMeiryo);
    MessageLbl->setFont(meiryo ? DesignFontPt(kMeiryo, 10) : DesignFontPt(kMsPGothic, 11));
    SetLabelText(*MessageLbl, MessageLbl->text());
    if (services_.metrics != nullptr) CentreOnScreen(*services_.metrics);
    PostAfterShow();
}

void BuildProgressWindow::SetProgress(std::uint64_t doneBytes, std::uint64_t totalBytes) {
    if (totalBytes == 0) {
        ProgressBar->setValue(0);
        return;
    }
    // The two figures are loaded separately and may not match, so the count is capped at the total
    // to stay within the range. 600 of 800 bytes gives 0.75 and a bar value of 750; fractions are
    // cut off.
    const double share =
        static_cast<double>(std::min(doneBytes, totalBytes)) / static_cast<double>(totalBytes);
    ProgressBar->setValue(static_cast<int>(share * kBarSteps));
}

int BuildProgressWindow::barValue() const {
    return ProgressBar->value();
}

void BuildProgressWindow::closeEvent(QCloseEvent* event) {
    // The final hide() does not pass through here, so refusing a close cannot keep the window up
    // after the build.
    if (buildRunning_) {
        event->ignore();
        return;
    }
    KitScreen::closeEvent(event);
}

SubmissionResult RunWithBuildProgress(QWidget* owner, const ScreenServices& services,
                                      const SubmissionBuildStep& build,
                                      std::chrono::milliseconds showAfter) {
    const BusyCursor busy;
    SharedProgress shared;
    SubmissionResult result;
    std::exception_ptr failure;
    QEventLoop loop;
    std::atomic<bool> finished{false};

    BuildProgressWindow window(services, owner != nullptr ? owner->window() : nullptr);
    // Over every other window of the program: nothing there may be used
    // while the file is being made.
    window.setWindowModality(Qt::ApplicationModal);
    window.SetBuildRunning(true);
    const auto refresh = [&] {
        window.SetProgress(shared.doneBytes.load(std::memory_order_relaxed),
                           shared.totalBytes.load(std::memory_order_relaxed));
    };
    QTimer showTimer;
    showTimer.setSingleShot(true);
    QObject::connect(&showTimer, &QTimer::timeout, &window, [&] {
        // Brings the bar up to date first, so the window does not appear with an old value.
        refresh();
        window.show();
    });
    QTimer refreshTimer;
    refreshTimer.setInterval(kRefreshMs);
    QObject::connect(&refreshTimer, &QTimer::timeout, &window, refresh);

    {
        // Joined before anything it uses goes out of scope.
        const std::jthread worker([&] {
            // An exception leaving a thread's function would end the process, so it is carried
            // over in `failure`.
            try {
                result = build([&shared](std::uint64_t done, std::uint64_t total) {
                    shared.Report(done, total);
                });
            } catch (...) {
                failure = std::current_exception();
            }
            // Set before the quit is posted. If the build ends before the check below, the loop is
            // never entered; if it ends after, the queued quit waits until exec() delivers it,
            // where a direct call made before exec() would be lost.
            finished.store(true);
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
        showTimer.start(showAfter);
        refreshTimer.start();
        if (!finished.load()) loop.exec();
    }
    showTimer.stop();
    refreshTimer.stop();
    window.SetBuildRunning(false);
    window.hide();
    // The join above makes `failure` and `result` readable here without a lock.
    if (failure) std::rethrow_exception(failure);
    return result;
}

}  // namespace teishutsu
