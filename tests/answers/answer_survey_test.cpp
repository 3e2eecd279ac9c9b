/*
 * Checks what a survey of a kit's practical folder reports to the screen: which parts are shown,
 * which lines they carry, and which confirmation flag and notice follow. Most tests first write
 * settings, exclusions and dated answer files into a kit on disk, then call Survey(), which reads
 * that kit with faked services, and compare the result line by line in UTF-8. The kit has to be
 * set up before the call, since a result does not follow later changes; tests that alter the kit
 * survey it again. Some tests also go below the survey, to the candidate list, the time of a
 * single file and the text of a time.
 */
#include "answers/answer_survey.h"

#include <sys/xattr.h>

#include <algorithm>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "answers/survey_kit.h"
#include "platform/cp932.h"
#include "platform/holding_child.h"

namespace teishutsu {
namespace {

using testing_kit::Stamp;
using testing_kit::SurveyKit;
namespace fs = std::filesystem;

// The lines of a part in UTF-8 ("!" before a red line), for readable
// comparisons.
std::vector<std::string> LinesOf(const PartSurvey& part) {
    std::vector<std::string> lines;
    for (const SurveyLine& line : part.lines) {
        // nativeText, when set, holds the name as it is on disk and wins over the Shift_JIS text,
        // which may have lost characters. Comparing it shows what the examinee would read.
        std::string text = line.nativeText.empty() ? Utf8ForDisplay(line.text) : line.nativeText;
        lines.push_back(line.colour == kRed ? "!" + text : text);
    }
    return lines;
}

// The expected lines begin with an empty line and then this heading once a part lists a file, so
// the first file is at index 2.
const std::string kHeading = "　採点対象ファイル(「実技用」フォルダーに保存したファイル)";
const std::string kHeldOpen = "ファイルを保存して閉じてください";

// The test framework builds a new fixture for each test, so the kit, the held files and the
// running programs of one test never reach the next.
class AnswerSurveyTest : public ::testing::Test {
  protected:
    // Surveys afresh at each call, so a test can change the kit or the fakes and compare before
    // and after.
    AnswerSurvey Survey() const { return SurveyAnswerFiles(kit_.folder(), fakes_.services()); }

