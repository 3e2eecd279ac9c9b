// The completion backdrop, offscreen: the whole display painted with bg.jpg,
// the result screen opened over it with the file name, the backdrop closing
// after it, and the close requests to the practical folder's windows.
#include "screens/jpst0020.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>

#include "controls/tpl_button.h"
#include "platform/qt/installed_fonts.h"
#include "platform/qt/screen_metrics.h"
#include "platform/window_finder.h"
#include "screens/jpst0010.h"
#include "screens/qt_text.h"
#include "screens/screen_test_harness.h"

namespace teishutsu {
namespace {

using test::Child;

// The two lists run in parallel: entry i of both is the same folder. Their order is also the order
// in which close requests are expected, so an entry must not be moved in one list alone.
const std::vector<std::string> kBareTitles = {"実技用", "site", "material", "css", "images", "js"};
const std::vector<std::string> kRelativePaths = {
    "実技用",          "実技用/site",        "実技用/material",
    "実技用/site/css", "実技用/site/images", "実技用/site/js"};

TEST(PracticalFolderWindowTitles, BareNameThenFullPathForEachFolder) {
    // 表 (0x95 0x5C) in the program folder: its trail byte is no separator.
    const ProgramFolder folder{Sjis("\\home\\受験者\\表示キット\\")};
    // Titles alternate, the bare name at 2i and the full path at 2i + 1: "site" is entry 2 and its
    // path entry 3. The paths end without a separator.
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < kBareTitles.size(); ++i) {
        expected.push_back(kBareTitles[i]);
        expected.push_back("/home/受験者/表示キット/" + kRelativePaths[i]);
    }
    EXPECT_EQ(PracticalFolderWindowTitles(folder), expected);
}

// Runs the backdrop over a temporary kit with a fake window list that records close requests, so
// tests compare window handles and their order. The fakes belong to the fixture and outlive the
// backdrops, which are created and gone within a test.
class BackdropTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { test::TestApplication(); }

    void SetUp() override {
        ASSERT_TRUE(kit_.isValid());
        metrics_.SetPrimaryDisplaySize(QSize(1280, 800));
        native_ = QString::fromStdString(NativePath(kit_.folder().path).value_or(""));
    }

    ScreenServices Services() {
        return ScreenServices{kit_.folder(), nullptr, &metrics_, &fonts_, nullptr};
    }

    // What the result screen looked like while it was open over the backdrop.
    struct Seen {
        bool resultShown = false;
        bool backdropVisible = false;
        QRect backdropGeometry;
        QString fileName;
        // Counted before `act` ends the result screen; the requests belong after that, so tests
        // expect 0.
        std::size_t closeRequestsWhileOpen = 0;
        bool closeIgnoredWhileOpen = false;
    };

    // Runs the backdrop modally; once the result screen is up, `act` runs on
    // it (after `before`, which may poke the backdrop). Everything still open
    // after five seconds is closed, so a screen that does not end fails.
    Seen RunBackdrop(const Text& fileName, const std::function<void(TfrmJPST0010&)>& act = ClickEnd,
                     const std::function<void(TfrmJPST0020&)>& before = {}) {
        Seen seen;
        TfrmJPST0020 backdrop(Services(), windows_);
        backdrop.SubmissionFileName = fileName;
        QTimer poll;
        poll.setInterval(10);
        // exec() blocks, so the result screen is watched from a timer inside its event loop. The
        // timer stops itself at the first sight of a visible result screen, which makes the steps
        // below run once.
        QObject::connect(&poll, &QTimer::timeout, &backdrop, [&] {
            TfrmJPST0010* result = backdrop.resultScreen();
            if (result == nullptr || !result->isVisible()) return;
            poll.stop();
            seen.resultShown = true;
            seen.backdropVisible = backdrop.isVisible();
            seen.backdropGeometry = backdrop.geometry();
            if (auto* label = Child<QLabel>(result, "FileNameLbl")) seen.fileName = label->text();
            if (before) {
                before(backdrop);
                seen.closeIgnoredWhileOpen =
                    backdrop.isVisible() && backdrop.resultScreen() == result;
            }
            seen.closeRequestsWhileOpen = windows_.closeRequests().size();
            act(*result);
        });
        poll.start();
        // The result screen is ended first, as it lies over the backdrop. In a normal run the
        // backdrop is destroyed before the five seconds are up, and the timer, which has it as
        // context, goes with it.
        QTimer::singleShot(5000, &backdrop, [&] {
            if (TfrmJPST0010* result = backdrop.resultScreen()) result->done(-1);
            backdrop.done(-1);
        });
        backdrop.exec();
        EXPECT_EQ(backdrop.resultScreen(), nullptr);
        EXPECT_FALSE(backdrop.isVisible());
        return seen;
    }

