#include "submission/submission_package.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/xattr.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "answers/survey_kit.h"
#include "common/scripted_presenter.h"
#include "platform/cp932.h"
#include "platform/holding_child.h"
#include "readback/submission_verify.h"
#include "zip/zip_test_support.h"
#include "zip/zip_writer.h"

namespace teishutsu {
namespace {

namespace fs = std::filesystem;
using testing::ExpectReadersAccept;
using testing::ReadFile;
using testing::ReadWithPython;
using testing::WriteFile;
using testing_kit::SurveyKit;

const std::string kPassword = "pack!Test#7";
const LocalTime kNow{2024, 6, 1, 11, 0, 0, 0};

// A kit in a temporary folder, built part by part, and the builds run on it.
class PackageTest : public ::testing::Test {
  protected:
    PackageTest() {
        Password(kPassword);
        kit_.SystemIni(
            "部数=0\r\n固有キー=K7Q2M9\r\n試験コード=HK\r\n級コード=02\r\nバージョン=2019\r\n"
            "OS=W10\r\nパターン=A\r\n");
        kit_.WriteCp932("system/shiken.ini", "[試験情報]\r\n試験日=20240601\r\n");
        kit_.WriteCp932("system/log.txt", "以下のログを検出しました。\r\n\r\n");
    }

    void Password(const std::string& value) const {
        kit_.WriteCp932("teishutsu.ini", "[Archive]\r\nPassword=" + value + "\r\n");
    }
    void Parts(int count) const {
        const std::string ini = ReadFile(kit_.root() / "system/system.ini");
        std::string text = Utf8ForDisplay(ini);
        const std::size_t at = text.find("部数=");
        text.replace(at, text.find("\r\n", at) - at, "部数=" + std::to_string(count));
        kit_.WriteCp932("system/system.ini", text);
    }
    void Part(int n, const std::string& kind, const std::string& add = "") const {
        kit_.WriteCp932(fs::path("system") / std::to_string(n) / "setup.ini",
                        "[基本情報]\r\n試験区分=" + kind + "\r\n[試験時間]\r\nadd=" + add + "\r\n");
    }
    void PartFile(int n, const std::string& name, const std::string& content = "x") const {
        WriteFile(kit_.root() / "system" / std::to_string(n) / name, content);
    }
    fs::path Answer(const std::string& relative, const std::string& content = "answer") const {
        WriteFile(kit_.practical() / relative, content);
        return kit_.practical() / relative;
    }

    SubmissionResult Build(const std::string& venue = "12345", const std::string& number = "101",
                           const SubmissionProgress& progress = {}) {
        ZipWriter writer(random_);
        return AssembleSubmissionFile(writer, kit_.folder(), *Cp932FromUtf8(venue),
                                      *Cp932FromUtf8(number), clock_, progress);
    }

