// The whole program as the examinee meets it: the real program file in a
// staged copy of the demo kit, on a private X server with a window manager,
// driven by key presses and clicks on its real windows from the entry to
// "終了する". The submission file it leaves is then opened by readers nobody
// here wrote (Info-ZIP unzip and Python's zipfile). With
// TEISHUTSU_SCREENSHOT_DIR set, every screen of the run is saved there.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>

#include "common/file_tree.h"
#include "common/kit_ini.h"
#include "common/kit_path.h"
#include "platform/cp932.h"
#include "platform/file_system.h"
#include "platform/text.h"
#include "tests/app/end_to_end_session.h"
#include "tests/platform/holding_child.h"
#include "tests/platform/libreoffice.h"

namespace teishutsu::end_to_end {
namespace {

const fs::path kProgram = fs::path(TEISHUTSU_BINARY_DIR) / "app" / "teishutsu";
const std::string kProgramTitle = "認定試験実施プログラム [提出用ファイル作成]";
const std::set<std::string> kMessageCaptions = {"エラー", "確認", "警告", "情報"};

// Designed places of the controls the examinee uses, in window pixels.
struct Place {
    int x;
    int y;
};
constexpr Place kVenueCodeField{243, 405};  // KaiCdEdt
constexpr Place kNextButton{649, 627};      // "次へ >"
// "提出用ファイル作成 >" sits in the footer, 22 pixels above the bottom edge.
constexpr int kSubmitButtonX = 628;
constexpr int kSubmitButtonFromBottom = 22;
constexpr Place kWarningYesButton{62, 189};  // "はい" of the part warning
constexpr Place kEndButton{686, 505};        // "終了する" of the result screen

// The practical folder's files in the order a walk of the folder meets them
// (NTFS's order of each folder, a subfolder's files where the subfolder is
// met), as paths relative to the program folder with "\" and as bare names.
struct PracticalFile {
    std::string stored;
    std::string name;
};
void WalkPracticalFolder(const fs::path& folder, const std::string& prefix,
                         std::vector<PracticalFile>& files) {
    std::vector<fs::directory_entry> entries(fs::directory_iterator(folder), {});
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return NtfsNameLess(a.path().filename().string(), b.path().filename().string());
    });
    for (const fs::directory_entry& entry : entries) {
        const std::string name = entry.path().filename().string();
        if (entry.is_directory()) {
            WalkPracticalFolder(entry.path(), prefix + name + "\\", files);
        } else {
            files.push_back({prefix + name, name});
        }
    }
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// The texts of the general log's lines (after the date and the time).
std::vector<std::string> LogTexts(const fs::path& log) {
    std::vector<std::string> texts;
    for (const std::string& line : Lines(Utf8ForDisplay(ReadWholeFile(log)))) {
        const std::size_t second = line.find('\t', line.find('\t') + 1);
        if (second != std::string::npos) texts.push_back(line.substr(second + 1));
    }
    return texts;
}

std::vector<fs::path> SubmissionFiles(const fs::path& kit) {
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(kit)) {
        if (entry.path().extension() == ".jkp") files.push_back(entry.path());
    }
    return files;
}

class EndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(kProgram)) << "build the teishutsu target first: " << kProgram;
        for (const char* tool : {"Xvfb", "openbox", "xdotool", "xprop", "unzip", "python3"}) {
            if (!OnPath(tool)) GTEST_SKIP() << tool << " is not installed";
        }
        std::string pattern = (fs::temp_directory_path() / "teishutsu-e2e-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        // 表 ends in the byte 0x5C in CP932: no path may take it for a separator.
        kit_ = root_ / "受験者" / "表示キット";
        fs::create_directories(kit_.parent_path());
        const ToolResult staged = RunTool({"bash", TEISHUTSU_SOURCE_DIR "/scripts/stage-kit.sh",
                                           kit_.string(), kProgram.string()},
                                          {}, 60s, true);
        ASSERT_EQ(staged.exitCode, 0) << staged.output;
        folder_.path = *KitPathFromNative(kit_.string());
        AddTrailingBackslash(folder_.path);
        runtime_ = root_ / "run";
        fs::create_directories(runtime_);
        fs::permissions(runtime_, fs::perms::owner_all);

        x_ = std::make_unique<XSession>(root_);
        if (!x_->ready()) GTEST_SKIP() << x_->why();
        logLinesBefore_ = LogTexts(kit_ / "system" / "log.txt").size();
    }

    void TearDown() override {
        program_.Kill();
        x_.reset();
        if (!root_.empty()) fs::remove_all(root_);
    }

    Text Ini(const char* relative, const char* section, const char* key) const {
        return ReadIniString(folder_, Sjis(relative), Sjis(section), Sjis(key));
    }

    void StartProgram() {
        std::vector<std::string> environment = {"DISPLAY=" + x_->display(), "QT_QPA_PLATFORM=xcb",
                                                "XDG_RUNTIME_DIR=" + runtime_.string()};
        if (!holdRelease_.empty()) {
            environment.push_back("TEISHUTSU_TEST_HOLD_BUILD=" + holdRelease_.string());
        }
        ASSERT_TRUE(
            program_.Start({(kit_ / "teishutsu").string()}, environment, root_ / "program.log"));
    }

    // From now on the program's builds wait, once the plan is made, until
    // ReleaseBuild (app/build_hold.h): a look at the progress window needs
    // the build to last, and a quick machine is done before one is taken.
    void HoldBuild() { holdRelease_ = root_ / "release-build"; }
    void ReleaseBuild() const { std::ofstream(holdRelease_) << "go\n"; }

    // Screenshots are named after the test, so that each run keeps its own.
    void Shot(const std::string& name) const {
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        x_->Screenshot("e2e-" + test + "-" + name);
    }

    std::string ProgramOutput() const { return ReadWholeFile(root_ / "program.log"); }

    // The first visible window of the program that `match` accepts, within
    // `timeout`; fails the test (with what was on view) when none comes.
    std::optional<WindowInfo> WaitForWindow(const char* what,
                                            const std::function<bool(const WindowInfo&)>& match,
                                            std::chrono::milliseconds timeout = 30s) {
        std::optional<WindowInfo> found;
        std::vector<WindowInfo> last;
        WaitUntil(
            [&] {
                last = x_->WindowsOf(program_.pid());
                for (const WindowInfo& window : last) {
                    if (match(window)) {
                        found = window;
                        return true;
                    }
                }
                return !program_.running();
            },
            timeout);
        if (!found) {
            std::string seen;
            for (const WindowInfo& window : last) {
                seen += " [" + window.title + " " + std::to_string(window.width) + "x" +
                        std::to_string(window.height) + "]";
            }
            Shot("missing-" + std::string(what));
            ADD_FAILURE() << "no " << what << " window; on view:" << seen << "\n"
                          << ProgramOutput();
            return std::nullopt;
        }
        // Painted and placed before anything is pressed on it.
        std::this_thread::sleep_for(400ms);
        x_->Describe(*found);
        return found;
    }

    static bool IsScreen(const WindowInfo& window) { return window.title == kProgramTitle; }
    static bool IsMessageBox(const WindowInfo& window) {
        return kMessageCaptions.count(window.title) != 0;
    }
    // By its designed size: the part warning has no title of its own.
    static bool IsWarning(const WindowInfo& window) {
        return window.width == 444 && window.height == 209 && !IsMessageBox(window);
    }
    static bool IsResultScreen(const WindowInfo& window) {
        return IsScreen(window) && window.width == 740 && window.height == 527;
    }

    // From the start to the confirmation screen: the entry typed field by
    // field with the keyboard, then "次へ >" clicked.
    std::optional<WindowInfo> RegisterAndConfirm() {
        StartProgram();
        const auto registration = WaitForWindow("registration", [](const WindowInfo& window) {
            return IsScreen(window) && window.width == 720 && window.height == 648;
        });
        if (!registration) return std::nullopt;
        Shot("1-registration");
        x_->Activate(*registration);
        x_->Click(*registration, kVenueCodeField.x, kVenueCodeField.y);
        x_->Type("12345");
        x_->Keys({"Tab"});
        x_->Type("101");
        x_->Keys({"Tab"});
        x_->Type("Yamada");
        x_->Keys({"Tab"});
        x_->Type("Taro");
        // The newest year, January, the 1st, and 男.
        x_->Keys({"Tab", "Down", "Tab", "Down", "Tab", "Down", "Tab", "space"});
        std::this_thread::sleep_for(300ms);
        Shot("2-registration-entered");
        x_->Click(*registration, kNextButton.x, kNextButton.y);

        const auto confirmation =
            WaitForWindow("confirmation", [id = registration->id](const WindowInfo& window) {
                return IsScreen(window) && window.id != id && !IsWarning(window) &&
                       !IsResultScreen(window) && window.width < XSession::kWidth;
            });
        if (confirmation) Shot("3-confirmation");
        return confirmation;
    }

    void PressSubmit(const WindowInfo& confirmation) {
        WindowInfo now = confirmation;
        x_->Describe(now);  // its height follows the survey
        x_->Click(now, kSubmitButtonX, now.height - kSubmitButtonFromBottom);
    }

    // After "提出用ファイル作成 >": each part warning answered "はい" until the
    // result screen is up over the backdrop; then "終了する". Any message box
    // on the way fails the test. Returns the number of warnings answered.
    int AnswerWarningsAndEnd() {
        int warnings = 0;
        for (;;) {
            auto next = WaitForWindow("warning or result", [](const WindowInfo& window) {
                return IsWarning(window) || IsResultScreen(window) || IsMessageBox(window);
            });
            if (!next) return warnings;
            if (IsMessageBox(*next)) {
                Shot("unexpected-message");
                ADD_FAILURE() << "unexpected message box \"" << next->title << "\"";
                return warnings;
            }
            if (IsResultScreen(*next)) {
                Shot("5-completion");
                const auto windows = x_->WindowsOf(program_.pid());
                EXPECT_TRUE(std::any_of(windows.begin(), windows.end(), [](const WindowInfo& w) {
                    return w.x == 0 && w.y == 0 && w.width == XSession::kWidth &&
                           w.height == XSession::kHeight;
                })) << "the backdrop covers the whole display";
                EXPECT_EQ(next->x, (XSession::kWidth - 740) / 2);
                EXPECT_EQ(next->y, (XSession::kHeight - 527) / 2);
                x_->Click(*next, kEndButton.x, kEndButton.y);
                return warnings;
            }
            Shot("4-warning-" + std::to_string(++warnings));
            x_->Click(*next, kWarningYesButton.x, kWarningYesButton.y);
            WaitUntil([&] { return !x_->Describe(*next); }, 10s);
        }
    }

    void ExpectProgramEnds() { EXPECT_EQ(program_.Wait(20s), 0) << ProgramOutput(); }

    // The name the submission file must have: the exam's codes, the entry and
    // the installation key from the kit, counter 1.
    std::string ExpectedFileName() const {
        for (const char* part : {"system\\1\\setup.ini", "system\\2\\setup.ini"}) {
            // With added exam time the key would change; the demo kit has none.
            EXPECT_EQ(Ini(part, "試験時間", "add"), "0");
        }
        const char* basic = "基本情報";
        const Text name = Sjis("12345_") + Ini("system\\system.ini", basic, "試験コード") + "_" +
                          Ini("system\\system.ini", basic, "級コード") + "_" +
                          Ini("system\\system.ini", basic, "バージョン") + "_" +
                          Ini("system\\system.ini", basic, "OS") + "_" +
                          Ini("system\\system.ini", basic, "パターン") + "_" +
                          Ini("system\\shiken.ini", "試験情報", "試験日") + Sjis("_101［") +
                          Ini("system\\system.ini", basic, "固有キー") + Sjis("］(1).jkp");
        return Utf8ForDisplay(name);
    }

    // Everything the run must leave: one submission file, readable with the
    // password by unzip and zipfile, holding `expectedEntries` in order with
    // the kit's bytes; the entry in shiken.ini; the log lines in order.
    void ExpectSubmission(const std::vector<std::string>& expectedEntries,
                          const std::vector<PracticalFile>& practical) {
        const std::vector<fs::path> files = SubmissionFiles(kit_);
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(files[0].filename().string(), ExpectedFileName());
        EXPECT_FALSE(fs::exists(kit_ / "system" / "temp.zip"));

        const std::string password = Utf8ForDisplay(Ini("teishutsu.ini", "Archive", "Password"));
        ASSERT_FALSE(password.empty());
        const ToolResult unzip =
            RunTool({"unzip", "-t", "-P", password, files[0].string()}, {}, 30s, true);
        EXPECT_EQ(unzip.exitCode, 0) << unzip.output;
        EXPECT_NE(unzip.output.find("No errors detected"), std::string::npos) << unzip.output;
        const ToolResult wrong =
            RunTool({"unzip", "-t", "-P", password + "x", files[0].string()}, {}, 30s, true);
        EXPECT_NE(wrong.exitCode, 0) << "a wrong password must not open it";

        const ToolResult python =
            RunTool({"python3", TEISHUTSU_SOURCE_DIR "/tests/app/end_to_end_check.py",
                     files[0].string(), password, kit_.string()},
                    {}, 30s, true);
        ASSERT_EQ(python.exitCode, 0) << python.output;
        std::vector<std::string> names;
        for (const std::string& line : Lines(python.output)) {
            if (line.rfind("testzip=", 0) == 0) {
                EXPECT_EQ(line, "testzip=None");
                continue;
            }
            const std::size_t tab = line.find('\t');
            const std::string name = line.substr(0, tab);
            const std::string comparison = line.substr(tab + 1);
            names.push_back(name);
            // Every file is stored exactly as it is on disk; the general log
            // may have grown after the save.
            if (name == "log.txt" && comparison == "prefix") continue;
            EXPECT_EQ(comparison, "same") << name;
        }
        EXPECT_EQ(names, expectedEntries);

        const char* entry = "受験者情報";
        EXPECT_EQ(Ini("system\\shiken.ini", entry, "会場コード"), "12345");
        EXPECT_EQ(Ini("system\\shiken.ini", entry, "受験番号"), "101");
        EXPECT_EQ(Ini("system\\shiken.ini", entry, "姓"), "Yamada");
        EXPECT_EQ(Ini("system\\shiken.ini", entry, "名"), "Taro");
        EXPECT_EQ(Ini("system\\shiken.ini", entry, "年"),
                  Ini("system\\system.ini", "生年月日", "終了"));
        EXPECT_EQ(Ini("system\\shiken.ini", entry, "月"), "1");
        EXPECT_EQ(Ini("system\\shiken.ini", entry, "日"), "1");
        EXPECT_EQ(Ini("system\\shiken.ini", entry, "性別"), "1");

        std::vector<std::string> expectedLog = {"TSMain：開始", "TSMain：次へ", "TSIF0050：開始",
                                                "TSIF0050：提出用ファイル作成",
                                                "TSMain：提出用ファイル作成"};
        for (const PracticalFile& file : practical) {
            expectedLog.push_back("TSMain：実技フォルダファイル名：" + file.name);
        }
        const std::vector<std::string> all = LogTexts(kit_ / "system" / "log.txt");
        const std::vector<std::string> added(all.begin() + static_cast<long>(logLinesBefore_),
                                             all.end());
        auto at = added.begin();
        for (const std::string& line : expectedLog) {
            at = std::find(at, added.end(), line);
            EXPECT_NE(at, added.end()) << "missing or out of order: " << line;
            if (at == added.end()) break;
            ++at;
        }
        EXPECT_EQ(std::count_if(added.begin(), added.end(),
                                [](const std::string& line) {
                                    return line.rfind("TSMain：実技フォルダファイル名：", 0) == 0;
                                }),
                  static_cast<long>(practical.size()));
    }

    std::vector<PracticalFile> Practical() const {
        std::vector<PracticalFile> files;
        WalkPracticalFolder(kit_ / "実技用", "実技用\\", files);
        return files;
    }

    // The archive's entries: configuration and log, then part by part.
    std::vector<std::string> Entries(bool withKnowledgeAnswers,
                                     const std::vector<PracticalFile>& practical) const {
        std::vector<std::string> entries = {"system.ini", "shiken.ini", "log.txt"};
        if (withKnowledgeAnswers) entries.push_back("1\\a.csv");
        entries.insert(entries.end(), {"1\\log.txt", "1\\cpu.txt"});
        for (const PracticalFile& file : practical) entries.push_back(file.stored);
        entries.insert(entries.end(), {"2\\log.txt", "2\\cpu.txt"});
        return entries;
    }

    fs::path root_;
    fs::path kit_;
    fs::path runtime_;
    fs::path holdRelease_;  // empty: builds are not held
    ProgramFolder folder_;
    std::unique_ptr<XSession> x_;
    ChildProcess program_;
    std::size_t logLinesBefore_ = 0;
};