    static void ClickEnd(TfrmJPST0010& result) {
        QTest::mouseClick(Child<TplButton>(&result, "EndBtn"), Qt::LeftButton);
    }

    std::string FullPath(const std::string& relative) const {
        return native_.toStdString() + relative;
    }

    test::TempKit kit_;
    FakeScreenMetrics metrics_;
    FakeInstalledFonts fonts_;
    FakeWindowFinder windows_;
    QString native_;  // the program folder's native form, with "/" at the end
};

TEST_F(BackdropTest, CoversTheDisplayAndOpensTheResultScreenWithTheName) {
    QImage green(48, 48, QImage::Format_RGB32);
    green.fill(QColor(0, 200, 0));
    kit_.WriteJpeg(QStringLiteral("system/Image/bg.jpg"), green);

    TfrmJPST0020 probe(Services(), windows_);
    EXPECT_EQ(probe.geometry(), QRect(0, 0, 1280, 800));
    EXPECT_TRUE(probe.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_FALSE(probe.keptOnTop());

    QImage painted;
    // A custom `act` replaces ClickEnd and must end the screen itself. The picture is copied out
    // here because the backdrop no longer exists once RunBackdrop() has returned.
    const Seen seen = RunBackdrop("12345_HK.jkp", [&](TfrmJPST0010& result) {
        auto* backdrop = qobject_cast<TfrmJPST0020*>(result.parentWidget());
        if (backdrop != nullptr) {
            painted = Child<QLabel>(backdrop, "Image")->pixmap().toImage();
        }
        ClickEnd(result);
    });
    EXPECT_TRUE(seen.resultShown);
    EXPECT_TRUE(seen.backdropVisible);
    EXPECT_EQ(seen.backdropGeometry, QRect(0, 0, 1280, 800));
    EXPECT_EQ(seen.fileName, QStringLiteral("12345_HK.jkp"));
    ASSERT_EQ(painted.size(), QSize(1280, 800));
    EXPECT_GT(qGreen(painted.pixel(640, 400)), 150);
    EXPECT_LT(qRed(painted.pixel(640, 400)), 60);
}

TEST_F(BackdropTest, ClosingAsksTheFirstWindowOfEachTitleInOrder) {
    // Added in an order unlike the table's, with letter case changed, so that
    // the order and the comparison are the backdrop's, not the list's.
    std::vector<WindowHandle> expected(12);
    // Walks the folders backwards, path before bare name, so these windows are added in the exact
    // reverse of the titles. For i = 1 the path's handle goes to slot 3 and that of "SITE" to slot
    // 2.
    for (std::size_t i = kBareTitles.size(); i-- > 0;) {
        std::string upper = kBareTitles[i];
        // The cast matters: toupper is undefined for negative values other than EOF, and the UTF-8
        // bytes of 実技用 are negative where char is signed.
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        expected[2 * i + 1] = windows_.Add("file-manager", FullPath(kRelativePaths[i]));
        expected[2 * i] = windows_.Add("file-manager", upper);
    }
    windows_.Add("file-manager", "css");  // a second window of a title stays
    // None of these may be asked: a longer name, a folder outside the table, another suffix and a
    // path with a trailing separator are all no match.
    windows_.Add("file-manager", "css2");
    windows_.Add("file-manager", FullPath("実技用/site/css2"));
    windows_.Add("file-manager", "実技用 - Files");
    windows_.Add("other", FullPath("実技用/"));

    const Seen seen = RunBackdrop("a.jkp");
    EXPECT_EQ(seen.closeRequestsWhileOpen, 0u);
    EXPECT_EQ(windows_.closeRequests(), expected);
}

TEST_F(BackdropTest, FileManagersThatNameThemselvesInTheTitleAreAskedToo) {
    // The expected order reverses the order of adding: the plain title comes before the same
    // folder's title with a program name, and folders follow the table. Dolphin's name is joined
    // by an em dash, Thunar's by a hyphen.
    const WindowHandle cssInDolphin =
        windows_.Add("dolphin", FullPath("実技用/site/css") + " \u2014 Dolphin");
    const WindowHandle siteInThunar = windows_.Add("Thunar", "site - Thunar");
    const WindowHandle practicalInThunar = windows_.Add("Thunar", "実技用 - Thunar");
    const WindowHandle practical = windows_.Add("Pcmanfm", "実技用");
    // site2 is no folder of the table and Mousepad is a text editor, so a matching beginning of
    // the title is not enough.
    windows_.Add("Thunar", "site2 - Thunar");
    windows_.Add("Mousepad", "site - Mousepad");
    windows_.Add("Thunar", FullPath("実技用/site2") + " - Thunar");

    RunBackdrop("a.jkp");
    EXPECT_EQ(windows_.closeRequests(), (std::vector<WindowHandle>{practical, practicalInThunar,
                                                                   siteInThunar, cssInDolphin}));
}

TEST_F(BackdropTest, MissingWindowsAreSkipped) {
    // Added against the table's order, where the path of site comes before css. Titles without a
    // window are passed over and do not stop the rest.
    const WindowHandle css = windows_.Add("file-manager", "css");
    const WindowHandle site = windows_.Add("file-manager", FullPath("実技用/site"));
    RunBackdrop("a.jkp");
    EXPECT_EQ(windows_.closeRequests(), (std::vector<WindowHandle>{site, css}));
}

TEST_F(BackdropTest, TheBackdropDoesNotCloseFromUnderTheResultScreen) {
    windows_.Add("file-manager", "実技用");
    const Seen seen =
        RunBackdrop("a.jkp", ClickEnd, [](TfrmJPST0020& backdrop) { backdrop.close(); });
    EXPECT_TRUE(seen.closeIgnoredWhileOpen);
    EXPECT_EQ(seen.closeRequestsWhileOpen, 0u);
    // One request in all: the refused close neither sent any early nor made the later one double.
    EXPECT_EQ(windows_.closeRequests().size(), 1u);
}

TEST_F(BackdropTest, WithoutAFileTheScreensWorkAsUsual) {
    windows_.Add("file-manager", "実技用");
    const Seen seen = RunBackdrop("", [](TfrmJPST0010& result) { result.close(); });
    EXPECT_TRUE(seen.resultShown);
    EXPECT_EQ(seen.fileName, QString());
    EXPECT_EQ(windows_.closeRequests().size(), 1u);
}

TEST_F(BackdropTest, RunCompletionScreensReturnsOnceTheResultScreenIsClosed) {
    QWidget owner;
    QPointer<TfrmJPST0020> seenBackdrop;
    bool sawBackdrop = false;
    QString seenName;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, &owner, [&] {
        // RunCompletionScreens() makes its own backdrop, so the screens are reached through the
        // active modal widget and its parent.
        auto* result = qobject_cast<TfrmJPST0010*>(QApplication::activeModalWidget());
        if (result == nullptr || !result->isVisible()) return;
        poll.stop();
        // QPointer turns null when the widget is deleted. sawBackdrop records that it was set at
        // all, since a null at the end would otherwise prove nothing.
        seenBackdrop = qobject_cast<TfrmJPST0020*>(result->parentWidget());
        sawBackdrop = !seenBackdrop.isNull();
        seenName = Child<QLabel>(result, "FileNameLbl")->text();
        ClickEnd(*result);
    });
    poll.start();
    QTimer::singleShot(5000, &owner, [] {
        // Ends the modal dialogs from the top down, as the next one becomes active once the one
        // above it is done.
        while (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            modal->done(-1);
        }
    });
    RunCompletionScreens(&owner, Sjis("名前［K］(1).jkp"), Services(), windows_);
    EXPECT_EQ(seenName, Ui("名前［K］(1).jkp"));
    EXPECT_TRUE(sawBackdrop);
    EXPECT_TRUE(seenBackdrop.isNull()) << "the backdrop is released when the run returns";
}

}  // namespace
}  // namespace teishutsu