    // The .jkp files of the program folder, UTF-8 names, sorted.
    std::vector<std::string> Submissions() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(kit_.root())) {
            if (entry.path().extension() == ".jkp") names.push_back(entry.path().filename());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path Temporary() const { return kit_.root() / "system" / "temp.zip"; }

    // The stored names (UTF-8, in order); every entry equal to its source.
    std::vector<std::string> Entries(const SubmissionResult& result) const {
        const fs::path file = kit_.root() / *NativePath(result.fileName);
        const auto reading = ReadWithPython(file, kPassword, {kit_.root() / "system", kit_.root()});
        EXPECT_EQ(reading.exitCode, 0) << reading.output;
        EXPECT_EQ(reading.testzip, "None");
        std::vector<std::string> names;
        for (const auto& entry : reading.entries) {
            EXPECT_EQ(entry.sameAsSource, "same") << entry.name;
            EXPECT_EQ(entry.flags & 1U, 1U) << entry.name << " is not encrypted";
            names.push_back(entry.name);
        }
        return names;
    }

    std::string Detail(const SubmissionResult& result) const {
        EXPECT_FALSE(result.succeeded());
        EXPECT_EQ(result.errorText.find(kPassword), std::string::npos);
        return Utf8ForDisplay(result.errorText);
    }

    // After a failure: no submission file, no temporary archive.
    void ExpectNothingLeft() const {
        EXPECT_TRUE(Submissions().empty());
        EXPECT_FALSE(fs::exists(Temporary()));
    }

    SurveyKit kit_;
    SeededRandomSource random_{1};
    FixedClock clock_{kNow};
};

TEST_F(PackageTest, EntriesInTheirOrderWithTheirBaseDirectoriesAndStoredNames) {
    Parts(3);
    Part(1, "1");
    PartFile(1, "a.csv");
    PartFile(1, "log.txt");
    PartFile(1, "cpu.txt");
    Part(2, "2");
    PartFile(2, "log.txt");
    Part(3, "1");  // a knowledge part without a.csv: its logs only
    PartFile(3, "cpu.txt");
    Answer("売上集計表.xlsx");
    Answer("site/css/style.css");
    Answer(".hidden/inside.txt");
    Answer(".~lock.売上集計表.xlsx#");

    const SubmissionResult result = Build();
    ASSERT_TRUE(result.succeeded()) << Utf8ForDisplay(result.errorText);
    EXPECT_EQ(Utf8ForDisplay(result.fileName),
              "12345_HK_02_2019_W10_A_20240601_101［K7Q2M9］(1).jkp");
    EXPECT_EQ(Submissions(), std::vector<std::string>{Utf8ForDisplay(result.fileName)});
    EXPECT_FALSE(fs::exists(Temporary()));

    std::vector<std::string> names = Entries(result);
    ASSERT_EQ(names.size(), 11U);
    // The practical files come in listing order: compare them as a set.
    std::sort(names.begin() + 6, names.begin() + 9);
    EXPECT_EQ(names,
              (std::vector<std::string>{"system.ini", "shiken.ini", "log.txt", "1\\a.csv",
                                        "1\\log.txt", "1\\cpu.txt", "実技用\\.hidden\\inside.txt",
                                        "実技用\\site\\css\\style.css", "実技用\\売上集計表.xlsx",
                                        "2\\log.txt", "3\\cpu.txt"}));
    ExpectReadersAccept(kit_.root() / *NativePath(result.fileName), kPassword);

    // The stored log already holds this build's lines, the hidden file's too.
    const std::string log = Utf8ForDisplay(ReadFile(kit_.root() / "system/log.txt"));
    for (const char* name :
         {"売上集計表.xlsx", "style.css", "inside.txt", ".~lock.売上集計表.xlsx#"}) {
        EXPECT_NE(log.find(std::string("\tTSMain：実技フォルダファイル名：") + name + "\r\n"),
                  std::string::npos)
            << name;
    }
}

TEST_F(PackageTest, WithoutPartsOnlyTheSystemFilesAndTheKeyUnmarked) {
    Part(1, "2", "10");
    Answer("a.xlsx");
    const SubmissionResult result = Build();
    ASSERT_TRUE(result.succeeded()) << Utf8ForDisplay(result.errorText);
    EXPECT_NE(Utf8ForDisplay(result.fileName).find("［K7Q2M9］(1).jkp"), std::string::npos);
    EXPECT_EQ(Entries(result), (std::vector<std::string>{"system.ini", "shiken.ini", "log.txt"}));
}

TEST_F(PackageTest, TwoPracticalPartsStoreEachFileOnceAndAddedTimeMarksTheKey) {
    Parts(3);
    Part(1, "2");
    Part(2, "1", "10");
    // Part 3 has no setup.ini: every kind but "1" is practical here.
    Answer("a.xlsx");
    Answer("data/b.csv");
    const SubmissionResult result = Build();
    ASSERT_TRUE(result.succeeded()) << Utf8ForDisplay(result.errorText);
    EXPECT_NE(Utf8ForDisplay(result.fileName).find("［T7Q2M］(1).jkp"), std::string::npos);
    std::vector<std::string> names = Entries(result);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"log.txt", "shiken.ini", "system.ini",
                                               "実技用\\a.xlsx", "実技用\\data\\b.csv"}));
    // Offered once per practical part, so logged twice.
    const std::string log = Utf8ForDisplay(ReadFile(kit_.root() / "system/log.txt"));
    std::size_t count = 0;
    for (std::size_t at = 0; (at = log.find("ファイル名：a.xlsx", at)) != std::string::npos; ++at) {
        ++count;
    }
    EXPECT_EQ(count, 2U);
}