TEST_F(EndToEnd, FromTheEntryToTheSubmissionFile) {
    const std::vector<PracticalFile> practical = Practical();
    ASSERT_EQ(practical.size(), 4u) << "the demo kit's answer files";

    const auto confirmation = RegisterAndConfirm();
    ASSERT_TRUE(confirmation);
    PressSubmit(*confirmation);
    EXPECT_EQ(AnswerWarningsAndEnd(), 0) << "every part of the demo kit is answered";
    ExpectProgramEnds();
    ExpectSubmission(Entries(true, practical), practical);
}

TEST_F(EndToEnd, AnOpenAnswerFileStopsTheBuildUntilItIsClosed) {
    // Without the knowledge answers, part 1 is warned about once the open
    // file no longer stops the hand-over.
    fs::remove(kit_ / "system" / "1" / "a.csv");
    const std::vector<PracticalFile> practical = Practical();

    const auto confirmation = RegisterAndConfirm();
    ASSERT_TRUE(confirmation);
    auto held =
        std::make_unique<HoldingChild>((kit_ / "実技用" / "売上集計表.xlsx").string(), O_RDONLY);
    ASSERT_TRUE(held->opened());

    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE("press " + std::to_string(attempt) + " while the file is open");
        PressSubmit(*confirmation);
        auto box = WaitForWindow("open-file message", [](const WindowInfo& window) {
            return IsMessageBox(window) || IsWarning(window) || IsResultScreen(window);
        });
        ASSERT_TRUE(box);
        EXPECT_EQ(box->title, "エラー");
        if (attempt == 1) Shot("6-open-file-message");
        EXPECT_TRUE(SubmissionFiles(kit_).empty());
        EXPECT_FALSE(fs::exists(kit_ / "system" / "temp.zip"));
        const std::vector<std::string> log = LogTexts(kit_ / "system" / "log.txt");
        EXPECT_EQ(std::count(log.begin(), log.end(), "TSMain：提出用ファイル作成"), 0);
        x_->Activate(*box);
        x_->Keys({"Return"});
        ASSERT_TRUE(WaitUntil([&] { return !x_->Describe(*box); }, 10s));
        // The confirmation screen stays, refreshed.
        WindowInfo still = *confirmation;
        EXPECT_TRUE(x_->Describe(still));
    }

    held.reset();  // the examinee closes the file
    PressSubmit(*confirmation);
    EXPECT_EQ(AnswerWarningsAndEnd(), 1) << "part 1 has no knowledge answers";
    ExpectProgramEnds();
    ExpectSubmission(Entries(false, practical), practical);
}

