// Under a compositor: weston with XWayland stands in for the desktops that
// composite (GNOME on Wayland runs the program on XWayland). The rounded
// corners must let the desktop show through, and a box must come up where
// it is placed, over the screen that asks, as on a plain X server.
#include <sys/prctl.h>

#include <QDir>
#include <QImage>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "common/coded_message.h"
#include "screens/band_screen.h"
#include "screens/qt_message_presenter.h"
#include "screens/screen_test_harness.h"
#include "screens/tsif0060.h"

namespace teishutsu {
namespace {

// weston on its headless backend (drawn in memory, so that screenshots can
// be taken) with XWayland; the test program runs on XWayland's X server.
class WestonEnvironment : public ::testing::Environment {
  public:
    bool available() const { return available_; }
    const std::string& why() const { return why_; }
    const QString& display() const { return display_; }

    // weston's own picture of its output (every surface as composited).
    std::optional<QImage> Screenshot() const {
        QProcess shooter;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder_.path());
        environment.insert(QStringLiteral("WAYLAND_DISPLAY"), kSocket);
        shooter.setProcessEnvironment(environment);
        shooter.setWorkingDirectory(folder_.path());
        const QDir shots(folder_.path(), QStringLiteral("wayland-screenshot-*.png"));
        for (const QString& old : shots.entryList()) QFile::remove(shots.filePath(old));
        shooter.start(QStringLiteral("weston-screenshooter"), {});
        // The compositor answers while this program keeps handling events.
        QElapsedTimer timer;
        timer.start();
        while (shooter.state() != QProcess::NotRunning && timer.elapsed() < 10000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            shooter.waitForFinished(5);
        }
        const QStringList taken =
            QDir(folder_.path(), QStringLiteral("wayland-screenshot-*.png")).entryList();
        if (taken.isEmpty()) return std::nullopt;
        QImage image(QDir(folder_.path()).filePath(taken.front()));
        if (image.isNull()) return std::nullopt;
        return image;
    }

    void SetUp() override {
        if (QStandardPaths::findExecutable(QStringLiteral("weston")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("Xwayland")).isEmpty()) {
            why_ = "needs weston and Xwayland (Debian weston, xwayland)";
            return;
        }
        if (!folder_.isValid()) {
            why_ = "no temporary folder";
            return;
        }
        QFile::setPermissions(folder_.path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QString log = QDir(folder_.path()).filePath(QStringLiteral("weston.log"));
        QProcess& process = weston_.process();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder_.path());
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.remove(QStringLiteral("DISPLAY"));
        process.setProcessEnvironment(environment);
        process.setStandardErrorFile(QProcess::nullDevice());
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        // --debug lets weston-screenshooter take pictures.
        process.start(QStringLiteral("weston"),
                      {QStringLiteral("--backend=headless-backend.so"),
                       QStringLiteral("--use-pixman"), QStringLiteral("--width=1280"),
                       QStringLiteral("--height=1024"), QStringLiteral("--xwayland"),
                       QStringLiteral("--debug"), QStringLiteral("--idle-time=0"),
                       QStringLiteral("--socket=") + kSocket, QStringLiteral("--log=") + log});
        if (!process.waitForStarted(5000)) {
            why_ = "weston did not start";
            return;
        }
        // "xserver listening on display :N" once XWayland's socket is up.
        const QByteArray mark = "xserver listening on display ";
        QElapsedTimer timer;
        timer.start();
        while (display_.isEmpty() && timer.elapsed() < 15000 &&
               process.state() == QProcess::Running) {
            QFile file(log);
            if (file.open(QIODevice::ReadOnly)) {
                const QByteArray text = file.readAll();
                const qsizetype at = text.indexOf(mark);
                const qsizetype end = at < 0 ? -1 : text.indexOf('\n', at);
                if (end > 0) {
                    display_ = QString::fromLatin1(
                        text.mid(at + mark.size(), end - at - mark.size()).trimmed());
                }
            }
            QThread::msleep(20);
        }
        if (display_.isEmpty()) {
            why_ = "weston's headless backend with XWayland did not start";
            return;
        }
        qputenv("DISPLAY", display_.toUtf8());
        qunsetenv("WAYLAND_DISPLAY");
        qputenv("QT_QPA_PLATFORM", "xcb");
        test::TestApplication();
        available_ = QGuiApplication::platformName() == QStringLiteral("xcb");
        if (!available_) why_ = "no xcb platform on XWayland";
    }

