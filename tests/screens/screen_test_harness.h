// Harness of the screen tests: one QApplication per test program (offscreen,
// or on a private Xvfb server for the *_xvfb_test programs), Japanese fonts,
// grabbing widgets as the screen shows them, answering modal dialogs from a
// test, and temporary kit folders.
//
// Modal dialogs: a test cannot assert inside a timer callback (a failed
// QVERIFY or ASSERT there only leaves the lambda), so ModalScript records what
// each step saw and the test asserts after exec() has returned. Every script
// has a deadline after which it closes whatever modal is open, so a dialog
// that never appears fails the test instead of hanging it.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/kit_ini.h"
#include "common/kit_path.h"
#include "platform/file_system.h"
#include "platform/text.h"
#include "screens/app_fonts.h"
#ifndef _WIN32
#include "tests/platform/x_server_lock.h"
#endif

namespace teishutsu::test {

// ---------------------------------------------------------------------------
// The demo kit

// Stages the demo kit at `root` as the README's run command lays it out.
// Empty on success, else what the staging script said.
inline std::string StageDemoKit(const QString& root) {
    QProcess staging;
    staging.start(QStringLiteral("bash"),
                  {QStringLiteral(TEISHUTSU_SOURCE_DIR "/scripts/stage-kit.sh"), root});
    if (!staging.waitForFinished(30000)) return "stage-kit.sh did not finish within 30 s";
    if (staging.exitCode() != 0) {
        const std::string said = staging.readAllStandardError().toStdString();
        return said.empty() ? "stage-kit.sh failed" : said;
    }
    return "";
}

// The staged kit at `root` as a program folder.
inline ProgramFolder StagedKitFolder(const QString& root) {
    ProgramFolder folder{*KitPathFromNative(root.toStdString())};
    AddTrailingBackslash(folder.path);
    return folder;
}

// ---------------------------------------------------------------------------
// The application

inline QApplication*& ApplicationSlot() {
    static QApplication* application = nullptr;
    return application;
}

// The test program's QApplication, made at the first call. Offscreen unless
// an XcbEnvironment moved the program onto its own X server first.
inline QApplication& TestApplication() {
    static int argc = 1;
    static char name[] = "screen-test";
    static char* argv[] = {name, nullptr};
    QApplication*& application = ApplicationSlot();
    if (application == nullptr) {
        // Offscreen unless a test program asked for its own X server: a
        // DISPLAY inherited from the test run must not put windows there.
        if (qgetenv("QT_QPA_PLATFORM") != "xcb") qputenv("QT_QPA_PLATFORM", "offscreen");
        application = new QApplication(argc, argv);
        InstallJapaneseFonts();
    }
    return *application;
}

// A child process the harness starts and always ends.
class HelperProcess {
  public:
    HelperProcess() = default;
    ~HelperProcess() { Stop(); }
    HelperProcess(const HelperProcess&) = delete;
    HelperProcess& operator=(const HelperProcess&) = delete;

    QProcess& process() { return process_; }
    void Stop() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.terminate();
        if (!process_.waitForFinished(3000)) process_.kill();
        process_.waitForFinished(1000);
    }

  private:
    QProcess process_;
};

#ifndef _WIN32
// A private X server (and, when asked, the openbox window manager on it) for
// the tests of what only a real X server shows: window shapes, stacking, the
// window system's own move. Each test program gets its own server, so a
// window manager started for one program never meets another program's
// windows. Register it before main():
//   static auto* const kXcb = ::testing::AddGlobalTestEnvironment(
//       new teishutsu::test::XcbEnvironment(/*windowManager=*/true));
// and begin each test with `if (!kXcb->available()) GTEST_SKIP() << kXcb->why();`.
class XcbEnvironment : public ::testing::Environment {
  public:
    explicit XcbEnvironment(bool windowManager) : windowManager_(windowManager) {}

    bool available() const { return available_; }
    const std::string& why() const { return why_; }
    const QString& display() const { return display_; }