// The progress window is over the hidden screens while the file is built,
// and the file it makes is the same as without a look. The build is held
// until the test has looked: with a table of 40 MB to make it last, a
// fresh-clone CI machine still finished before the window came, and the
// test took the completion screen for it.
TEST_F(EndToEnd, ALongBuildShowsItsProgress) {
    {
        std::ofstream table(kit_ / "実技用" / "大きな表.csv", std::ios::binary);
        std::uint32_t state = 1;
        for (std::size_t written = 0; written < 4'000'000;) {
            state = state * 1103515245U + 12345U;
            const std::string line = "row," + std::to_string(state % 100000) + ",item" +
                                     std::to_string((state >> 8) % 3000) + ",note\r\n";
            table << line;
            written += line.size();
        }
    }
    const std::vector<PracticalFile> practical = Practical();
    HoldBuild();
    const auto confirmation = RegisterAndConfirm();
    ASSERT_TRUE(confirmation);
    PressSubmit(*confirmation);
    const auto progress = WaitForWindow(
        "progress",
        [](const WindowInfo& window) {
            return window.title == "提出用ファイル作成" || IsResultScreen(window) ||
                   IsMessageBox(window);
        },
        30s);
    ASSERT_TRUE(progress);
    EXPECT_EQ(progress->title, "提出用ファイル作成");
    EXPECT_EQ(progress->width, 444);
    Shot("4-progress");
    ReleaseBuild();
    EXPECT_EQ(AnswerWarningsAndEnd(), 0);
    ExpectProgramEnds();
    ExpectSubmission(Entries(true, practical), practical);
}

