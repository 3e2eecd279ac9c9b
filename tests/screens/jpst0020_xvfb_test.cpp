// The completion screens on a real X server with a window manager and the
// demo kit: closing the backdrop reaches the windows of other clients whose
// whole title is a practical folder's, and only those. With
// TEISHUTSU_SCREENSHOT_DIR set, the display with the backdrop and the result
// screen is saved there as completion.png.
#include <unistd.h>

#include <QDir>
#include <QProcess>
#include <QScreen>
#include <cstdlib>
#include <cstring>

#include "controls/tpl_button.h"
#include "platform/qt/installed_fonts.h"
#include "platform/qt/screen_metrics.h"
#include "platform/window_finder.h"
#include "screens/jpst0010.h"
#include "screens/jpst0020.h"
#include "screens/screen_test_harness.h"

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace teishutsu {
namespace {

// The window client: this test program started again with the title in the
// environment. It maps one window with that title, says "ready" and ends
// with status 0 when the window is asked to close through WM_DELETE_WINDOW.
// It runs before main(), in a process of its own with no Qt in it.
constexpr const char* kClientTitleVariable = "TEISHUTSU_TEST_WINDOW_TITLE";

[[noreturn]] void RunWindowClient(const char* title) {
    Display* x = ::XOpenDisplay(nullptr);
    if (x == nullptr) ::_exit(3);
    const Window window = ::XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 160, 90, 0, 0, 0);
    char instance[] = "file-manager";
    char className[] = "FileManager";
    XClassHint hint{instance, className};
    ::XSetClassHint(x, window, &hint);
    const auto* bytes = reinterpret_cast<const unsigned char*>(title);
    const int length = static_cast<int>(std::strlen(title));
    ::XChangeProperty(x, window, ::XInternAtom(x, "_NET_WM_NAME", False),
                      ::XInternAtom(x, "UTF8_STRING", False), 8, PropModeReplace, bytes, length);
    Atom deleteWindow = ::XInternAtom(x, "WM_DELETE_WINDOW", False);
    ::XSetWMProtocols(x, window, &deleteWindow, 1);
    ::XMapWindow(x, window);
    ::XSync(x, False);
    if (::write(STDOUT_FILENO, "ready\n", 6) != 6) ::_exit(5);
    for (;;) {
        XEvent event;
        ::XNextEvent(x, &event);
        if (event.type == ClientMessage &&
            static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow) {
            ::_exit(0);
        }
    }
}

[[maybe_unused]] const bool kIsClient = [] {
    if (const char* title = std::getenv(kClientTitleVariable)) RunWindowClient(title);
    return false;
}();

auto* const kXcb = static_cast<test::XcbEnvironment*>(
    ::testing::AddGlobalTestEnvironment(new test::XcbEnvironment(/*windowManager=*/true)));

class WindowClient {
  public:
    WindowClient(const QString& display, const std::string& title) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), display);
        environment.insert(QString::fromLatin1(kClientTitleVariable),
                           QString::fromStdString(title));
        process_.process().setProcessEnvironment(environment);
        process_.process().start(QStringLiteral("/proc/self/exe"), {});
        ready_ = test::WaitFor([this] {
            process_.process().waitForReadyRead(5);
            return process_.process().canReadLine() &&
                   process_.process().readLine().startsWith("ready");
        });
    }

    bool ready() const { return ready_; }
    bool running() { return process_.process().state() != QProcess::NotRunning; }
    // True when the client ended by itself, with status 0, within the time.
    bool ClosedWithin(int milliseconds) {
        if (!test::WaitFor([this] { return !running(); }, milliseconds)) return false;
        return process_.process().exitStatus() == QProcess::NormalExit &&
               process_.process().exitCode() == 0;
    }

  private:
    test::HelperProcess process_;
    bool ready_ = false;
};

TEST(CompletionOnX, ClosingTheBackdropClosesThePracticalFolderWindowsOnly) {
    if (!kXcb->available()) GTEST_SKIP() << kXcb->why();
    QTemporaryDir stage;
    ASSERT_TRUE(stage.isValid());
    const QString kitRoot = stage.filePath(QStringLiteral("kit"));
    ASSERT_EQ(test::StageDemoKit(kitRoot), "");
    const ProgramFolder folder = test::StagedKitFolder(kitRoot);

    const QString display = kXcb->display();
    const std::string cssPath = kitRoot.toStdString() + "/実技用/site/css";
    WindowClient practical(display, "実技用");
    WindowClient cssFolder(display, cssPath);
    WindowClient upperCss(display, "CSS");
    WindowClient css2(display, "css2");
    WindowClient cssPathWithSlash(display, cssPath + "/");
    for (WindowClient* client : {&practical, &cssFolder, &upperCss, &css2, &cssPathWithSlash}) {
        ASSERT_TRUE(client->ready());
    }

    FakeInstalledFonts fonts;
    QtScreenMetrics metrics;
    const X11WindowFinder windows(display.toStdString());
    TfrmJPST0020 backdrop(ScreenServices{folder, nullptr, &metrics, &fonts, nullptr}, windows);
    backdrop.SubmissionFileName = Sjis("12345_HK_02_2019_W10_A_20240915_101［K7Q2M9］(1).jkp");

    bool resultShown = false;
    bool allOpenWhileShown = false;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, &backdrop, [&] {
        TfrmJPST0010* result = backdrop.resultScreen();
        if (result == nullptr || !result->isVisible() || !result->isShaped()) return;
        poll.stop();
        resultShown = true;
        test::ProcessEventsFor(400);  // painted, on top, with its shape
        const QString shots = qEnvironmentVariable("TEISHUTSU_SCREENSHOT_DIR");
        if (!shots.isEmpty()) {
            QDir().mkpath(shots);
            QGuiApplication::primaryScreen()->grabWindow(0).save(shots +
                                                                 QStringLiteral("/completion.png"));
        }
        allOpenWhileShown = practical.running() && cssFolder.running() && upperCss.running();
        QTest::mouseClick(test::Child<TplButton>(result, "EndBtn"), Qt::LeftButton);
    });
    poll.start();
    QTimer::singleShot(15000, &backdrop, [&] {
        if (TfrmJPST0010* result = backdrop.resultScreen()) result->done(-1);
        backdrop.done(-1);
    });
    backdrop.exec();

    ASSERT_TRUE(resultShown);
    EXPECT_TRUE(allOpenWhileShown) << "nothing is asked before the result screen closes";
    EXPECT_EQ(backdrop.geometry().size(), QGuiApplication::primaryScreen()->size());
    EXPECT_TRUE(practical.ClosedWithin(5000)) << "実技用";
    EXPECT_TRUE(cssFolder.ClosedWithin(5000)) << cssPath;
    EXPECT_TRUE(upperCss.ClosedWithin(5000)) << "CSS";
    test::ProcessEventsFor(500);
    EXPECT_TRUE(css2.running()) << "css2 is not a title of the list";
    EXPECT_TRUE(cssPathWithSlash.running()) << "the whole title must match";
}

}  // namespace
}  // namespace teishutsu
