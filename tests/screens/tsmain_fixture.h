// The registration screen under test: a kit folder in a temporary
// directory, fake display and fonts, a fixed clock, a scripted message box
// and a flow whose steps record what they are given.
#pragma once

#include <unistd.h>

#include <QComboBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/error.h"
#include "common/ini_file.h"
#include "common/kit_path.h"
#include "common/scripted_presenter.h"
#include "controls/tpl_button.h"
#include "platform/file_system.h"
#include "screens/app_fonts.h"
#include "screens/qt_text.h"
#include "screens/screen_test_harness.h"
#include "screens/tsmain_screen.h"

namespace teishutsu::tsmain_test {

namespace fs = std::filesystem;

// What the fake flow was given, and what it answers.
struct FlowRecord {
    std::vector<ConfirmationRequest> confirmations;
    std::vector<bool> screenVisibleDuringConfirmation;
    std::vector<std::pair<Text, Text>> builds;
    std::vector<Text> completions;
    int outcome = kConfirmationBack;
    Text builtName = "built.jkp";
    // Answers for the first runs, in order; `outcome` and `builtName` after.
    std::vector<int> outcomes;
    std::vector<Text> builtNames;
    std::function<void()> duringConfirmation;
};

// The design's system.ini of the demo exam, in UTF-8 (written as CP932, CR LF).
inline const char* const kSystemIni =
    "[基本情報]\n"
    "冊子名称=日本語文書処理検定試験\n"
    "委員会名=テスト検定委員会\n"
    "パターン=A\n"
    "パターン名=\n"
    "バージョン名=2010\n"
    "試験画像拡張子=\n"
    "級名=2級\n"
    "級個人情報画像拡張子=\n"
    "表示タイプ=1\n"
    "[年度]\n"
    "1926=昭和\n"
    "1989=平成\n"
    "2019=令和\n"
    "[生年月日]\n"
    "開始=1940\n"
    "終了=2010\n";

class TsMainTest : public ::testing::Test {
  public:
    void SetUp() override {
        test::TestApplication();
        std::string pattern = (fs::temp_directory_path() / "teishutsu-tsmain-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        fs::create_directories(root_ / "system" / "Image");
        fs::create_directories(root_ / "system" / "1");
        folder_.path = *KitPathFromNative(root_.string());
        AddTrailingBackslash(folder_.path);
        WriteKitFile("system/system.ini", kSystemIni);
    }

    void TearDown() override {
        screen_.reset();
        fs::remove_all(root_);
    }

    // Writes a kit file from UTF-8 text, as CP932 with CR LF.
    void WriteKitFile(const fs::path& relative, const std::string& utf8) const {
        std::string crlf;
        for (char c : utf8) {
            if (c == '\n') crlf += '\r';
            crlf += c;
        }
        fs::create_directories((root_ / relative).parent_path());
        std::ofstream(root_ / relative, std::ios::binary) << Sjis(crlf);
    }

    ScreenServices Services() {
        return ScreenServices{folder_, &presenter_, &metrics_, &fonts_, &clock_};
    }

    RegistrationFlow Flow() {
        RegistrationFlow flow;
        flow.runConfirmation = [this](QWidget* owner, const ConfirmationRequest& request) {
            flow_.confirmations.push_back(request);
            flow_.screenVisibleDuringConfirmation.push_back(owner->isVisible());
            if (flow_.duringConfirmation) flow_.duringConfirmation();
            const std::size_t run = flow_.confirmations.size() - 1;
            return run < flow_.outcomes.size() ? flow_.outcomes[run] : flow_.outcome;
        };
        flow.buildSubmission = [this](QWidget*, const Text& venue, const Text& number) {
            flow_.builds.emplace_back(venue, number);
            const std::size_t run = flow_.builds.size() - 1;
            return run < flow_.builtNames.size() ? flow_.builtNames[run] : flow_.builtName;
        };
        flow.runCompletion = [this](QWidget*, const Text& name) {
            flow_.completions.push_back(name);
        };
        return flow;
    }

    // Creates the screen and shows it, as main() does; the show step and
    // WM_AFTER_SHOW have run when this returns.
    TfrmTSMain& Open() {
        screen_ = std::make_unique<TfrmTSMain>(Services(), Flow());
        screen_->SetRetryWait([](std::chrono::milliseconds) {});
        QObject::connect(screen_.get(), &TfrmTSMain::Closed, [this] { ++closedCount_; });
        screen_->show();
        QApplication::processEvents();
        return *screen_;
    }

    template <typename T>
    T* Find(const char* name) const {
        T* control = screen_->findChild<T*>(QString::fromUtf8(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    QLineEdit* Edit(const char* name) const { return Find<QLineEdit>(name); }
    QComboBox* Combo(const char* name) const { return Find<QComboBox>(name); }
    QRadioButton* Radio(const char* name) const { return Find<QRadioButton>(name); }
    TplButton* Button(const char* name) const { return Find<TplButton>(name); }

    // Replaces a field's text the way an input method commits it, so that
    // Japanese text arrives as typed text (QTest's key clicks take Latin-1).
    static void Type(QLineEdit* edit, const QString& text) {
        edit->setFocus();
        edit->selectAll();
        if (text.isEmpty()) {
            QTest::keyClick(edit, Qt::Key_Delete);
            return;
        }
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QApplication::sendEvent(edit, &commit);
    }

    // The user choosing an item by its text; -1 when it is not there.
    static int Choose(QComboBox* list, const QString& text) {
        const int index = list->findText(text);
        list->setCurrentIndex(index);
        if (index >= 0) emit list->activated(index);
        return index;
    }

    // A complete valid entry.
    void FillValidEntry() {
        Type(Edit("KaiCdEdt"), QStringLiteral("12345"));
        Type(Edit("JuBanEdt"), QStringLiteral("0012"));
        Type(Edit("SeiEdt"), Ui("山田"));
        Type(Edit("MeiEdt"), Ui("太郎"));
        Choose(Combo("YearCmb"), Ui("1990 (平成02)年"));
        Choose(Combo("MonthCmb"), Ui("02月"));
        Choose(Combo("DayCmb"), Ui("28日"));
        Radio("ManRdo")->setChecked(true);
    }

    void ClickNext() { QTest::mouseClick(Button("NextBtn"), Qt::LeftButton); }

    Text Saved(const char* key) const {
        return ReadIniValue(folder_, "system\\shiken.ini", Sjis("受験者情報"), Sjis(key),
                            "<missing>");
    }

    std::string LogUtf8() const {
        std::ifstream in(root_ / "system" / "log.txt", std::ios::binary);
        return Utf8ForDisplayOf(std::string(std::istreambuf_iterator<char>(in), {}));
    }
    static std::string Utf8ForDisplayOf(const std::string& cp932) {
        return QStringFromText(cp932).toStdString();
    }
    int LogCount(const std::string& utf8Line) const {
        const std::string log = LogUtf8();
        int count = 0;
        for (std::size_t at = log.find(utf8Line); at != std::string::npos;
             at = log.find(utf8Line, at + 1)) {
            ++count;
        }
        return count;
    }

    // The messages shown so far, without their code, as UTF-8.
    std::vector<std::string> Shown() const {
        std::vector<std::string> texts;
        for (const MessageBoxRequest& request : presenter_.shown) {
            texts.push_back(Utf8ForDisplayOf(request.message));
        }
        return texts;
    }

    fs::path root_;
    ProgramFolder folder_;
    ScriptedPresenter presenter_;
    FakeScreenMetrics metrics_;
    FakeInstalledFonts fonts_;
    FixedClock clock_{LocalTime{2024, 5, 6, 7, 8, 9, 10}};
    FlowRecord flow_;
    std::unique_ptr<TfrmTSMain> screen_;
    int closedCount_ = 0;
};

}  // namespace teishutsu::tsmain_test