TEST_F(PackageTest, TheCounterSkipsTakenNamesAndEarlierFilesStayUntouched) {
    const SubmissionResult first = Build();
    ASSERT_TRUE(first.succeeded());
    const std::string firstBytes = ReadFile(kit_.root() / *NativePath(first.fileName));
    const SubmissionResult second = Build();
    ASSERT_TRUE(second.succeeded());
    EXPECT_NE(Utf8ForDisplay(second.fileName).find("(2).jkp"), std::string::npos);
    EXPECT_EQ(ReadFile(kit_.root() / *NativePath(first.fileName)), firstBytes);

    // A name that appears between the choice and the rename (here a
    // dangling link, which no existence test sees) moves the counter on.
    const std::string third = Utf8ForDisplay(second.fileName)
                                  .replace(Utf8ForDisplay(second.fileName).find("(2)"), 3, "(3)");
    fs::create_symlink("nowhere", kit_.root() / third);
    const SubmissionResult fourth = Build();
    ASSERT_TRUE(fourth.succeeded()) << Utf8ForDisplay(fourth.errorText);
    EXPECT_NE(Utf8ForDisplay(fourth.fileName).find("(4).jkp"), std::string::npos);
    EXPECT_TRUE(fs::is_symlink(kit_.root() / third));
}

TEST_F(PackageTest, ALeftoverTemporaryArchiveIsReplaced) {
    Parts(1);
    Part(1, "2");
    Answer("a.xlsx", "new answer");
    // Complete with an entry of the same name and one of its own, damaged,
    // and empty: each is removed first, so only this build's entries count.
    {
        SeededRandomSource random(5);
        ZipWriter old(random);
        old.SetFileName(*KitPathFromNative(Temporary().string()));
        WriteFile(kit_.root() / "old" / "a.xlsx", "old answer");
        WriteFile(kit_.root() / "old" / "stale.txt", "stale");
        old.SetBaseDirectory(*KitPathFromNative((kit_.root() / "old").string()));
        old.AddFiles("a.xlsx");
        old.AddFiles("stale.txt");
        old.Save();
        old.CloseArchive();
    }
    const std::string complete = ReadFile(Temporary());
    for (const std::string& leftover :
         {complete, complete.substr(0, complete.size() / 2), std::string()}) {
        WriteFile(Temporary(), leftover);
        const SubmissionResult result = Build();
        ASSERT_TRUE(result.succeeded()) << Utf8ForDisplay(result.errorText);
        EXPECT_EQ(Entries(result), (std::vector<std::string>{"system.ini", "shiken.ini", "log.txt",
                                                             "実技用\\a.xlsx"}));
        fs::remove(kit_.root() / *NativePath(result.fileName));
    }
}

TEST_F(PackageTest, WithoutAPasswordNothingIsWritten) {
    for (const std::string& ini : {std::string("[Archive]\r\nPassword=\r\n"), std::string()}) {
        kit_.WriteCp932("teishutsu.ini", ini);
        const std::string detail = Detail(Build());
        EXPECT_NE(detail.find("パスワードが設定されていません"), std::string::npos) << detail;
        ExpectNothingLeft();
    }
    fs::remove(kit_.root() / "teishutsu.ini");
    EXPECT_NE(Detail(Build()).find("teishutsu.ini"), std::string::npos);
    ExpectNothingLeft();
    Password(kPassword);
    EXPECT_TRUE(Build().succeeded());
}

// Whether an answer may still be open is the checks' question; the build
// reads a held file like any other (issue: excluded material left open made
// every build fail).
// The attribute word of a practical file is the one its listing found,
// carried into the entry without a second look: read-only, and Samba's word
// where the file system holds it.
TEST_F(PackageTest, EntriesCarryTheAttributesTheWalkFound) {
    Parts(1);
    Part(1, "2");
    const fs::path readOnly = Answer("kept.xlsx");
    fs::permissions(readOnly, fs::perms(0444));
    const fs::path samba = Answer("samba.txt");
    const bool xattrs = ::setxattr(samba.c_str(), "user.DOSATTRIB", "0x24", 4, 0) == 0;
    const SubmissionResult result = Build();
    fs::permissions(readOnly, fs::perms::owner_all, fs::perm_options::add);
    ASSERT_TRUE(result.succeeded()) << Utf8ForDisplay(result.errorText);
    const auto reading = ReadWithPython(kit_.root() / *NativePath(result.fileName), kPassword, {});
    ASSERT_EQ(reading.exitCode, 0) << reading.output;
    std::map<std::string, std::uint32_t> attributes;
    for (const auto& entry : reading.entries) attributes[entry.name] = entry.externalAttributes;
    EXPECT_EQ(attributes.at("実技用\\kept.xlsx"), 0x21U);
    EXPECT_EQ(attributes.at("実技用\\samba.txt"), xattrs ? 0x24U : 0x20U);
    EXPECT_EQ(attributes.at("system.ini"), 0x20U);
}