    // Runs `program` against the private display and waits for it.
    bool Run(const QString& program, const QStringList& arguments, int timeoutMs = 10000) const {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), display_);
        process.setProcessEnvironment(environment);
        process.start(program, arguments);
        if (!process.waitForStarted(3000)) return false;
        // The application must keep handling its events meanwhile.
        QElapsedTimer timer;
        timer.start();
        while (process.state() != QProcess::NotRunning && timer.elapsed() < timeoutMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            process.waitForFinished(5);
        }
        return process.state() == QProcess::NotRunning && process.exitCode() == 0;
    }

    // The standard output of `program` run against the private display (a
    // quick query: xprop, xwininfo, xdotool's getters); empty when it fails.
    QByteArray Output(const QString& program, const QStringList& arguments) const {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), display_);
        process.setProcessEnvironment(environment);
        process.start(program, arguments);
        if (!process.waitForFinished(3000) || process.exitCode() != 0) return {};
        return process.readAllStandardOutput();
    }

    // Where the X server has the window `id`, in root coordinates: the
    // truth to hold Qt's idea of a window's place against.
    std::optional<QRect> ServerGeometry(WId id) const {
        const QByteArray output = Output(
            QStringLiteral("xdotool"),
            {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), QString::number(id)});
        if (output.isEmpty()) return std::nullopt;
        QRect geometry;
        for (const QByteArray& line : output.split('\n')) {
            const QList<QByteArray> pair = line.split('=');
            if (pair.size() != 2) continue;
            const int value = pair[1].toInt();
            if (pair[0] == "X") geometry.moveLeft(value);
            if (pair[0] == "Y") geometry.moveTop(value);
            if (pair[0] == "WIDTH") geometry.setWidth(value);
            if (pair[0] == "HEIGHT") geometry.setHeight(value);
        }
        return geometry;
    }

    // Where the X server shows `widget` (a window or a control in one).
    QRect OnServer(QWidget* widget) const {
        QWidget* window = widget->window();
        const std::optional<QRect> frame = ServerGeometry(window->winId());
        if (!frame) return {};
        return QRect(frame->topLeft() + widget->mapTo(window, QPoint(0, 0)), widget->size());
    }

    void SetUp() override {
        if (!StartServer()) {
            why_ = "Xvfb could not be started";
            return;
        }
        if (windowManager_ && !StartWindowManager()) {
            why_ = "openbox could not be started";
            return;
        }
        qputenv("DISPLAY", display_.toUtf8());
        qputenv("QT_QPA_PLATFORM", "xcb");
        TestApplication();
        available_ = QGuiApplication::platformName() == QStringLiteral("xcb");
        if (!available_) why_ = "no xcb platform";
    }

    void TearDown() override {
        // The application leaves the server before the server goes.
        delete ApplicationSlot();
        ApplicationSlot() = nullptr;
        openbox_.Stop();
        server_.Stop();
    }

  private:
    // A server that lost its display number to another one is replaced.
    bool StartServer() {
        for (int attempt = 0; attempt < 5; ++attempt) {
            if (StartServerOnce()) return true;
            server_.Stop();
        }
        return false;
    }

    bool StartServerOnce() {
        int fds[2];
        if (::pipe(fds) != 0) return false;
        QProcess& process = server_.process();
        process.setProgram(QStringLiteral("Xvfb"));
        process.setArguments({QStringLiteral("-displayfd"), QString::number(fds[1]),
                              QStringLiteral("-screen"), QStringLiteral("0"),
                              QStringLiteral("1280x1024x24"), QStringLiteral("-noreset"),
                              QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        process.setStandardErrorFile(QProcess::nullDevice());
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setChildProcessModifier([fd = fds[0]] { ::close(fd); });
        process.start();
        ::close(fds[1]);
        if (!process.waitForStarted(5000)) {
            ::close(fds[0]);
            return false;
        }
        std::string number;
        char c = 0;
        while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(fds[0]);
        if (number.empty() || !XServerIsOurs(number, static_cast<pid_t>(process.processId()))) {
            return false;
        }
        display_ = QStringLiteral(":") + QString::fromStdString(number);
        return true;
    }

    bool StartWindowManager() {
        QProcess& process = openbox_.process();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), display_);
        process.setProcessEnvironment(environment);
        process.setStandardErrorFile(QProcess::nullDevice());
        process.setStandardOutputFile(QProcess::nullDevice());
        process.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        if (!process.waitForStarted(5000)) return false;
        // Ready once it announces itself on the root window.
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 10000) {
            QProcess probe;
            probe.setProcessEnvironment(environment);
            probe.start(QStringLiteral("xprop"),
                        {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
            probe.waitForFinished(2000);
            if (probe.readAllStandardOutput().contains("window id")) return true;
            QThread::msleep(50);
        }
        return false;
    }

    bool windowManager_;
    HelperProcess server_;
    HelperProcess openbox_;
    QString display_;
    bool available_ = false;
    std::string why_;
};