TEST_F(EndToEnd, RunningLibreOfficeCalcStopsTheBuildUntilItQuits) {
    if (!testing_office::LibreOfficeInstalled()) {
        GTEST_SKIP() << "LibreOffice is not installed (Debian libreoffice-calc)";
    }
    const std::vector<PracticalFile> practical = Practical();
    const auto confirmation = RegisterAndConfirm();
    ASSERT_TRUE(confirmation);

    // The demo kit's exam is an Excel exam (APP=Excel.Application).
    auto office = std::make_unique<testing_office::LibreOffice>(x_->display());
    ASSERT_TRUE(office->Open("calc"));
    ASSERT_TRUE(WaitUntil(
        [&] {
            return !x_->Run({"xdotool", "search", "--onlyvisible", "--class", "^libreoffice-calc$"})
                        .output.empty();
        },
        std::chrono::milliseconds(testing_office::kFirstWindowMs)))
        << "no Calc window came up";
    x_->Activate(*confirmation);
    PressSubmit(*confirmation);
    auto box = WaitForWindow("office message", [](const WindowInfo& window) {
        return IsMessageBox(window) || IsWarning(window) || IsResultScreen(window);
    });
    ASSERT_TRUE(box);
    EXPECT_EQ(box->title, "エラー");
    Shot("7-office-message");
    EXPECT_TRUE(SubmissionFiles(kit_).empty());
    x_->Activate(*box);
    x_->Keys({"Return"});
    ASSERT_TRUE(WaitUntil([&] { return !x_->Describe(*box); }, 10s));

    office.reset();  // Calc quits
    PressSubmit(*confirmation);
    EXPECT_EQ(AnswerWarningsAndEnd(), 0);
    ExpectProgramEnds();
    ExpectSubmission(Entries(true, practical), practical);
}