TEST_F(PackageTest, AFileHeldOpenByAnotherProcessIsStored) {
    Parts(1);
    Part(1, "2");
    const fs::path held = Answer("配布資料.xlsx", "material");
    HoldingChild child(held.string(), O_RDWR);
    ASSERT_TRUE(child.opened());
    const SubmissionResult result = Build();
    ASSERT_TRUE(result.succeeded()) << Utf8ForDisplay(result.errorText);
    EXPECT_NE(std::find(Entries(result).begin(), Entries(result).end(), "実技用\\配布資料.xlsx"),
              Entries(result).end());
}

TEST_F(PackageTest, NamesTheKitCannotHoldStopTheBuildBeforeAnythingIsWritten) {
    Parts(1);
    Part(1, "2");
    Answer("free.xlsx");
    Answer("café/menu.txt");
    Answer("naïve.txt");
    const std::string detail = Detail(Build());
    EXPECT_NE(detail.find("・実技用/caf?/：名前に使用できない文字があります"), std::string::npos)
        << detail;
    EXPECT_NE(detail.find("・実技用/na?ve.txt：名前に使用できない文字があります"),
              std::string::npos)
        << detail;
    EXPECT_EQ(detail.find("free.xlsx"), std::string::npos) << detail;
    ExpectNothingLeft();

    fs::remove_all(kit_.practical() / "café");
    fs::remove(kit_.practical() / "naïve.txt");
    EXPECT_TRUE(Build().succeeded());
}

// Every name Windows cannot create, and each of two names it takes for one,
// is a line of the refusal; nothing is written.
TEST_F(PackageTest, NamesWindowsCannotCreateOrTellApartStopTheBuild) {
    Parts(1);
    Part(1, "2");
    Answer("kept.xlsx");
    struct Refusal {
        const char* file;
        const char* line;  // the refusal's line, less its bullet and 実技用/
    };
    const std::string windows = "：Windowsでは使えない名前です";
    const std::string same = "：同じ名前とみなされるファイルがほかにあります";
    const Refusal refusals[] = {
        {"memo.", "memo."},
        {"報告書.txt ", "報告書.txt "},
        {"フォルダ. /中.txt", "フォルダ. /"},
        {"nul", "nul"},
        {"aux", "aux"},
        {"COM1.xlsx", "COM1.xlsx"},
        {"sub/PRN", "sub/PRN"},
        {"Lpt1.doc", "Lpt1.doc"},
        {"CON .txt", "CON .txt"},
        {"x/CON", "x/CON"},
        {"x/con.", "x/con."},
    };
    for (const Refusal& refusal : refusals) Answer(refusal.file);
    Answer("memo");
    Answer("報告書.txt");
    Answer("Ａ.txt");
    Answer("ａ.txt");
    const SubmissionResult result = Build();
    const std::string detail = Detail(result);
    for (const Refusal& refusal : refusals) {
        EXPECT_NE(detail.find("・実技用/" + std::string(refusal.line) + windows), std::string::npos)
            << refusal.file << "\n"
            << detail;
    }
    for (const auto& [file, other] : {std::pair{"memo", "memo."},
                                      {"報告書.txt", "報告書.txt "},
                                      {"Ａ.txt", "ａ.txt"},
                                      {"ａ.txt", "Ａ.txt"}}) {
        EXPECT_NE(detail.find("・実技用/" + std::string(file) + same), std::string::npos)
            << file << "\n"
            << detail;
        EXPECT_NE(detail.find("（" + std::string(other) + " と同じ名前になります）"),
                  std::string::npos)
            << file << "\n"
            << detail;
    }
    EXPECT_EQ(detail.find("kept.xlsx"), std::string::npos) << detail;
    EXPECT_EQ(detail.find("中.txt"), std::string::npos) << detail;
    ExpectNothingLeft();
}