// xdotool's arguments for a drag with mouse `button`: a press at the first of
// `points`, a move to each of the others and the release at the last, with
// a pause of `pauseSeconds` after each step so that the application sees it.
inline QStringList XdotoolDrag(int button, const QString& pauseSeconds,
                               std::initializer_list<QPoint> points) {
    const QString buttonText = QString::number(button);
    QStringList arguments;
    bool pressed = false;
    for (QPoint point : points) {
        arguments << QStringLiteral("mousemove") << QString::number(point.x())
                  << QString::number(point.y()) << QStringLiteral("sleep") << pauseSeconds;
        if (!pressed) {
            arguments << QStringLiteral("mousedown") << buttonText << QStringLiteral("sleep")
                      << pauseSeconds;
            pressed = true;
        }
    }
    arguments << QStringLiteral("mouseup") << buttonText;
    return arguments;
}
#endif  // _WIN32: the Windows build's screen tests run offscreen under Wine.

// ---------------------------------------------------------------------------
// Events and pictures

inline void ProcessEventsFor(int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QTest::qSleep(2);
    }
}

// Processes events until `condition` holds or `milliseconds` pass.
inline bool WaitFor(const std::function<bool()>& condition, int milliseconds = 3000) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > milliseconds) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QTest::qSleep(2);
    }
    return true;
}

// The widget as it paints itself, in 32-bit RGB.
inline QImage Grab(QWidget& widget) {
    return widget.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

// The widget as the screen shows it, through its window shape: pixels
// outside the mask are left transparent. (Offscreen has no masks and grab()
// ignores them.)
inline QImage GrabShaped(QWidget& widget) {
    const QImage painted = Grab(widget);
    QImage shaped(painted.size(), QImage::Format_ARGB32);
    shaped.fill(Qt::transparent);
    QPainter painter(&shaped);
    if (!widget.mask().isEmpty()) painter.setClipRegion(widget.mask());
    painter.drawImage(0, 0, painted);
    return shaped;
}

// One pixel of the screen as the X server shows it, opaque.
inline QRgb ScreenPixel(QPoint at) {
    return QGuiApplication::primaryScreen()
               ->grabWindow(0, at.x(), at.y(), 1, 1)
               .toImage()
               .pixel(0, 0) |
           0xFF000000u;
}

inline std::string Hex(QRgb colour) {
    return QColor::fromRgba(colour).name(QColor::HexRgb).toUpper().toStdString();
}

// True when accessibility tools see `caption` as the label of `field`.
inline bool LabelledBy(QWidget* field, QWidget* caption) {
    QAccessibleInterface* const label = QAccessible::queryAccessibleInterface(caption);
    const auto relations =
        QAccessible::queryAccessibleInterface(field)->relations(QAccessible::Label);
    return std::any_of(relations.begin(), relations.end(),
                       [&](const auto& relation) { return relation.first == label; });
}

// The child named `name` (objectName), or null.
template <typename T = QWidget>
T* Child(QObject* root, const char* name) {
    return root->findChild<T*>(QString::fromUtf8(name));
}

// ---------------------------------------------------------------------------
// Answering modal dialogs

class ModalScript : public QObject {
  public:
    using Step = std::function<void(QWidget* modal)>;

    // Each step runs once on the next modal widget that comes up after the
    // previous one has gone (the first one: any modal other than the one
    // active now). Starts at once; `deadlineMs` after the start every modal
    // still open is closed and timedOut() turns true.
    explicit ModalScript(std::vector<Step> steps, int deadlineMs = 5000)
        : steps_(std::move(steps)), deadlineMs_(deadlineMs) {
        baseline_ = QApplication::activeModalWidget();
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { Poll(); });
        clock_.start();
        timer_.start();
    }

    bool finished() const { return next_ == steps_.size(); }
    bool timedOut() const { return timedOut_; }
    std::size_t stepsRun() const { return next_; }
    // Class names of the modal widgets the steps met, in order.
    const std::vector<QString>& seen() const { return seen_; }

  private:
    void Poll() {
        if (clock_.elapsed() > deadlineMs_) {
            timedOut_ = !finished();
            timer_.stop();
            CloseAllModals();
            return;
        }
        if (finished()) {
            timer_.stop();
            return;
        }
        QWidget* modal = QApplication::activeModalWidget();
        if (waitingForGone_) {
            if (modal == answered_ && answered_ != nullptr && answered_->isVisible()) return;
            waitingForGone_ = false;
            baseline_ = modal;
        }
        if (modal == nullptr || modal == baseline_ || !modal->isVisible()) return;
        seen_.push_back(QString::fromLatin1(modal->metaObject()->className()));
        answered_ = modal;
        waitingForGone_ = true;
        const Step step = steps_[next_++];
        step(modal);
    }

    static void CloseAllModals() {
        for (int guard = 0; guard < 20; ++guard) {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal == nullptr) return;
            if (auto* dialog = qobject_cast<QDialog*>(modal)) {
                dialog->done(-1);
            } else {
                modal->hide();
            }
            QCoreApplication::processEvents();
        }
    }

    std::vector<Step> steps_;
    std::size_t next_ = 0;
    int deadlineMs_;
    QTimer timer_;
    QElapsedTimer clock_;
    QPointer<QWidget> baseline_;
    QPointer<QWidget> answered_;
    bool waitingForGone_ = false;
    bool timedOut_ = false;
    std::vector<QString> seen_;
};

