// The confirmation screen and its dialogs under test: a kit built in a
// temporary folder (configuration, answer files with chosen times), fake
// display, fonts, clock, open-file probe, windows and processes, and a
// scripted message box.
#pragma once

#include <utime.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QTest>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "answers/answer_services.h"
#include "common/scripted_presenter.h"
#include "controls/tpl_button.h"
#include "screens/qt_text.h"
#include "screens/tsif0050.h"
#include "screens/tsif0050_part_list.h"
#include "tests/screens/screen_test_harness.h"

namespace teishutsu::tsif0050_test {

// What one part's setup.ini says (UTF-8 values).
struct PartSpec {
    std::string kind;  // 試験区分
    std::string title;
    std::string examType = "1";
    std::string noProblemDisplay = "0";
    std::string started = "1";
    bool accepted = false;  // a.csv of a knowledge part
};

inline PartSpec Knowledge(bool accepted = true) {
    return {"1", "知識試験", "1", "0", "1", accepted};
}
inline PartSpec Practical(std::string examType = "1", std::string noProblemDisplay = "0",
                          std::string started = "1") {
    return {"2", "実技試験", std::move(examType), std::move(noProblemDisplay), std::move(started)};
}

// The exam started at 10:00 on 15 September 2024; files saved "now" are
// listed, files dated before it are not.
inline constexpr const char* kExamStart = "2024/09/15 10:00:00";

class ConfirmationTest : public ::testing::Test {
  public:
    void SetUp() override {
        test::TestApplication();
        ASSERT_TRUE(kit_.isValid());
        WriteText("system/shiken.ini", std::string("[試験情報]\n試験時間=") + kExamStart + "\n");
        clock_.Set(LocalTime{2024, 9, 15, 11, 30, 0, 0});
    }

    void TearDown() override { screen_.reset(); }

    // Writes a kit file from UTF-8 text, as CP932 with CR LF.
    void WriteText(const QString& relative, const std::string& utf8) const {
        std::string crlf;
        for (char c : utf8) {
            if (c == '\n') crlf += '\r';
            crlf += c;
        }
        const Text bytes = Sjis(crlf);
        kit_.WriteBytes(relative, QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    }

    // system.ini with 部数 = parts.size() (unless `partCount` says otherwise)
    // and the parts' setup.ini files.
    void WriteExam(const std::vector<PartSpec>& parts, const std::string& extraBasicInfo = {},
                   int partCount = -1) {
        const int count = partCount >= 0 ? partCount : static_cast<int>(parts.size());
        WriteText("system/system.ini", "[基本情報]\n部数=" + std::to_string(count) +
                                           "\n表示タイプ=2\n" + extraBasicInfo);
        for (std::size_t i = 0; i < parts.size(); ++i) {
            const PartSpec& part = parts[i];
            const QString folder = QStringLiteral("system/%1/").arg(i + 1);
            WriteText(folder + "setup.ini",
                      "[基本情報]\n試験区分=" + part.kind + "\n受験タイプ=" + part.examType +
                          "\n問題表示無し=" + part.noProblemDisplay + "\n部種名称=" + part.title +
                          "\n試験開始=" + part.started + "\n");
            if (part.accepted) kit_.WriteBytes(folder + "a.csv", "1,2,3\r\n");
        }
    }

    // An answer file below 実技用, saved now or at `unixTime`.
    Text SaveAnswer(const QString& relative, std::time_t unixTime = 0) const {
        const QString path = QStringLiteral("実技用/") + relative;
        const Text kitPath = kit_.WriteBytes(path, "answer");
        if (unixTime != 0) {
            const utimbuf times{unixTime, unixTime};
            ::utime(kit_.nativePath(path).toUtf8().constData(), &times);
        }
        return kitPath;
    }
    void RemoveAnswer(const QString& relative) const {
        QFile::remove(kit_.nativePath(QStringLiteral("実技用/") + relative));
    }

    ConfirmationServices Services() {
        const RunningApps& running = runningApps_ != nullptr ? *runningApps_ : answers_.runningApps;
        const OpenFileProbe& openFiles = openFiles_ != nullptr ? *openFiles_ : answers_.openFiles;
        return {ScreenServices{kit_.folder(), &messages_, &metrics_, &fonts_, &clock_},
                AnswerServices{openFiles, answers_.windows, running}};
    }

    // Creates the screen with the registration screen's size and shows it
    // without a modal run; the show step and WM_AFTER_SHOW have run.
    TfrmTSIF0050& Open(int callerWidth = 720, int callerHeight = 648) {
        screen_ = std::make_unique<TfrmTSIF0050>(Services());
        screen_->CallerWidth = callerWidth;
        screen_->CallerHeight = callerHeight;
        screen_->show();
        QApplication::processEvents();
        return *screen_;
    }

    // Runs the screen modally; `during` runs once the run has started.
    int RunModal(const std::function<void(TfrmTSIF0050&)>& during, int callerWidth = 720,
                 int callerHeight = 648) {
        screen_ = std::make_unique<TfrmTSIF0050>(Services());
        screen_->CallerWidth = callerWidth;
        screen_->CallerHeight = callerHeight;
        TfrmTSIF0050* screen = screen_.get();
        QTimer::singleShot(0, screen, [screen, during] { during(*screen); });
        // However the test goes, the run ends.
        QTimer::singleShot(8000, screen, [screen] { screen->done(-1); });
        return screen_->exec();
    }

    template <typename T = QWidget>
    T* Find(const char* name) const {
        T* control = screen_->findChild<T*>(QString::fromUtf8(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    QLabel* Label(const char* name) const { return Find<QLabel>(name); }
    TplButton* Button(const char* name) const { return Find<TplButton>(name); }
    QCheckBox* Box(const char* name) const { return Find<QCheckBox>(name); }
    QWidget* Part(int number) const {
        return Find<QWidget>(QStringLiteral("Bu%1Pnl").arg(number).toUtf8().constData());
    }
    PartListBox* List(int number) const {
        return Find<PartListBox>(QStringLiteral("Bu%1List").arg(number).toUtf8().constData());
    }
    QStringList Lines(int number) const {
        QStringList lines;
        PartListBox* list = List(number);
        for (int row = 0; row < list->count(); ++row) lines.append(list->item(row)->text());
        return lines;
    }

    std::string LogUtf8() const {
        QFile file(kit_.nativePath(QStringLiteral("system/log.txt")));
        if (!file.open(QIODevice::ReadOnly)) return {};
        const QByteArray bytes = file.readAll();
        return QStringFromText(
                   std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())))
            .toStdString();
    }

    test::TempKit kit_;
    ScriptedPresenter messages_{{}, ScriptedPresenter::kDefaultButton};
    FakeScreenMetrics metrics_;
    FakeInstalledFonts fonts_;
    FixedClock clock_{LocalTime{}};
    FakeAnswerServices answers_;
    // The fakes' unless a test sets real ones.
    const RunningApps* runningApps_ = nullptr;
    const OpenFileProbe* openFiles_ = nullptr;
    std::unique_ptr<TfrmTSIF0050> screen_;
};

}  // namespace teishutsu::tsif0050_test