// The detail is carried twice: in CP932 for the log, where a character
// without a Shift_JIS form is "?", and for the screen with every name as it
// is on disk, so that two names that read alike in Shift_JIS are told apart.
TEST_F(PackageTest, TheRefusalShowsEachNameAsItIsOnDisk) {
    Parts(1);
    Part(1, "2");
    Answer("naïve.txt");
    Answer("第1問\u301C.xlsx");  // 〜: 81 60
    Answer("第1問\uFF5E.xlsx");  // ～: 81 60 too
    const SubmissionResult result = Build();
    EXPECT_NE(Detail(result).find("・実技用/na?ve.txt："), std::string::npos);
    const std::string& shown = result.errorDisplayText;
    for (const char* line : {"・実技用/naïve.txt：名前に使用できない文字があります",
                             "・実技用/第1問\u301C.xlsx：同じ名前とみなされる",
                             "（第1問\uFF5E.xlsx と同じ名前になります）",
                             "・実技用/第1問\uFF5E.xlsx：同じ名前とみなされる",
                             "（第1問\u301C.xlsx と同じ名前になります）"}) {
        EXPECT_NE(shown.find(line), std::string::npos) << line << "\n" << shown;
    }
    EXPECT_EQ(shown.find('?'), std::string::npos) << shown;
    // What the screen's box is given.
    ScriptedPresenter presenter;
    ReportSubmissionResult(result, presenter, {});
    ASSERT_EQ(presenter.shown.size(), 1U);
    EXPECT_EQ(presenter.shown[0].displayMessage.rfind("圧縮エラー\r\n\r\n", 0), 0U);
    EXPECT_NE(presenter.shown[0].displayMessage.find("・実技用/naïve.txt："), std::string::npos);
    ExpectNothingLeft();
}

// A file named in decomposed form (が as か and U+3099, as macOS writes it)
// is read by its own name and stored under its composed Shift_JIS name.
TEST_F(PackageTest, ADecomposedNameIsStoredUnderItsComposedForm) {
    Parts(1);
    Part(1, "2");
    Answer("\xE3\x81\x8B\xE3\x82\x99/\xE3\x83\x8F\xE3\x82\x9A\xE3\x83\xB3.txt", "bread");
    const SubmissionResult result = Build();
    ASSERT_TRUE(result.succeeded()) << Utf8ForDisplay(result.errorText);
    const std::vector<std::string> names = Entries(result);
    EXPECT_NE(std::find(names.begin(), names.end(), "実技用\\が\\パン.txt"), names.end());
}

// The progress report's first call comes once the plan is made and before
// the archive is written: the seam through which a test acts between the
// listing of the practical folder and the save.
TEST_F(PackageTest, AFileThatGoesDuringTheBuildIsAFailure) {
    Parts(1);
    Part(1, "2");
    const fs::path answer = Answer("問題2/売上.xlsx");
    Answer("kept.xlsx");
    ZipWriter writer(random_);
    const std::string detail = Detail(AssembleSubmissionFile(
        writer, kit_.folder(), "12345", "101", clock_,
        [&](BuildPhase, std::uint64_t, std::uint64_t) { fs::remove(answer); }));
    EXPECT_NE(detail.find("・実技用/問題2/売上.xlsx：作成中にファイルが移動または削除されました"),
              std::string::npos)
        << detail;
    EXPECT_EQ(detail.find("kept.xlsx"), std::string::npos) << detail;
    ExpectNothingLeft();
}

// An answer that a program keeps saving while the build reads it: read
// again a few times, then the build fails naming it, never storing a mix.
// Each new version takes the answer's name as office programs save (a new
// file renamed over it) from the progress report of every piece read: with
// one thread that report comes while the piece's file is being read, so
// every reading meets a change however quick the machine.
TEST_F(PackageTest, AnAnswerRewrittenThroughoutTheBuildFailsNamingIt) {
    Parts(1);
    Part(1, "2");
    const fs::path answer = Answer("data.csv", testing::TextBytes(std::size_t{1} << 20));
    Answer("kept.xlsx");
    std::size_t saves = 0;
    ZipWriter writer(random_);
    writer.SetThreadCount(1);
    const std::string detail = Detail(AssembleSubmissionFile(
        writer, kit_.folder(), "12345", "101", clock_,
        [&](BuildPhase phase, std::uint64_t done, std::uint64_t) {
            if (phase != BuildPhase::kCompressing || done == 0) return;
            const fs::path saved = answer.parent_path() / "data.new";
            WriteFile(saved, testing::TextBytes((std::size_t{1} << 20) - (++saves % 100)));
            fs::rename(saved, answer);
        }));
    EXPECT_NE(detail.find("・実技用/data.csv：作成中にファイルが書き換えられ続けました"),
              std::string::npos)
        << detail;
    EXPECT_EQ(detail.find("kept.xlsx"), std::string::npos) << detail;
    ExpectNothingLeft();
    EXPECT_TRUE(Build().succeeded()) << "once it is left alone";
}

