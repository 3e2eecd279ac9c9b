// Under openbox, which offers to minimise and maximise any window whatever
// its hints say: a message box or a dialog asked to do either comes back as
// it was. Minimised, it would leave the screen below it waiting with no way
// back (no task bar on an exam desktop, and openbox hides the owner with its
// box); maximised, it would stretch a layout of fixed places.
#include <xcb/xcb.h>

#include <QMessageBox>
#include <QProcess>
#include <cstdlib>
#include <cstring>

#include "common/coded_message.h"
#include "screens/band_screen.h"
#include "screens/build_progress.h"
#include "screens/jpst0010.h"
#include "screens/qt_message_presenter.h"
#include "screens/screen_test_harness.h"
#include "screens/tsif0060.h"
#include "screens/tsif0070.h"
#include "screens/tsif0080.h"

namespace teishutsu {
namespace {

auto* const kXcb = static_cast<test::XcbEnvironment*>(
    ::testing::AddGlobalTestEnvironment(new test::XcbEnvironment(/*windowManager=*/true)));

QString Xprop(WId window, const char* property) {
    return QString::fromLatin1(kXcb->Output(
        QStringLiteral("xprop"),
        {QStringLiteral("-id"), QString::number(window), QString::fromLatin1(property)}));
}

// Whether the X server shows `window` (mapped, and its frame too).
bool Viewable(WId window) {
    return kXcb
        ->Output(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window)})
        .contains("IsViewable");
}

// Asks the window manager to maximise `window`, as its menu or a key would.
void RequestMaximise(WId window) {
    xcb_connection_t* connection = xcb_connect(kXcb->display().toLatin1().constData(), nullptr);
    const auto atom = [connection](const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection,
            xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
            nullptr);
        const xcb_atom_t value = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
        return value;
    };
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = static_cast<xcb_window_t>(window);
    message.type = atom("_NET_WM_STATE");
    message.data.data32[0] = 1;  // add
    message.data.data32[1] = atom("_NET_WM_STATE_MAXIMIZED_VERT");
    message.data.data32[2] = atom("_NET_WM_STATE_MAXIMIZED_HORZ");
    message.data.data32[3] = 1;  // from an application
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_send_event(connection, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
    xcb_disconnect(connection);
}

class WindowActions : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!kXcb->available()) GTEST_SKIP() << kXcb->why();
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

// Minimising a box once hid it and the screen below with no way back.
TEST_F(WindowActions, BoxesAndDialogsOfferNeitherAndComeBackWhenMinimisedOrMaximised) {
    // The screen that waits below them.
    test::BandScreen owner(kit_.folder());
    owner.move(100, 100);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));

    std::vector<std::pair<std::string, std::unique_ptr<QWidget>>> windows;
    for (const char* coded : {"E11Something is wrong.", "Q22Go on?"}) {
        windows.emplace_back(coded, std::unique_ptr<QWidget>(BuildMessageBox(
                                        &owner, *ParseCodedMessage(Text(coded), {}))));
    }
    windows.emplace_back("TfrmTSIF0060", std::make_unique<TfrmTSIF0060>(Services(), &owner));
    windows.emplace_back("TfrmTSIF0070", std::make_unique<TfrmTSIF0070>(Services(), &owner));
    windows.emplace_back("TfrmTSIF0080", std::make_unique<TfrmTSIF0080>(Services(), &owner));
    windows.emplace_back("TfrmJPST0010", std::make_unique<TfrmJPST0010>(Services(), &owner));
    windows.emplace_back("BuildProgressWindow",
                         std::make_unique<BuildProgressWindow>(Services(), &owner));
    for (auto& [name, window] : windows) {
        SCOPED_TRACE(name);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        test::ProcessEventsFor(200);
        const WId id = window->winId();
        const QRect before = kXcb->OnServer(window.get());

        // What the manager offers on the title bar and to task bars: the
        // boxes offered MINIMIZE and did nothing when it was taken.
        const QString allowed = Xprop(id, "_NET_WM_ALLOWED_ACTIONS");
        EXPECT_TRUE(allowed.contains(QStringLiteral("_NET_WM_ACTION_MOVE")))
            << allowed.toStdString();
        for (const char* action : {"_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ",
                                   "_NET_WM_ACTION_MAXIMIZE_VERT"}) {
            EXPECT_FALSE(allowed.contains(QLatin1String(action))) << allowed.toStdString();
        }
        // Still a window the examinee types into.
        EXPECT_TRUE(test::WaitFor([&] { return QApplication::activeWindow() == window.get(); }))
            << "not given the focus";

        ASSERT_TRUE(kXcb->Run(QStringLiteral("xdotool"),
                              {QStringLiteral("windowminimize"), QString::number(id)}));
        test::ProcessEventsFor(300);
        EXPECT_TRUE(test::WaitFor([&] { return Viewable(id) && !window->isMinimized(); }))
            << "still minimised";
        EXPECT_TRUE(Viewable(owner.winId())) << "the window below came back too";

        RequestMaximise(id);
        test::ProcessEventsFor(500);
        EXPECT_TRUE(test::WaitFor([&] {
            return !window->isMaximized() && kXcb->OnServer(window.get()).size() == before.size();
        })) << "maximised";

        if (qobject_cast<QMessageBox*>(window.get()) != nullptr) {
            // What the other window managers read: functions without
            // minimise (8) or maximise (16).
            const QStringList hints =
                Xprop(id, "_MOTIF_WM_HINTS").section(QLatin1Char('='), 1).split(QLatin1Char(','));
            ASSERT_GE(hints.size(), 2) << Xprop(id, "_MOTIF_WM_HINTS").toStdString();
            bool ok = false;
            const int functions = hints[1].trimmed().toInt(&ok, 0);
            EXPECT_TRUE(ok);
            EXPECT_EQ(functions & (8 | 16), 0) << functions;
            // Decorations named (weston drew every button on a box whose
            // hints named none), with a title and without the minimise (32)
            // and maximise (64) buttons.
            ASSERT_GE(hints.size(), 3);
            const int flags = hints[0].trimmed().toInt(&ok, 0);
            const int decorations = hints[2].trimmed().toInt(&ok, 0);
            EXPECT_NE(flags & 2, 0) << flags;
            EXPECT_NE(decorations & 8, 0) << decorations;
            EXPECT_EQ(decorations & (1 | 32 | 64), 0) << decorations;
        }
        window->hide();
    }
}

}  // namespace
}  // namespace teishutsu
