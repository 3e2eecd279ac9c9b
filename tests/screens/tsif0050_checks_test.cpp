// The submit button of the confirmation screen, each check against the real
// survey of a kit built in the test: open answer files, the office
// application, the confirmation boxes, and the warning for each flagged part.
#include <unistd.h>

#include <QProcess>
#include <QTemporaryDir>

#include "common/messages.h"
#include "platform/cp932.h"
#include "platform/running_apps.h"
#include "screens/qt_message_presenter.h"
#include "screens/tsif0060.h"
#include "tests/screens/tsif0050_fixture.h"

namespace teishutsu::tsif0050_test {
namespace {

const char* const kOfficeSettings =
    "[Office]\n"
    "Excel.Application=fake-excel\n"
    "Word.Application=fake-word\n"
    "PowerPoint.Application=fake-powerpnt\n"
    "Access.Application=fake-access\n";

// Answers the warnings as they come, in order. The confirmation screen opens
// the next warning the moment the previous one closes, with no event loop
// turn between them, so each dialog is told apart by a mark set on it rather
// than by what was modal a moment before.
class WarningAnswers : public QObject {
  public:
    explicit WarningAnswers(std::vector<int> results) : results_(std::move(results)) {
        connect(&timer_, &QTimer::timeout, this, [this] { Poll(); });
        timer_.start(5);
    }

    const std::vector<Text>& parts() const { return parts_; }

  private:
    void Poll() {
        auto* warning = dynamic_cast<TfrmTSIF0060*>(QApplication::activeModalWidget());
        if (warning == nullptr || !warning->isVisible() || warning->property("answered").toBool()) {
            return;
        }
        warning->setProperty("answered", true);
        parts_.push_back(warning->PartNumber);
        // More warnings than answers: close it so the test ends.
        const int result = parts_.size() <= results_.size() ? results_[parts_.size() - 1] : -1;
        warning->done(result);
    }

