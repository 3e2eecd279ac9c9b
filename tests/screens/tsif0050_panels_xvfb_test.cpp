// The confirmation screen's part panels on a real X server with openbox, in
// the two surveys where the design's arithmetic once hid what the examinee
// must confirm: every part's heading and first state line are on the
// screen, and the list that gave up the room scrolls. With
// TEISHUTSU_SCREENSHOT_DIR set, the screen of each case is saved there.
#include <QScrollBar>

#include "tests/screens/tsif0050_fixture.h"

namespace teishutsu::tsif0050_test {
namespace {

auto* const kXcb = static_cast<test::XcbEnvironment*>(
    ::testing::AddGlobalTestEnvironment(new test::XcbEnvironment(/*windowManager=*/true)));

constexpr QRgb kHeadingColour = 0xFFF5E4E3;

class PanelsOnX : public ConfirmationTest {
  public:
    void SetUp() override {
        if (!kXcb->available()) GTEST_SKIP() << kXcb->why();
        ConfirmationTest::SetUp();
    }

    void SaveAnswers(int count) const {
        for (int i = 1; i <= count; ++i) SaveAnswer(QStringLiteral("解答%1.xlsx").arg(i));
    }

    TfrmTSIF0050& OpenOnScreen() {
        TfrmTSIF0050& screen = Open();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&screen));
        EXPECT_TRUE(test::WaitFor([&] { return screen.isShaped(); }));
        test::ProcessEventsFor(300);
        return screen;
    }

    static void SaveScreen(const char* name) {
        const QString folder = qEnvironmentVariable("TEISHUTSU_SCREENSHOT_DIR");
        if (folder.isEmpty()) return;
        QDir().mkpath(folder);
        QGuiApplication::primaryScreen()->grabWindow(0).save(folder + QLatin1Char('/') +
                                                             QString::fromLatin1(name));
    }

    // Part `number` as the screen shows it: the bottom of its heading cell
    // in the heading's colour, and ink on its list's line `stateLine` (the
    // first state line: 受験済み, or a practical part's first file) inside
    // the panel, the part area and the window.
    void ExpectHeadingAndStateLineShown(int number, int stateLine) const {
        SCOPED_TRACE("part " + std::to_string(number));
        QWidget* heading =
            Find<QWidget>(QStringLiteral("BuMidashi%1Pnl").arg(number).toUtf8().constData());
        const QRect headingOnServer = kXcb->OnServer(heading);
        ASSERT_FALSE(headingOnServer.isEmpty());
        EXPECT_EQ(test::Hex(test::ScreenPixel(headingOnServer.bottomLeft() + QPoint(3, -2))),
                  test::Hex(kHeadingColour));

        PartListBox* list = List(number);
        const QRect viewport = kXcb->OnServer(list->viewport());
        const QRect line(viewport.left(), viewport.top() + stateLine * PartListBox::kLineHeight,
                         viewport.width(), PartListBox::kLineHeight);
        for (QWidget* around :
             {Part(number), Find<QWidget>("BuPnl"), static_cast<QWidget*>(screen_.get())}) {
            EXPECT_TRUE(kXcb->OnServer(around).contains(line))
                << around->objectName().toStdString();
        }
        const QImage pixels = QGuiApplication::primaryScreen()
                                  ->grabWindow(0, line.x(), line.y(), line.width(), line.height())
                                  .toImage();
        int ink = 0;
        for (int y = 0; y < pixels.height(); ++y) {
            for (int x = 0; x < pixels.width(); ++x) {
                const QColor colour = pixels.pixelColor(x, y);
                if (colour.red() + colour.green() + colour.blue() < 300) ++ink;
            }
        }
        EXPECT_GT(ink, 20) << "the first state line has no text on the screen";
    }
};

TEST_F(PanelsOnX, TwoLongPracticalPartsOnALowWorkArea) {
    metrics_ = FakeScreenMetrics(QSize(1280, 768), QRect(0, 0, 1280, 768), QSize(1280, 1024));
    WriteExam({Practical(), Practical()});
    SaveAnswers(14);
    TfrmTSIF0050& screen = OpenOnScreen();
    EXPECT_EQ(screen.height(), 768);
    ExpectHeadingAndStateLineShown(1, 2);
    ExpectHeadingAndStateLineShown(2, 2);
    EXPECT_TRUE(List(1)->verticalScrollBar()->isVisible()) << "part 1 gave up the room";
    SaveScreen("tsif0050-two-long-practical-parts.png");
}

TEST_F(PanelsOnX, CheckBoxModeWithTheKnowledgePartLast) {
    metrics_ = FakeScreenMetrics(QSize(1280, 1024), QRect(0, 0, 1280, 1024), QSize(1280, 1024));
    WriteExam({Practical("3"), Knowledge()});
    SaveAnswers(25);
    TfrmTSIF0050& screen = OpenOnScreen();
    EXPECT_EQ(screen.mode(), ConfirmationMode::kCheckBox);
    ExpectHeadingAndStateLineShown(1, 2);
    ExpectHeadingAndStateLineShown(2, 1);
    EXPECT_EQ(Lines(2).value(1).trimmed(), Ui("受験済み"));
    EXPECT_TRUE(List(1)->verticalScrollBar()->isVisible());
    SaveScreen("tsif0050-check-boxes-knowledge-last.png");
}

}  // namespace
}  // namespace teishutsu::tsif0050_test