// Clicks the button of a QMessageBox whose text is `text` (はい, いいえ, OK).
inline bool ClickMessageBoxButton(QWidget* modal, const QString& text) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    if (box == nullptr) return false;
    for (QAbstractButton* button : box->buttons()) {
        if (button->text() == text) {
            button->click();
            return true;
        }
    }
    return false;
}

// Ends a modal QDialog with `result`.
inline ModalScript::Step CloseWith(int result) {
    return [result](QWidget* modal) {
        if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->done(result);
    };
}

// ---------------------------------------------------------------------------
// Kit folders

// A temporary program folder. Paths given to it are kit paths relative to
// the program folder ("system\Image\bg.jpg"); folders are made as needed.
class TempKit {
  public:
    TempKit() {
        const std::optional<Text> kit = KitPathFromNative(dir_.path().toStdString());
        if (kit) {
            folder_.path = *kit;
            AddTrailingBackslash(folder_.path);
        }
    }

    bool isValid() const { return dir_.isValid() && !folder_.path.empty(); }
    const ProgramFolder& folder() const { return folder_; }
    QString nativePath(const QString& relativeSlashPath) const {
        return dir_.filePath(relativeSlashPath);
    }
    // The kit path of `relativeSlashPath` ("system/Image/bg.jpg").
    Text KitPath(const QString& relativeSlashPath) const {
        QString relative = relativeSlashPath;
        relative.replace(QLatin1Char('/'), QLatin1Char('\\'));
        const QByteArray utf8 = relative.toUtf8();
        return folder_.path +
               Sjis(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
    }

    // Writes `image` as a JPEG (Qt's own encoder, so the decoder under test
    // meets a file it did not write) and returns its kit path.
    Text WriteJpeg(const QString& relativeSlashPath, const QImage& image, int quality = 95) const {
        MakeFolderFor(relativeSlashPath);
        image.save(nativePath(relativeSlashPath), "JPEG", quality);
        return KitPath(relativeSlashPath);
    }

    Text WriteBytes(const QString& relativeSlashPath, const QByteArray& bytes) const {
        MakeFolderFor(relativeSlashPath);
        QFile file(nativePath(relativeSlashPath));
        if (file.open(QIODevice::WriteOnly)) file.write(bytes);
        return KitPath(relativeSlashPath);
    }

  private:
    void MakeFolderFor(const QString& relativeSlashPath) const {
        const QFileInfo info(nativePath(relativeSlashPath));
        QDir().mkpath(info.absolutePath());
    }

    QTemporaryDir dir_;
    ProgramFolder folder_;
};

}  // namespace teishutsu::test