TEST_F(PackageTest, NamesTheMaskSyntaxWouldLoseAreStored) {
    Parts(1);
    Part(1, "2");
    Answer("a;b.xlsx");
    Answer(" lead.txt");
    const SubmissionResult result = Build();
    ASSERT_TRUE(result.succeeded()) << Utf8ForDisplay(result.errorText);
    std::vector<std::string> names = Entries(result);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"log.txt", "shiken.ini", "system.ini",
                                               "実技用\\ lead.txt", "実技用\\a;b.xlsx"}));
}

TEST_F(PackageTest, FilesTheArchiveCannotHoldAreAFailureNamingThem) {
    Parts(1);
    Part(1, "2");
    // Two names a case-insensitive archive cannot tell apart: the second is
    // a different file that would be missing.
    Answer("Report.xlsx", "one");
    Answer("report.xlsx", "two");
    const std::string detail = Detail(Build());
    EXPECT_NE(detail.find("・実技用/Report.xlsx：同じ名前とみなされるファイルがほかにあります"),
              std::string::npos)
        << detail;
    EXPECT_NE(detail.find("report.xlsx と同じ名前になります"), std::string::npos) << detail;
    ExpectNothingLeft();
}

TEST_F(PackageTest, PathChangingEntryTextsAreRefused) {
    for (const auto& [venue, number] : std::vector<std::pair<std::string, std::string>>{
             {"..\\..", "101"}, {"12345", "1/01"}, {"12:45", "101"}}) {
        const std::string detail = Detail(Build(venue, number));
        EXPECT_NE(detail.find("ファイル名に使えない文字"), std::string::npos) << detail;
        ExpectNothingLeft();
    }
}

// The bar once reached 100% half way through a build of files that do not
// compress: a file stored after its deflate came out longer was counted
// twice, and the sync and the read-back not at all. Each case's figures come
// from the build's own steps, not from how long they took: the phase
// boundaries are reported always, and with one thread every piece read.
TEST_F(PackageTest, ProgressRunsOverEveryPhaseOnceAndEndsWithTheFile) {
    Parts(2);
    Part(1, "2");
    Part(2, "2");  // the same practical folder again: not read twice
    // Deflates longer than it is, and is larger than what is read whole, so
    // it is read from the disk a second time to be stored.
    std::string noise(300000, '\0');
    std::uint32_t state = 7;
    for (char& byte : noise) byte = static_cast<char>((state = state * 1103515245U + 12345U) >> 23);
    const std::string text = testing::TextBytes(noise.size());

    struct Case {
        const char* name;
        bool compresses;
        int threadCount;  // 0: as many as the machine has
    };
    const Case cases[] = {{"text, one thread", true, 1},
                          {"noise, one thread", false, 1},
                          {"text, threads", true, 0},
                          {"noise, threads", false, 0}};
    std::vector<double> sharesAtWriting;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::string& file : Submissions()) fs::remove(kit_.root() / file);
        Answer("answer.bin", c.compresses ? text : noise);
        Answer("small.txt", "a small one, read whole");

        struct Call {
            BuildPhase phase;
            std::uint64_t done;
            std::uint64_t total;
        };
        std::vector<Call> calls;
        ZipWriter writer(random_);
        writer.SetThreadCount(c.threadCount);
        const SubmissionResult result =
            AssembleSubmissionFile(writer, kit_.folder(), "12345", "101", clock_,
                                   [&](BuildPhase phase, std::uint64_t done, std::uint64_t total) {
                                       calls.push_back({phase, done, total});
                                   });
        ASSERT_TRUE(result.succeeded()) << Utf8ForDisplay(result.errorText);
        EXPECT_EQ(Entries(result).size(), 5U);

        ASSERT_GE(calls.size(), 3U);
        const std::uint64_t total = calls.front().total;
        EXPECT_GT(total, 0U);
        EXPECT_EQ(calls.front().done, 0U);
        EXPECT_EQ(calls.front().phase, BuildPhase::kCompressing);
        EXPECT_EQ(calls.back().done, total);
        std::optional<double> shareAtWriting;
        bool checked = false;
        bool between = false;
        for (std::size_t i = 0; i < calls.size(); ++i) {
            const Call& call = calls[i];
            EXPECT_EQ(call.total, total) << "call " << i;
            if (i + 1 < calls.size()) {
                EXPECT_LT(call.done, total) << "call " << i;
            }
            if (i == 0) continue;
            const Call& before = calls[i - 1];
            EXPECT_GE(call.done, before.done) << "call " << i;
            EXPECT_GE(static_cast<int>(call.phase), static_cast<int>(before.phase)) << "call " << i;
            if (call.phase == BuildPhase::kWriting && !shareAtWriting) {
                shareAtWriting = static_cast<double>(call.done) / static_cast<double>(total);
            }
            checked |= call.phase == BuildPhase::kChecking;
            between |= call.phase == BuildPhase::kCompressing && call.done > 0;
        }
        ASSERT_TRUE(shareAtWriting) << "the sync is never named";
        EXPECT_TRUE(checked) << "the read-back is never named";
        // The read-back and the sync are a share of the work, not nothing.
        EXPECT_LT(*shareAtWriting, 0.95);
        if (c.threadCount == 1) {
            EXPECT_TRUE(between) << "the bar stands still while compressing";
        }
        sharesAtWriting.push_back(*shareAtWriting);
    }
    // The budget is the files' size: a file stored after its deflate takes
    // no more of the bar than one that deflates.
    for (const double share : sharesAtWriting) EXPECT_DOUBLE_EQ(share, sharesAtWriting.front());
}