    void TearDown() override {
        delete test::ApplicationSlot();
        test::ApplicationSlot() = nullptr;
        weston_.Stop();
    }

  private:
    static constexpr const char* kSocket = "wayland-teishutsu-test";
    QTemporaryDir folder_;
    test::HelperProcess weston_;
    QString display_;
    bool available_ = false;
    std::string why_;
};

auto* const kWeston =
    static_cast<WestonEnvironment*>(::testing::AddGlobalTestEnvironment(new WestonEnvironment));

// Where XWayland has the window: the place the compositor shows it at.
QRect OnServer(QWidget& window) {
    QProcess xwininfo;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), kWeston->display());
    xwininfo.setProcessEnvironment(environment);
    xwininfo.start(QStringLiteral("xwininfo"),
                   {QStringLiteral("-id"), QString::number(window.winId())});
    xwininfo.waitForFinished(3000);
    QRect geometry;
    for (const QByteArray& line : xwininfo.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> pair = line.trimmed().split(':');
        if (pair.size() != 2) continue;
        const int value = pair[1].trimmed().toInt();
        if (pair[0] == "Absolute upper-left X") geometry.moveLeft(value);
        if (pair[0] == "Absolute upper-left Y") geometry.moveTop(value);
        if (pair[0] == "Width") geometry.setWidth(value);
        if (pair[0] == "Height") geometry.setHeight(value);
    }
    return geometry;
}

// The largest difference of one colour channel.
int ChannelDistance(QRgb a, QRgb b) {
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b))});
}

// Whether `seen` is `desktop` at most darkened by a shadow: never lighter,
// never darker than a shadow makes it (the fault showed light or black).
bool DesktopUnderShadow(QRgb seen, QRgb desktop) {
    const int seenChannels[] = {qRed(seen), qGreen(seen), qBlue(seen)};
    const int desktopChannels[] = {qRed(desktop), qGreen(desktop), qBlue(desktop)};
    for (std::size_t i = 0; i < 3; ++i) {
        const int over = seenChannels[i];
        const int under = desktopChannels[i];
        if (over > under + 12 || over < under * 2 / 5 - 4) return false;
    }
    return true;
}

class Compositor : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!kWeston->available()) GTEST_SKIP() << kWeston->why();
    }

    ScreenServices Services() {
        return ScreenServices{kit_.folder(), &presenter_, &metrics_, &fonts_, &clock_};
    }

    test::TempKit kit_;
    QtMessagePresenter presenter_;
    FakeScreenMetrics metrics_;
    FakeInstalledFonts fonts_;
    FixedClock clock_{LocalTime{2024, 5, 6, 7, 8, 9, 10}};
};

// Makes a window with `make`, shows it and returns it once it is on view,
// with where XWayland has it. weston's window manager now and then loses the
// place a window was made at when one of its own configure requests crosses
// the window's map (seen under load, about one showing in five; its debug
// stream shows the map request with the right place); the faults these tests
// pin lost the place at every showing. So a window that is not where
// `placed` wants it is made and shown anew, three times at most.
template <typename Window>
std::pair<std::unique_ptr<Window>, QRect> ShowPlaced(
    const std::function<std::unique_ptr<Window>()>& make,
    const std::function<bool(const QRect&)>& placed) {
    std::unique_ptr<Window> window;
    QRect place;
    for (int showing = 0; showing < 3; ++showing) {
        window = make();
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get())) continue;
        test::ProcessEventsFor(300);
        place = OnServer(*window);
        if (placed(place)) break;
    }
    return {std::move(window), place};
}

std::function<std::unique_ptr<test::BandScreen>()> BandScreenAt(const ProgramFolder& folder,
                                                                QPoint at) {
    return [&folder, at] {
        auto screen = std::make_unique<test::BandScreen>(folder);
        screen->move(at);
        return screen;
    };
}

