// The office check of the confirmation screen against the real LibreOffice
// from Debian, on a private X server with openbox: Calc with no document
// stops the hand-over of an Excel exam, Writer that of a Word exam, and once
// Calc's window is gone the Excel exam goes on. The windows are the real
// finder's, the processes the real /proc search's.
#include <QProcess>
#include <QStandardPaths>
#include <chrono>

#include "common/ini_file.h"
#include "common/messages.h"
#include "platform/cp932.h"
#include "platform/running_apps.h"
#include "platform/window_finder.h"
#include "tests/platform/libreoffice.h"
#include "tests/screens/tsif0050_fixture.h"

namespace teishutsu::tsif0050_test {
namespace {

auto* const kXcb = static_cast<test::XcbEnvironment*>(
    ::testing::AddGlobalTestEnvironment(new test::XcbEnvironment(/*windowManager=*/true)));

using testing_office::LibreOffice;

class OfficeCheckOnX : public ::testing::Test {
  public:
    void SetUp() override {
        if (!kXcb->available()) GTEST_SKIP() << kXcb->why();
        if (!testing_office::LibreOfficeInstalled()) {
            GTEST_SKIP() << "LibreOffice is not installed (Debian libreoffice-calc, "
                            "libreoffice-writer)";
        }
        ASSERT_TRUE(stage_.isValid());
        const QString kitRoot = stage_.filePath(QStringLiteral("kit"));
        ASSERT_EQ(test::StageDemoKit(kitRoot), "");
        folder_ = test::StagedKitFolder(kitRoot);
    }

    // The exam's office application, as the kit names it.
    void Exam(const char* app, const char* windowClass) const {
        const Text systemIni = Sjis("system\\system.ini");
        WriteIniValue(folder_, systemIni, Sjis("基本情報"), "APP", app);
        WriteIniValue(folder_, systemIni, Sjis("基本情報"), Sjis("APP検索名"), windowClass);
    }

    // Presses "提出用ファイル作成 >" on a fresh confirmation screen and tells
    // what came of it: the office message shown, or nothing, and the result.
    struct Press {
        std::vector<Text> messages;
        int result = 0;
    };
    Press PressSubmit() {
        ScriptedPresenter messages{{}, ScriptedPresenter::kDefaultButton};
        const ConfirmationServices services{
            ScreenServices{folder_, &messages, &metrics_, &fonts_, &clock_},
            AnswerServices{openFiles_, windows_, processes_}};
        TfrmTSIF0050 screen(services);
        screen.CallerWidth = 720;
        screen.CallerHeight = 648;
        screen.show();
        QApplication::processEvents();
        screen.findChild<TplButton*>(QStringLiteral("NextBtn"))->Click();
        Press press;
        for (const auto& shown : messages.shown) press.messages.push_back(shown.message);
        press.result = screen.modalResult();
        return press;
    }

    bool WaitForWindow(const std::string& className, bool shown) const {
        return test::WaitFor([&] { return windows_.HasShownWindowOfClass({className}) == shown; },
                             testing_office::kFirstWindowMs);
    }

    // Asks the module's windows to close, as their close button would, and
    // asks again every few seconds until they are gone: a request that
    // comes while LibreOffice is busy starting another module can be lost
    // (Calc once stayed up for a minute after one request in a full run).
    bool CloseAndWaitUntilGone(const std::string& className) const {
        const auto deadline = std::chrono::steady_clock::now() +
                              std::chrono::milliseconds(testing_office::kFirstWindowMs);
        do {
            CloseWindowsOf(className);
            if (test::WaitFor([&] { return !windows_.HasShownWindowOfClass({className}); },
                              kCloseRetryMs)) {
                return true;
            }
        } while (std::chrono::steady_clock::now() < deadline);
        return false;
    }
    static constexpr int kCloseRetryMs = 3000;

    void CloseWindowsOf(const std::string& className) const {
        QProcess search;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), kXcb->display());
        search.setProcessEnvironment(environment);
        search.start(
            QStringLiteral("xdotool"),
            {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--class"),
             QStringLiteral("^%1$").arg(QString::fromStdString(className))});
        search.waitForFinished(10000);
        for (const QByteArray& id : search.readAllStandardOutput().split('\n')) {
            if (!id.trimmed().isEmpty()) windows_.RequestClose(id.trimmed().toUInt());
        }
    }

    QTemporaryDir stage_;
    ProgramFolder folder_;
    FakeScreenMetrics metrics_;
    FakeInstalledFonts fonts_;
    FixedClock clock_{LocalTime{2024, 9, 15, 11, 30, 0, 0}};
    // LibreOffice with no document holds no answer file.
    FakeOpenFileProbe openFiles_;
    X11WindowFinder windows_{kXcb->display().toStdString()};
    ProcRunningApps processes_;
};

TEST_F(OfficeCheckOnX, RealLibreOfficeStopsTheHandOverWhileItsWindowIsUp) {
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
        GTEST_SKIP() << "needs xdotool";
    }
    LibreOffice office(kXcb->display().toStdString());
    ASSERT_TRUE(office.Open("calc"));
    ASSERT_TRUE(WaitForWindow("libreoffice-calc", true)) << "no Calc window came up";

    Exam("Excel.Application", "XLMAIN");
    const Press excel = PressSubmit();
    ASSERT_EQ(excel.messages.size(), 1U);
    EXPECT_EQ(excel.messages[0], messages::OfficeApplicationRunning("Excel").substr(3));
    EXPECT_EQ(Utf8ForDisplay(excel.messages[0]).rfind("Excel を終了してから", 0), 0U);
    EXPECT_EQ(excel.result, 0);

    ASSERT_TRUE(office.Open("writer"));
    ASSERT_TRUE(WaitForWindow("libreoffice-writer", true)) << "no Writer window came up";
    Exam("Word.Application", "OpusApp");
    const Press word = PressSubmit();
    ASSERT_EQ(word.messages.size(), 1U);
    EXPECT_EQ(word.messages[0], messages::OfficeApplicationRunning("Word").substr(3));
    EXPECT_NE(Utf8ForDisplay(word.messages[0]).find("ら Word を終了してください。"),
              std::string::npos);
    EXPECT_EQ(word.result, 0);

    // Calc quits, Writer stays: the suite runs on, but not as Excel.
    ASSERT_TRUE(CloseAndWaitUntilGone("libreoffice-calc")) << "Calc did not close";
    Exam("Excel.Application", "XLMAIN");
    const Press after = PressSubmit();
    EXPECT_TRUE(after.messages.empty());
    EXPECT_EQ(after.result, 6);

    Exam("Word.Application", "OpusApp");
    EXPECT_EQ(PressSubmit().messages.size(), 1U);
    office.End();
    ASSERT_TRUE(WaitForWindow("libreoffice-writer", false));
    EXPECT_EQ(PressSubmit().result, 6);
}

}  // namespace
}  // namespace teishutsu::tsif0050_test