TEST(BuildSubmissionFile, AFailureIsShownAsTheCompressionErrorWithItsDetail) {
    SurveyKit kit;
    kit.SystemIni("部数=0\r\n");
    ScriptedPresenter presenter;
    ZipWriter writer;
    int owner = 0;
    EXPECT_EQ(BuildSubmissionFile(writer, kit.folder(), "12345", "101", presenter, {&owner}), "");
    ASSERT_EQ(presenter.shown.size(), 1U);
    EXPECT_EQ(presenter.owners[0], &owner);
    const MessageBoxRequest& box = presenter.shown[0];
    EXPECT_EQ(box.caption, Sjis("エラー"));
    EXPECT_EQ(box.icon, MessageIcon::kError);
    EXPECT_EQ(box.message.substr(0, 14), Sjis("圧縮エラー") + "\r\n\r\n");
    EXPECT_NE(box.message.find(Sjis("パスワード")), std::string::npos);

    // Logged on one line with its detail; a failure after the password was
    // read logs no password either.
    kit.WriteCp932("teishutsu.ini", "[Archive]\r\nPassword=" + kPassword + "\r\n");
    EXPECT_EQ(BuildSubmissionFile(writer, kit.folder(), "12/45", "101", presenter, {&owner}), "");
    const std::string log = Utf8ForDisplay(ReadFile(kit.root() / "system" / "log.txt"));
    EXPECT_NE(log.find("\tTSMain：E11圧縮エラー：提出用ファイルのパスワードが設定されていません。"
                       "プログラムの設定ファイル teishutsu.ini の [Archive] に Password を設定"
                       "してください。\r\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("\tTSMain：E11圧縮エラー：提出用ファイル名の「会場コード」"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find(kPassword), std::string::npos);

    const Text name =
        BuildSubmissionFile(writer, kit.folder(), "12345", "101", presenter, {&owner});
    EXPECT_EQ(name, Sjis("12345_______101［］(1).jkp"));
    EXPECT_EQ(presenter.shown.size(), 2U);
}

// A core dump of a running build once held the password three times over:
// the process is out of core dumps while the build runs, and stays so.
TEST_F(PackageTest, ABuildKeepsItsProcessOutOfCoreDumps) {
    Answer("a.txt");
    EXPECT_EXIT(
        {
            // As a process that has not read the settings yet.
            if (::prctl(PR_SET_DUMPABLE, 1, 0, 0, 0) != 0) std::_Exit(10);
            int during = -1;
            const SubmissionResult result =
                Build("12345", "101", [&](BuildPhase, std::uint64_t, std::uint64_t) {
                    during = ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0);
                });
            if (!result.succeeded()) std::_Exit(11);
            std::_Exit(during == 0 && ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) == 0 ? 0 : 12);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace teishutsu