    std::vector<int> results_;
    std::vector<Text> parts_;
    QTimer timer_;
};

class CheckTest : public ConfirmationTest {
  public:
    void SetUp() override {
        ConfirmationTest::SetUp();
        WriteText("teishutsu.ini", kOfficeSettings);
    }
};

TEST_F(CheckTest, NothingFlaggedAndNothingFailingClosesAtOnce) {
    struct Case {
        const char* name;
        std::vector<PartSpec> parts;
        int partCount;
    };
    const Case cases[] = {
        {"knowledge accepted, file saved", {Knowledge(), Practical()}, -1},
        {"no part count", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteExam(c.parts, {}, c.partCount);
        SaveAnswer(QStringLiteral("a.xlsx"));
        messages_.Clear();
        std::size_t dialogs = 0;
        const int result = RunModal([&dialogs](TfrmTSIF0050& screen) {
            test::ModalScript watch({test::CloseWith(2)}, 300);
            screen.findChild<TplButton*>(QStringLiteral("NextBtn"))->Click();
            dialogs = watch.stepsRun();
        });
        EXPECT_EQ(result, 6);
        EXPECT_EQ(dialogs, 0U);
        EXPECT_TRUE(messages_.shown.empty());
    }
    EXPECT_NE(LogUtf8().find("TSIF0050：提出用ファイル作成"), std::string::npos);
}

// The desktop was bare for half a second between this screen and the
// progress window: what follows the hand-over is brought up while the
// screen is still on view, once, and only for the build.
TEST_F(CheckTest, WhatFollowsTheHandOverComesUpWhileTheScreenIsOnView) {
    WriteExam({Knowledge(), Practical()});
    SaveAnswer(QStringLiteral("a.xlsx"));
    std::vector<bool> visibleAtHandOver;
    const int result = RunModal([&](TfrmTSIF0050& screen) {
        screen.BeforeHandOver = [&] { visibleAtHandOver.push_back(screen.isVisible()); };
        screen.findChild<TplButton*>(QStringLiteral("NextBtn"))->Click();
    });
    EXPECT_EQ(result, 6);
    EXPECT_EQ(visibleAtHandOver, std::vector<bool>{true});

    visibleAtHandOver.clear();
    EXPECT_EQ(RunModal([&](TfrmTSIF0050& screen) {
                  screen.BeforeHandOver = [&] { visibleAtHandOver.push_back(true); };
                  screen.done(kConfirmationBack);
              }),
              kConfirmationBack);
    EXPECT_TRUE(visibleAtHandOver.empty());
}

TEST_F(CheckTest, FlaggedPartsAreConfirmedInOrderAndNoStops) {
    // Part 1's knowledge test was not accepted, part 2 was not taken.
    WriteExam({Knowledge(false), Practical("1", "0", "0")});
    std::vector<Text> firstRound;
    std::vector<Text> secondRound;
    bool stayedOpen = false;
    const int result = RunModal([&](TfrmTSIF0050& screen) {
        {
            const WarningAnswers no({2, 1});
            Button("NextBtn")->Click();
            firstRound = no.parts();
            stayedOpen = screen.isVisible() && screen.modalResult() == 0;
        }
        const WarningAnswers yes({1, 1});
        Button("NextBtn")->Click();
        secondRound = yes.parts();
    });
    EXPECT_EQ(firstRound, std::vector<Text>({"1"}));
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(secondRound, std::vector<Text>({"1", "2"}));
    EXPECT_EQ(result, 6);
}

TEST_F(CheckTest, AnOpenAnswerFileStopsFirstAndTheListsAreRedrawn) {
    WriteExam({Practical()}, "APP=Excel.Application\nAPP検索名=XLMAIN\n");
    const Text path = SaveAnswer(QStringLiteral("売上.xlsx"));
    // The office application runs too: its message must not come first.
    answers_.runningApps.Start("fake-excel");
    answers_.windows.Add("XLMAIN", "売上.xlsx - Excel");
    TfrmTSIF0050& screen = Open();
    ASSERT_EQ(Lines(1).size(), 3);
    EXPECT_TRUE(Lines(1)[2].contains(QString::fromUtf8("更新日時：")));

    answers_.openFiles.Set(path, FileHold::kHeldElsewhere);
    Button("NextBtn")->Click();
    ASSERT_EQ(messages_.shown.size(), 1U);
    EXPECT_EQ(messages_.shown[0].message, messages::AnswerFileOpen().substr(3));
    EXPECT_EQ(Lines(1)[2], QString::fromUtf8("　・売上.xlsx （ファイルを保存して閉じてください）"));
    EXPECT_EQ(screen.modalResult(), 0);
    // The refresh of the check writes no refresh line.
    EXPECT_EQ(LogUtf8().find("TSIF0050：再確認"), std::string::npos);

    // A file that the exam start hides from the list still stops it.
    answers_.openFiles.Clear(path);
    const Text old = SaveAnswer(QStringLiteral("前の.xlsx"), 1600000000);
    answers_.openFiles.Set(old, FileHold::kHeldElsewhere);
    messages_.Clear();
    Button("NextBtn")->Click();
    ASSERT_EQ(messages_.shown.size(), 1U);
    EXPECT_EQ(messages_.shown[0].message, messages::AnswerFileOpen().substr(3));
}

TEST_F(CheckTest, AFileHeldOpenByAnotherProcessIsFound) {
    WriteExam({Practical()});
    const Text path = SaveAnswer(QStringLiteral("解答.xlsx"));
    const SystemOpenFileProbe probe;
    openFiles_ = &probe;
    TfrmTSIF0050& screen = Open();
    ASSERT_EQ(Lines(1).size(), 3);

    // Another process holds the file open for reading, as an office program
    // holds its document.
    QProcess holder;
    holder.start(QStringLiteral("sh"),
                 {QStringLiteral("-c"), QStringLiteral("exec 3<\"$1\"; echo held; exec sleep 30"),
                  QStringLiteral("sh"), kit_.nativePath(QStringLiteral("実技用/解答.xlsx"))});
    ASSERT_TRUE(holder.waitForReadyRead(5000));
    Button("NextBtn")->Click();
    holder.kill();
    holder.waitForFinished(3000);
    ASSERT_EQ(messages_.shown.size(), 1U);
    EXPECT_EQ(messages_.shown[0].message, messages::AnswerFileOpen().substr(3));
    EXPECT_TRUE(Lines(1)[2].contains(QString::fromUtf8("ファイルを保存して閉じてください")));
    EXPECT_EQ(screen.modalResult(), 0);

    // Let go: the hand-over goes on.
    messages_.Clear();
    Button("NextBtn")->Click();
    EXPECT_TRUE(messages_.shown.empty());
    EXPECT_EQ(screen.modalResult(), 6);
}

TEST_F(CheckTest, ANameWithoutAShiftJisFormStopsTheHandOver) {
    WriteExam({Practical()});
    SaveAnswer(QStringLiteral("a.xlsx"));
    // An emoji has no CP932 form: no kit path can name the file.
    QFile emoji(kit_.nativePath(QString::fromUtf8("実技用/報告書\xF0\x9F\x98\x80.docx")));
    ASSERT_TRUE(emoji.open(QIODevice::WriteOnly));
    emoji.write("answer");
    emoji.close();
    TfrmTSIF0050& screen = Open();
    // Listed as it is on disk, never dropped.
    EXPECT_TRUE(Lines(1)
                    .join(QLatin1Char('\n'))
                    .contains(QString::fromUtf8("報告書\xF0\x9F\x98\x80.docx")));
    Button("NextBtn")->Click();
    ASSERT_EQ(messages_.shown.size(), 1U);
    EXPECT_EQ(messages_.shown[0].message, messages::AnswerNameWithoutSjis().substr(3));
    EXPECT_EQ(screen.modalResult(), 0);
}

// A file the submission file cannot hold stops the hand-over with a box
// naming it, before the package step would fail on it.
TEST_F(CheckTest, AFileTooLargeForTheSubmissionFileStopsTheHandOver) {
    WriteExam({Practical()});
    SaveAnswer(QStringLiteral("a.xlsx"));
    // Sparse: 4 GiB that take no disk space.
    QFile big(kit_.nativePath(QStringLiteral("実技用/録画.mp4")));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    ASSERT_TRUE(big.resize(qint64{1} << 32));
    big.close();
    TfrmTSIF0050& screen = Open();
    Button("NextBtn")->Click();
    ASSERT_EQ(messages_.shown.size(), 1U);
    const std::string shown = Utf8ForDisplay(messages_.shown[0].message);
    EXPECT_EQ(messages_.shown[0].message.rfind(messages::ArchiveLimitPassed().substr(3), 0), 0U)
        << shown;
    EXPECT_NE(shown.find("4 GB 以上あるため"), std::string::npos) << shown;
    EXPECT_NE(shown.find("・実技用/録画.mp4"), std::string::npos) << shown;
    EXPECT_EQ(screen.modalResult(), 0);
}

TEST_F(CheckTest, TheRunningOfficeApplicationStopsTheHandOver) {
    struct Case {
        const char* app;
        const char* windowClass;  // nullptr: no window
        const char* process;      // nullptr: not running
        const char* displayName;  // nullptr: the check passes
    };
    const Case cases[] = {
        {"Excel.Application", "XLMAIN", "fake-excel", "Excel"},
        {"Word.Application", "OpusApp", "fake-word", "Word"},
        // PowerPoint is caught without its window.
        {"PowerPoint.Application", nullptr, "fake-powerpnt", "PowerPoint"},
        {"Access.Application", nullptr, "fake-access", nullptr},
        // A window alone, with nothing running behind it, lets it pass.
        {"Excel.Application", "XLMAIN", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.app) + (c.windowClass != nullptr ? " window" : "") +
                     (c.process != nullptr ? " running" : ""));
        answers_ = {};
        WriteExam({Knowledge(), Practical()},
                  std::string("APP=") + c.app + "\nAPP検索名=" +
                      (c.windowClass != nullptr ? c.windowClass : "XLMAIN") + "\n");
        SaveAnswer(QStringLiteral("a.xlsx"));
        if (c.windowClass != nullptr) answers_.windows.Add(c.windowClass, "Document");
        if (c.process != nullptr) answers_.runningApps.Start(c.process);
        messages_.Clear();
        TfrmTSIF0050& screen = Open();
        Button("NextBtn")->Click();
        if (c.displayName == nullptr) {
            EXPECT_TRUE(messages_.shown.empty());
            EXPECT_EQ(screen.modalResult(), 6);
            continue;
        }
        ASSERT_EQ(messages_.shown.size(), 1U);
        EXPECT_EQ(messages_.shown[0].message,
                  messages::OfficeApplicationRunning(c.displayName).substr(3));
        EXPECT_EQ(MessageBoxText(messages_.shown[0]).count(QLatin1Char('\n')),
                  std::string(c.displayName) == "Word" ? 3 : 1);
        EXPECT_EQ(screen.modalResult(), 0);
    }
}

TEST_F(CheckTest, ARealProcessNamedInTheSettingsCounts) {
    // A program of a name of the test's own, started for real: a link to
    // sleep, so /proc shows the name as its command name and its argv[0].
    QTemporaryDir bin;
    ASSERT_TRUE(bin.isValid());
    const QString program = bin.filePath(QStringLiteral("tsf-fakepp"));
    ASSERT_EQ(::symlink("/bin/sleep", program.toUtf8().constData()), 0);
    WriteText("teishutsu.ini", "[Office]\nPowerPoint.Application=tsf-fakepp\n");
    WriteExam({Knowledge(), Practical()}, "APP=PowerPoint.Application\nAPP検索名=PPTFrameClass\n");
    SaveAnswer(QStringLiteral("a.pptx"));
    const ProcRunningApps processes;
    runningApps_ = &processes;

    TfrmTSIF0050& screen = Open();
    Button("NextBtn")->Click();
    EXPECT_TRUE(messages_.shown.empty());
    EXPECT_EQ(screen.modalResult(), 6);

    QProcess sleeper;
    sleeper.start(program, {QStringLiteral("30")});
    ASSERT_TRUE(sleeper.waitForStarted(3000));
    screen.setModalResult(0);
    Button("NextBtn")->Click();
    sleeper.kill();
    sleeper.waitForFinished(3000);
    ASSERT_EQ(messages_.shown.size(), 1U);
    EXPECT_EQ(messages_.shown[0].message,
              messages::OfficeApplicationRunning("PowerPoint").substr(3));
    EXPECT_EQ(screen.modalResult(), 0);
}

TEST_F(CheckTest, AnUntickedBoxShowsTheHelpAndNothingMore) {
    // Part 1 is flagged, yet its warning never comes while a box is unticked.
    WriteExam({Knowledge(false), Practical("3")});
    SaveAnswer(QStringLiteral("a.xlsx"));
    TfrmTSIF0050& screen = Open();
    Box("Check1Chk")->setChecked(true);
    Box("Check2Chk")->setChecked(true);
    test::ModalScript script({test::CloseWith(1), test::CloseWith(2)}, 1500);
    Button("NextBtn")->Click();
    test::WaitFor([&script] { return script.timedOut() || script.finished(); }, 2000);
    ASSERT_EQ(script.seen().size(), 1U);
    EXPECT_EQ(script.seen()[0], QStringLiteral("teishutsu::TfrmTSIF0080"));
    EXPECT_TRUE(messages_.shown.empty());
    EXPECT_EQ(screen.modalResult(), 0);
}

TEST_F(CheckTest, WithoutAKnowledgePartTheTwoVisibleBoxesSuffice) {
    WriteExam({Practical("3")});
    SaveAnswer(QStringLiteral("a.xlsx"));
    TfrmTSIF0050& screen = Open();
    EXPECT_FALSE(Box("Check1Chk")->isVisible());
    Box("Check2Chk")->setChecked(true);
    Box("Check3Chk")->setChecked(true);
    Button("NextBtn")->Click();
    EXPECT_EQ(screen.modalResult(), 6);
}

}  // namespace
}  // namespace teishutsu::tsif0050_test