// The corners cut by the rounded shape showed as triangles of another colour
// inside the compositor's outline: the window had no alpha channel.
TEST_F(Compositor, TheDesktopShowsThroughTheRoundedCorners) {
    // The desktop alone, once weston's fade-in at its start is over.
    std::optional<QImage> desktop = kWeston->Screenshot();
    for (int look = 0; look < 50 && desktop; ++look) {
        std::optional<QImage> again = kWeston->Screenshot();
        if (!again || *again == *desktop) break;
        desktop = again;
    }
    ASSERT_TRUE(desktop);
    const QPoint asked(200, 150);
    const auto [screen, place] = ShowPlaced<test::BandScreen>(
        BandScreenAt(kit_.folder(), asked), [&](const QRect& at) { return at.topLeft() == asked; });
    ASSERT_EQ(place.topLeft(), asked);
    ASSERT_TRUE(test::WaitFor([&] { return screen->isShaped(); }));
    test::ProcessEventsFor(300);
    const std::optional<QImage> shot = kWeston->Screenshot();
    ASSERT_TRUE(shot);

    // The window is there: its body is not the desktop.
    EXPECT_GT(ChannelDistance(shot->pixel(place.center()), desktop->pixel(place.center())), 48);
    // Its outermost corner pixels are the desktop's, at most shaded by the
    // compositor's shadow of the window.
    for (const QPoint corner :
         {place.topLeft(), place.topRight(), place.bottomLeft(), place.bottomRight()}) {
        EXPECT_TRUE(DesktopUnderShadow(shot->pixel(corner), desktop->pixel(corner)))
            << corner.x() << "," << corner.y() << ": " << test::Hex(shot->pixel(corner)) << " over "
            << test::Hex(desktop->pixel(corner));
    }
}

// A Q22 box asked for over its screen came up over the footer of another
// part of the desktop: the compositor places a window that is transient for
// another one by its own rule, and one moved or resized before its map in
// its corner.
TEST_F(Compositor, ABoxComesUpOverTheScreenThatAsks) {
    const QPoint asked(300, 200);
    const auto [owner, ownerPlace] = ShowPlaced<test::BandScreen>(
        BandScreenAt(kit_.folder(), asked), [&](const QRect& at) { return at.topLeft() == asked; });
    ASSERT_EQ(ownerPlace.topLeft(), asked);
    // The box's own area (below the compositor's title bar) lies over the
    // screen, centred across it.
    const auto overTheScreen = [&ownerPlace](const QRect& at) {
        return ownerPlace.contains(at) && std::abs(at.center().x() - ownerPlace.center().x()) <= 8;
    };
    for (const char* coded : {"Q22続けますか？", "E11間違いです。"}) {
        SCOPED_TRACE(coded);
        const auto [box, place] = ShowPlaced<QMessageBox>(
            [&owner, coded] {
                return std::unique_ptr<QMessageBox>(
                    BuildMessageBox(owner.get(), *ParseCodedMessage(Sjis(coded), {})));
            },
            overTheScreen);
        EXPECT_TRUE(overTheScreen(place))
            << place.x() << "," << place.y() << " " << place.width() << "x" << place.height();
        box->hide();
    }
}

// The dialogs over a screen place themselves at the screen centre.
TEST_F(Compositor, ADialogComesUpWhereItPlacesItself) {
    test::BandScreen owner(kit_.folder());
    owner.move(10, 40);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    const QSize display = metrics_.PrimaryDisplaySize();
    const QSize size(444, 209);  // the warning dialog's designed size
    const QPoint centre((display.width() - size.width()) / 2,
                        (display.height() - size.height()) / 2);
    const auto [dialog, place] =
        ShowPlaced<TfrmTSIF0060>([&] { return std::make_unique<TfrmTSIF0060>(Services(), &owner); },
                                 [&](const QRect& at) { return at.topLeft() == centre; });
    EXPECT_EQ(place, QRect(centre, size));
}

}  // namespace
}  // namespace teishutsu