    SurveyKit kit_;
    FakeAnswerServices fakes_;
};

TEST_F(AnswerSurveyTest, EachPartStateGivesItsLinesFlagsAndNotice) {
    kit_.PartCount("5");
    kit_.Part(1, "1", "", "知識");
    kit_.KnowledgeAccepted(1);
    kit_.Part(2, "1", "", "知識2");
    kit_.Part(3, "2", "", "実技", "");
    kit_.Part(4, "2", "", "実技2", "1");
    // A kind that is neither 1 nor 2 gives kOther: the part is still shown, but with an empty
    // title, although one is set here, and a single empty line.
    kit_.Part(5, "x", "", "その他");
    // A knowledge part never lists files, whatever the practical folder holds.
    kit_.ExamStart("2014/06/19 10:00:00");
    // a.xlsx is saved half an hour after the start, so the exclusions alone keep parts 3 and 4
    // empty. Without them both would list the file and neither would show its state for nothing
    // saved.
    kit_.Exclude(3, {"a.xlsx"});
    kit_.Exclude(4, {"a.xlsx"});
    kit_.Answer("a.xlsx", {2014, 6, 19, 10, 30, 0});

    const AnswerSurvey survey = Survey();
    EXPECT_EQ(survey.partCount, 5);
    EXPECT_FALSE(survey.checkMode);
    // The last practical part is the highest numbered one of that kind, so part 5, of another
    // kind, does not count.
    EXPECT_EQ(survey.lastPracticalPart, 4);
    struct Expected {
        PartKind kind;
        std::string title;
        std::vector<std::string> lines;
        bool needsConfirmation;
        NotSavedNotice notice;
    };
    // One row per part, in part order. Parts 3 and 4 both have no file and differ in the last
    // setting: left empty, it gives the plain 未受験 line; set to 1, it gives a red line holding one
    // full-width space, and the notice.
    const Expected expected[] = {
        {PartKind::kKnowledge, "知識", {"", "　　受験済み"}, false, NotSavedNotice::kNone},
        {PartKind::kKnowledge, "知識2", {"", "　　未受験"}, true, NotSavedNotice::kNone},
        {PartKind::kPractical, "実技", {"", "　　未受験"}, true, NotSavedNotice::kNone},
        {PartKind::kPractical, "実技2", {"", "!　"}, true, NotSavedNotice::kStandard},
        {PartKind::kOther, "", {""}, false, NotSavedNotice::kNone},
    };
    for (std::size_t i = 0; i < 5; ++i) {
        const PartSurvey& part = survey.parts[i];
        SCOPED_TRACE("part " + std::to_string(i + 1));
        EXPECT_EQ(part.number, static_cast<int>(i + 1));
        EXPECT_TRUE(part.shown);
        EXPECT_EQ(part.kind, expected[i].kind);
        EXPECT_EQ(Utf8ForDisplay(part.title), expected[i].title);
        EXPECT_EQ(LinesOf(part), expected[i].lines);
        EXPECT_EQ(part.fileCount, 0);
        EXPECT_EQ(part.needsConfirmation, expected[i].needsConfirmation);
        EXPECT_EQ(part.notice, expected[i].notice);
    }
}

TEST_F(AnswerSurveyTest, ExamTypeThreeTurnsOnCheckModeAndTheListedOnlyNotice) {
    kit_.PartCount("1");
    kit_.Part(1, " 2 ", "3", "実技", "1");  // blanks around values are removed
    const AnswerSurvey survey = Survey();
    EXPECT_TRUE(survey.checkMode);
    EXPECT_EQ(survey.parts[0].notice, NotSavedNotice::kListedOnly);
    // The two second lines differ in one word: this one speaks of files not displayed (表示), the
    // standard one of files not saved (保存).
    EXPECT_EQ(Utf8ForDisplay(NoticeSecondLine(NotSavedNotice::kListedOnly)),
              "※ここに表示されていないファイルは採点の対象とはなりません。");
    EXPECT_EQ(Utf8ForDisplay(NoticeSecondLine(NotSavedNotice::kStandard)),
              "※ここに保存されていないファイルは採点の対象とはなりません。");
    EXPECT_EQ(
        Utf8ForDisplay(NoticeFirstLine(NotSavedNotice::kListedOnly)),
        "作成したファイルが｢実技用｣フォルダーに保存されていません。ファイルを保存してください。");
    EXPECT_TRUE(NoticeFirstLine(NotSavedNotice::kNone).empty());
}

TEST_F(AnswerSurveyTest, PartCountDecidesTheShownSlots) {
    // The count is reported as read, while the shown slots are held between 0 and 5: "7" gives
    // count 7 with 5 parts shown, "-1" gives count -1 with none. Text without a number gives 0,
    // and "$3" reads as 3.
    const struct {
        std::string value;
        int count;
        int shown;
    } cases[] = {{"0", 0, 0}, {"2", 2, 2}, {"7", 7, 5}, {"abc", 0, 0}, {"-1", -1, 0}, {"$3", 3, 3}};
    for (const auto& c : cases) {
        kit_.PartCount(c.value);
        const AnswerSurvey survey = Survey();
        EXPECT_EQ(survey.partCount, c.count) << c.value;
        for (const PartSurvey& part : survey.parts) {
            EXPECT_EQ(part.shown, part.number <= c.shown) << c.value << " part " << part.number;
            if (!part.shown) {
                EXPECT_TRUE(part.lines.empty());
            }
        }
    }
    // The last case left a count of 3, so the 0 expected next can come only from the missing file.
    fs::remove(kit_.root() / "system/system.ini");
    EXPECT_EQ(Survey().partCount, 0);
}

// The start itself is 10:15:02, so a file has to show 10:15:04 or later to be listed.
TEST_F(AnswerSurveyTest, ListsOnlyFilesSavedStrictlyAfterTheExamStart) {
    kit_.PartCount("1");
    kit_.Part(1, "2", "", "実技", "1");
    kit_.ExamStart("2014/06/19 10:15:02");
    kit_.Answer("before.xlsx", {2014, 6, 19, 9, 0, 0});
    kit_.Answer("equal.xlsx", {2014, 6, 19, 10, 15, 2});
    // Seconds are cut to even: 10:15:03 shows as 10:15:02, equal to the start.
    kit_.Answer("odd.xlsx", {2014, 6, 19, 10, 15, 3});
    kit_.Answer("later.xlsx", {2014, 6, 19, 10, 15, 4});
    // An odd second again: 10:15:05 is cut to 10:15:04, still after the start, so the file is
    // listed and its line shows the cut time.
    kit_.Answer("data/a.xlsx", {2014, 6, 19, 10, 15, 5});

    const PartSurvey part = Survey().parts[0];
    EXPECT_THAT(
        LinesOf(part),
        ::testing::ElementsAre("", kHeading, "　・data\\a.xlsx （更新日時：2014/06/19 10:15:04）",
                               "　・later.xlsx （更新日時：2014/06/19 10:15:04）"));
    EXPECT_EQ(part.fileCount, 2);
    // One listed file is enough to drop both the confirmation and the notice, although this part
    // has the notice switched on.
    EXPECT_FALSE(part.needsConfirmation);
    EXPECT_EQ(part.notice, NotSavedNotice::kNone);
}

TEST_F(AnswerSurveyTest, TheTimeLineOfAFileInASubFolder) {
    kit_.PartCount("1");
    kit_.Part(1, "2");
    kit_.ExamStart("2014/06/19 10:00:00");
    kit_.Answer("data/a.xlsx", {2014, 6, 19, 10, 15, 2});
    EXPECT_EQ(LinesOf(Survey().parts[0])[2], "　・data\\a.xlsx （更新日時：2014/06/19 10:15:02）");
}

TEST_F(AnswerSurveyTest, AnEmptyExamStartListsNoReadableFile) {
    kit_.PartCount("1");
    kit_.Part(1, "2", "", "実技", "1");
    kit_.Answer("a.xlsx", {2024, 1, 1, 0, 0, 0});
    // The first pass has no start time in the kit at all, the second has the key with an empty
    // value; both must list nothing, even for a file from 2024.
    for (const bool withKey : {false, true}) {
        if (withKey) kit_.ExamStart("");
        const PartSurvey part = Survey().parts[0];
        EXPECT_EQ(part.fileCount, 0);
        EXPECT_EQ(part.notice, NotSavedNotice::kStandard);
    }
}

TEST_F(AnswerSurveyTest, HiddenAndDotFilesNeverAppear) {
    kit_.PartCount("1");
    kit_.Part(1, "2");
    kit_.ExamStart("2014/01/01 00:00:00");
    const Stamp later{2014, 6, 19, 10, 0, 0};
    kit_.Answer(".dot.xlsx", later);
    kit_.Answer(".~lock.other.xlsx#", later);
    kit_.Answer("shown.xlsx", later);
    // Files in a hidden folder are searched like others.
    kit_.Answer(".folder/inner.xlsx", later);
    // Samba's attribute word can hide a file that has no dot.
    const fs::path samba = kit_.Answer("samba-hidden.xlsx", later);
    // Where the file system takes no user attributes the call fails and nothing hides the file, so
    // the flag decides whether its line is expected.
    const bool xattrs = ::setxattr(samba.c_str(), "user.DOSATTRIB", "0x22", 4, 0) == 0;
    std::vector<std::string> expected = {
        "", kHeading, "　・.folder\\inner.xlsx （更新日時：2014/06/19 10:00:00）",
        "　・shown.xlsx （更新日時：2014/06/19 10:00:00）"};
    if (!xattrs) {
        expected.emplace_back("　・samba-hidden.xlsx （更新日時：2014/06/19 10:00:00）");
    }
    EXPECT_EQ(LinesOf(Survey().parts[0]), expected);
}

TEST_F(AnswerSurveyTest, ExclusionsAreExactRelativePathsPerPart) {
    kit_.PartCount("3");
    kit_.Part(1, "2", "", "一");
    kit_.Part(2, "2", "", "二");
    kit_.Part(3, "1", "", "知識");
    kit_.ExamStart("2014/01/01 00:00:00");
    const Stamp later{2014, 6, 19, 10, 0, 0};
    kit_.Answer("a.xlsx", later);
    kit_.Answer("B.xlsx", later);
    kit_.Answer("data/c.xlsx", later);
    kit_.Answer("表/ソ.xlsx", later);  // 0x5C trail bytes in both names
    // The "b.xlsx" entry does not match B.xlsx, as case counts here; the other three entries match
    // exactly, so B.xlsx alone remains.
    kit_.Exclude(1, {"a.xlsx", "b.xlsx", "data\\c.xlsx", "表\\ソ.xlsx"});
    // Neither entry matches data\c.xlsx: a folder's name does not exclude what is in it, and a
    // bare file name does not reach into subfolders. Part 2 therefore keeps all four files.
    kit_.Exclude(2, {"data", "c.xlsx"});

    const auto relativePaths = [&](int part) {
        std::vector<Text> paths;
        for (const AnswerFile& file : ListAnswerCandidates(kit_.folder(), part)) {
            paths.push_back(file.relativePath);
        }
        return paths;
    };
    EXPECT_EQ(relativePaths(1), std::vector<Text>{"B.xlsx"});
    // The order ignores case: a.xlsx comes before B.xlsx, which a comparison by bytes would turn
    // round.
    EXPECT_EQ(relativePaths(2),
              (std::vector<Text>{"a.xlsx", "B.xlsx", "data\\c.xlsx", Sjis("表\\ソ.xlsx")}));
    // A part without update_check.ini excludes nothing.
    EXPECT_EQ(ListAnswerCandidates(kit_.folder(), 3).size(), 4U);

    const AnswerSurvey survey = Survey();
    EXPECT_EQ(survey.parts[0].fileCount, 1);
    EXPECT_EQ(survey.parts[1].fileCount, 4);
    EXPECT_EQ(LinesOf(survey.parts[1])[5], "　・表\\ソ.xlsx （更新日時：2014/06/19 10:00:00）");
    EXPECT_EQ(LinesOf(survey.parts[2]), (std::vector<std::string>{"", "　　未受験"}));
    EXPECT_EQ(survey.lastPracticalPart, 2);
}

TEST_F(AnswerSurveyTest, AMissingPracticalFolderListsNothing) {
    kit_.PartCount("1");
    kit_.Part(1, "2", "", "実技");
    kit_.ExamStart("2014/01/01 00:00:00");
    // An absent folder is not an error: the candidate list is empty, and the survey words that
    // like a folder with nothing saved in it.
    EXPECT_TRUE(ListAnswerCandidates(kit_.folder(), 1).empty());
    EXPECT_EQ(LinesOf(Survey().parts[0]), (std::vector<std::string>{"", "　　未受験"}));
}

TEST_F(AnswerSurveyTest, AnUnreadableFileIsListedWhateverItsTime) {
    kit_.PartCount("2");
    kit_.Part(1, "2", "", "一", "1");
    kit_.Part(2, "2", "", "二", "1");
    kit_.Answer("old.xlsx", {2001, 1, 1, 0, 0, 0});
    const Text old = kit_.KitPath("old.xlsx");
    const std::string nativeOld = (kit_.practical() / "old.xlsx").string();
    kit_.Answer("other.xlsx", {2001, 1, 1, 0, 0, 0});
    // Both files date from 2001 and only this one is held, so any difference between them in the
    // lines comes from the hold.
    fakes_.openFiles.Set(old, FileHold::kHeldElsewhere);
    // No 試験時間 at all: only the held file is listed.
    AnswerSurvey survey = Survey();
    EXPECT_EQ(LinesOf(survey.parts[0]),
              (std::vector<std::string>{"", kHeading, "　・old.xlsx （" + kHeldOpen + "）"}));
    EXPECT_FALSE(survey.parts[0].needsConfirmation);
    // Two parts list the same folder: each file is asked about once per run.
    EXPECT_EQ(fakes_.openFiles.probedPathCount(), 2U);
    // A held file gives no time at all, which is why its line carries the request to save and
    // close in place of a date.
    EXPECT_EQ(ReadAnswerFileTime(nativeOld, fakes_.openFiles, {}), std::nullopt);

    fakes_.openFiles.Clear(old);
    survey = Survey();
    // Once released, the file is judged by its time again, and without a start time no readable
    // file is listed.
    EXPECT_EQ(survey.parts[0].fileCount, 0);
    const AnswerFileTime time = ReadAnswerFileTime(nativeOld, fakes_.openFiles, {});
    // Stops the test here if there is no time, since the next line reads the value.
    ASSERT_TRUE(time);
    EXPECT_EQ(FormatUpdateTime(*time), "2001/01/01 00:00:00");
}

TEST_F(AnswerSurveyTest, AFileHeldByAnotherProcessOrALockFileOfARunningOfficeIsUnreadable) {
    kit_.PartCount("1");
    kit_.Part(1, "2", "", "実技", "1");
    kit_.ExamStart("2014/06/19 10:00:00");
    const fs::path held = kit_.Answer("held.xlsx", {2014, 6, 19, 9, 0, 0});  // older than the start
    const fs::path locked = kit_.Answer("locked.ods", {2014, 6, 19, 11, 0, 0});
    // The real probe, and processes the test decides on: other tests of the
    // machine may well run LibreOffice meanwhile.
    const SystemOpenFileProbe probe;
    FakeAnswerServices fakes;
    auto survey = [&] {
        // The real probe sees files held by real processes, while the running programs stay faked,
        // so the test itself decides whether an office suite counts as running.
        const AnswerServices services{probe, fakes.windows, fakes.runningApps};
        return LinesOf(SurveyAnswerFiles(kit_.folder(), services).parts[0]);
    };
    const std::string lockedLine = "　・locked.ods （更新日時：2014/06/19 11:00:00）";

    HoldingChild child(held.string(), O_RDWR);
    // Without a child that really holds the file, the comparisons below would say nothing about
    // holds.
    ASSERT_TRUE(child.opened());
    // The temporary stream is closed at the end of this statement, so the lock file is complete on
    // disk before the first survey.
    std::ofstream(locked.parent_path() / ".~lock.locked.ods#") << ",user,host,19.06.2014 11:00,;";
    // A lock file a crashed suite left behind holds nothing.
    EXPECT_EQ(survey(), (std::vector<std::string>{
                            "", kHeading, "　・held.xlsx （" + kHeldOpen + "）", lockedLine}));
    // The lock file has not changed; the running program alone turns locked.ods from a dated line
    // into a held one.
    fakes.runningApps.Start("soffice.bin");
    EXPECT_EQ(survey(),
              (std::vector<std::string>{"", kHeading, "　・held.xlsx （" + kHeldOpen + "）",
                                        "　・locked.ods （" + kHeldOpen + "）"}));

    child.End();
    fs::remove(locked.parent_path() / ".~lock.locked.ods#");
    // soffice.bin still counts as running, so removing the lock file is what frees locked.ods.
    // held.xlsx, saved at 09:00 before the 10:00 start, vanishes as soon as it is no longer held.
    EXPECT_EQ(survey(), (std::vector<std::string>{"", kHeading, lockedLine}));
}

TEST_F(AnswerSurveyTest, NamesWithoutAShiftJisFormAreListedForRenaming) {
    kit_.PartCount("2");
    kit_.Part(1, "2", "", "一");
    kit_.Part(2, "1", "", "知識");
    kit_.KnowledgeAccepted(2);
    kit_.ExamStart("2014/01/01 00:00:00");
    kit_.Answer("円¥.xlsx", {2001, 1, 1, 0, 0, 0});      // "¥" would become a separator
    kit_.Answer("sub/\xFF.txt", {2001, 1, 1, 0, 0, 0});  // not even UTF-8
    // This is how 円¥.xlsx reads once converted, with "?" for the character that has no form. The
    // entry must not exclude the file, which is still listed below.
    kit_.Exclude(1, {"円?.xlsx"});
    const std::string rename = Utf8ForDisplay(RenameStateText());

    const AnswerSurvey survey = Survey();
    const PartSurvey& part = survey.parts[0];
    // Both files are older than the start and are listed all the same, as the rename request does
    // not depend on the time. The byte that is not UTF-8 is shown as U+FFFD.
    EXPECT_EQ(LinesOf(part), (std::vector<std::string>{
                                 "", kHeading, "　・sub\\\xEF\xBF\xBD.txt （" + rename + "）",
                                 "　・円¥.xlsx （" + rename + "）"}));
    EXPECT_EQ(Utf8ForDisplay(part.lines[3].text), "　・円?.xlsx （" + rename + "）");
    EXPECT_EQ(part.fileCount, 2);
    // Files to be renamed count as files but still ask for confirmation, unlike dated or held
    // ones.
    EXPECT_TRUE(part.needsConfirmation);
    EXPECT_EQ(LinesOf(survey.parts[1]), (std::vector<std::string>{"", "　　受験済み"}));
}

// Names Windows cannot create or tell apart get the rename lines; a name the
// line cannot spell in Shift_JIS as it is on disk is shown as it is there,
// and a decomposed name whose composed form has one is an answer file.
TEST_F(AnswerSurveyTest, NamesWindowsCannotHoldApartAreListedForRenamingAsOnDisk) {
    kit_.PartCount("1");
    kit_.Part(1, "2", "", "一");
    kit_.ExamStart("2014/01/01 00:00:00");
    const Stamp saved{2014, 6, 19, 10, 30, 0};
    // "a" and "a." collide because Windows drops a final period, and the two 第1問 names differ only
    // in U+301C against U+FF5E. The last name is か followed by the combining mark U+3099, expected
    // below as the single character が with an ordinary dated line.
    for (const char* name : {"memo.", "CON.txt", "a", "a.", "第1問\u301C.xlsx", "第1問\uFF5E.xlsx",
                             "\xE3\x81\x8B\xE3\x82\x99.txt"}) {
        kit_.Answer(name, saved);
    }
    const std::string windows =
        "Windowsでは使えない名前です（空白やピリオドで終わる名前、CON・NUL・COM1などの名前）。"
        "名前を変更してください";
    const std::string same = "同じ名前とみなされるファイルがほかにあります。名前を変更してください";

    const AnswerSurvey survey = Survey();
    const PartSurvey& part = survey.parts[0];
    std::vector<std::string> lines = LinesOf(part);
    // Sorting starts after the empty line and the heading, which must stay in front. The expected
    // list is sorted the same way, so the order of the files plays no part here.
    std::sort(lines.begin() + 2, lines.end());
    std::vector<std::string> expected = {
        "",
        kHeading,
        "　・が.txt （更新日時：2014/06/19 10:30:00）",
        "　・CON.txt （" + windows + "）",
        "　・a （" + same + "）",
        "　・a. （" + windows + "）",
        "　・memo. （" + windows + "）",
        "　・第1問\u301C.xlsx （" + same + "）",
        "　・第1問\uFF5E.xlsx （" + same + "）",
    };
    std::sort(expected.begin() + 2, expected.end());
    EXPECT_EQ(lines, expected);
    EXPECT_TRUE(part.needsConfirmation);
}

TEST(FormatUpdateTime, FixedWidthFields) {
    EXPECT_EQ(FormatUpdateTime({2014, 6, 9, 7, 5, 4, 0}), "2014/06/09 07:05:04");
    // A year below 1000 is padded to four digits, so the text keeps its width of 19 characters.
    EXPECT_EQ(FormatUpdateTime({999, 12, 31, 23, 59, 58, 0}), "0999/12/31 23:59:58");
}

}  // namespace
}  // namespace teishutsu