// A failed build once showed its error and then "以上で、すべての試験が終了
// しました。" with no file: now the confirmation screen comes back, and once
// the cause is mended the same button builds the file.
TEST_F(EndToEnd, AFailedBuildReturnsToTheConfirmationScreen) {
    const fs::path settings = kit_ / "teishutsu.ini";
    const std::string shipped = ReadWholeFile(settings);
    const std::vector<PracticalFile> practical = Practical();

    const auto confirmation = RegisterAndConfirm();
    ASSERT_TRUE(confirmation);
    // Emptied after the start, whose own check would otherwise say so at once.
    { std::ofstream(settings, std::ios::binary) << "[Archive]\r\nPassword=\r\n"; }
    PressSubmit(*confirmation);
    auto box = WaitForWindow("build failure message", [](const WindowInfo& window) {
        return IsMessageBox(window) || IsWarning(window) || IsResultScreen(window);
    });
    ASSERT_TRUE(box);
    EXPECT_EQ(box->title, "エラー");
    Shot("7-build-failure");
    EXPECT_TRUE(SubmissionFiles(kit_).empty());
    EXPECT_FALSE(fs::exists(kit_ / "system" / "temp.zip"));
    x_->Activate(*box);
    x_->Keys({"Return"});
    ASSERT_TRUE(WaitUntil([&] { return !x_->Describe(*box); }, 10s));

    // A new confirmation screen: the registration screen stays hidden.
    const auto again =
        WaitForWindow("confirmation again", [first = confirmation->id](const WindowInfo& window) {
            return IsScreen(window) && window.id != first && !IsWarning(window) &&
                   !IsResultScreen(window) && window.width < XSession::kWidth;
        });
    ASSERT_TRUE(again);
    Shot("8-confirmation-again");
    const std::vector<std::string> log = LogTexts(kit_ / "system" / "log.txt");
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& line) {
                                return line.rfind("TSMain：E11圧縮エラー：", 0) == 0;
                            }),
              1);

    { std::ofstream(settings, std::ios::binary) << shipped; }
    PressSubmit(*again);
    EXPECT_EQ(AnswerWarningsAndEnd(), 0);
    ExpectProgramEnds();
    ExpectSubmission(Entries(true, practical), practical);
}

}  // namespace
}  // namespace teishutsu::end_to_end
