/*
 * Tests how a candidate's entry is checked, how the lists behind the birth-date choices are built,
 * and how the entry is saved to and read back from system\shiken.ini. The first tests pass plain
 * values to functions and compare the result, mostly from tables of cases. Those on the
 * EntryKitTest fixture work on real files in a scratch folder, with a scripted presenter in place
 * of the message box and a fixed clock in place of the time of day. Expected Japanese text is
 * written as UTF-8 and passes through Sjis, because the code under test holds its text as CP932
 * bytes.
 */
#include "common/candidate_entry.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "scratch_folder.h"

#include "common/error.h"
#include "common/ini_file.h"
#include "common/kit_path.h"
#include "common/messages.h"
#include "platform/file_system.h"
#include "scripted_presenter.h"

namespace teishutsu {
namespace {

namespace fs = std::filesystem;

// The baseline for the table of problems and for the save tests. It has to pass every check, so
// that a problem found in a changed copy comes from the change alone.
CandidateEntry ValidEntry() {
    CandidateEntry entry;
    entry.venueCode = "12345";
    entry.examineeNumber = "0012";
    entry.surname = Sjis("山田");
    entry.givenName = Sjis("太郎");
    entry.birthYear = "1990";
    entry.birthMonth = "2";
    entry.birthDay = "28";
    entry.gender = Gender::kMale;
    return entry;
}

// Only the first problem is reported. With venue code and number both empty the venue code is
// named, and with both names empty the surname is; a wholly missing birth date puts the focus on
// the year, the first of its three fields.
TEST(FindEntryProblem, ChecksInOrderWithTheirMessageAndFocus) {
    using F = EntryField;
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*change)(CandidateEntry&);
        Text message;  // empty: the entry passes
        // Also empty for the missing gender, which has a message but no field to go to.
        std::optional<EntryField> focus;
    };
    // The venue code needs five half-width characters that read as a number, so "-1234" passes
    // with its sign, while five full-width digits, which take ten bytes in CP932, do not. The
    // number has no such length limit, but "-999999" is refused although it looks numeric, as it
    // equals the value the converter gives for text it cannot read. A field listed in
    // withoutCp932Form is refused even though its text here is still the valid one.
    const Case cases[] = {
        {"valid", [](CandidateEntry&) {}, {}, {}},
        {"signed venue code", [](CandidateEntry& e) { e.venueCode = "-1234"; }, {}, {}},
        {"blank surname", [](CandidateEntry& e) { e.surname = " "; }, {}, {}},
        {"female", [](CandidateEntry& e) { e.gender = Gender::kFemale; }, {}, {}},
        {"venue empty, number empty",
         [](CandidateEntry& e) { e.venueCode.clear(), e.examineeNumber.clear(); },
         messages::VenueCodeEmpty(), F::kVenueCode},
        {"venue four digits", [](CandidateEntry& e) { e.venueCode = "1234"; },
         messages::VenueCodeNotFiveHalfWidth(), F::kVenueCode},
        {"venue six digits", [](CandidateEntry& e) { e.venueCode = "123456"; },
         messages::VenueCodeNotFiveHalfWidth(), F::kVenueCode},
        {"venue full-width digits", [](CandidateEntry& e) { e.venueCode = Sjis("１２３４５"); },
         messages::VenueCodeNotFiveHalfWidth(), F::kVenueCode},
        {"venue letters", [](CandidateEntry& e) { e.venueCode = "abcde"; },
         messages::VenueCodeNotFiveHalfWidth(), F::kVenueCode},
        {"venue is the converter's default", [](CandidateEntry& e) { e.venueCode = "999999"; },
         messages::VenueCodeNotFiveHalfWidth(), F::kVenueCode},
        {"venue without CP932 form",
         [](CandidateEntry& e) { e.withoutCp932Form = {EntryField::kVenueCode}; },
         messages::VenueCodeNotFiveHalfWidth(), F::kVenueCode},
        {"number empty", [](CandidateEntry& e) { e.examineeNumber.clear(); },
         messages::ExamineeNumberEmpty(), F::kExamineeNumber},
        {"number with a letter", [](CandidateEntry& e) { e.examineeNumber = "12a"; },
         messages::ExamineeNumberNotNumeric(), F::kExamineeNumber},
        {"number is the converter's default",
         [](CandidateEntry& e) { e.examineeNumber = "-999999"; },
         messages::ExamineeNumberNotNumeric(), F::kExamineeNumber},
        {"long number", [](CandidateEntry& e) { e.examineeNumber = "1234567890"; }, {}, {}},
        {"surname empty", [](CandidateEntry& e) { e.surname.clear(), e.givenName.clear(); },
         messages::SurnameEmpty(), F::kSurname},
        {"surname without CP932 form",
         [](CandidateEntry& e) { e.withoutCp932Form = {EntryField::kSurname}; },
         Sjis("E11姓に使用できない文字が含まれています。"), F::kSurname},
        {"given name empty", [](CandidateEntry& e) { e.givenName.clear(); },
         messages::GivenNameEmpty(), F::kGivenName},
        {"given name without CP932 form",
         [](CandidateEntry& e) { e.withoutCp932Form = {EntryField::kGivenName}; },
         Sjis("E11名に使用できない文字が含まれています。"), F::kGivenName},
        {"line break pasted into the surname",
         [](CandidateEntry& e) { e.surname = Sjis("山田\r\n"); }, messages::SurnameWithoutSjis(),
         F::kSurname},
        {"tab inside the given name", [](CandidateEntry& e) { e.givenName = Sjis("太\t郎"); },
         messages::GivenNameWithoutSjis(), F::kGivenName},
        {"delete character in the given name",
         [](CandidateEntry& e) { e.givenName = Sjis("太郎\x7F様"); },
         messages::GivenNameWithoutSjis(), F::kGivenName},
        // The given name is stored trimmed of controls at its ends: nothing is left to refuse.
        {"line break after the given name",
         [](CandidateEntry& e) { e.givenName = Sjis(" 太郎\r\n"); },
         {},
         {}},
        {"no birth date at all",
         [](CandidateEntry& e) { e.birthYear.clear(), e.birthMonth.clear(), e.birthDay.clear(); },
         messages::BirthDateIncomplete(), F::kBirthYear},
        {"month missing", [](CandidateEntry& e) { e.birthMonth.clear(), e.birthDay.clear(); },
         messages::BirthDateIncomplete(), F::kBirthMonth},
        {"day missing", [](CandidateEntry& e) { e.birthDay.clear(); },
         messages::BirthDateIncomplete(), F::kBirthDay},
        {"year missing, month chosen", [](CandidateEntry& e) { e.birthYear.clear(); },
         messages::BirthDateIncomplete(), F::kBirthYear},
        {"no gender", [](CandidateEntry& e) { e.gender = Gender::kNone; },
         messages::GenderNotChosen(), std::nullopt},
    };
    for (const Case& c : cases) {
        // A fresh entry for each case, so that no change carries over into the next one.
        CandidateEntry entry = ValidEntry();
        c.change(entry);
        const std::optional<EntryProblem> problem = FindEntryProblem(entry);
        // An empty message marks an entry that must pass; there is no problem to look into, so the
        // remaining checks are skipped.
        if (c.message.empty()) {
            EXPECT_FALSE(problem) << c.name;
            continue;
        }
        // Must be fatal: the next lines dereference the optional. It ends the whole test, so later
        // cases do not run after such a failure.
        ASSERT_TRUE(problem) << c.name;
        EXPECT_EQ(problem->message, c.message) << c.name;
        EXPECT_EQ(problem->focus, c.focus) << c.name;
    }
}

// Only the two ends are trimmed, so the space inside "太 郎" stays. The full-width space is a
// two-byte CP932 character, 0x81 0x40, and neither byte is a blank or a control. A name of blanks
// alone becomes empty.
TEST(TrimGivenName, RemovesSpacesAndControlsButNotFullWidthSpace) {
    EXPECT_EQ(TrimGivenName(Sjis(" \t太郎 \r")), Sjis("太郎"));
    EXPECT_EQ(TrimGivenName(Sjis("　太郎　")), Sjis("　太郎　"));
    EXPECT_EQ(TrimGivenName(Sjis(" 太 郎 ")), Sjis("太 郎"));
    EXPECT_EQ(TrimGivenName("   "), "");
    EXPECT_EQ(TrimGivenName(""), "");
}

// Each era is given by its first year and its name. The year within an era is the year minus the
// first year plus one, so 2020 becomes 2020 - 2019 + 1 = 2, shown as 02.
const std::vector<EraStart> kEras = {{"1868", Sjis("明治")},
                                     {"1912", Sjis("大正")},
                                     {"1926", Sjis("昭和")},
                                     {"1989", Sjis("平成")},
                                     {"2019", Sjis("令和")}};

// Both ends of the range are included: 2020 down to 1900 makes 121 entries, and index i holds the
// year 2020 - i. A year in which an era begins belongs wholly to the new era: 1989 is 平成01, while
// 1988 is still 昭和63 (1988 - 1926 + 1).
TEST(BuildBirthYearList, NewestFirstWithTheEraOfEachYear) {
    const ChoiceList list = BuildBirthYearList(kEras, "1900", "2020");
    ASSERT_EQ(list.items.size(), 121U);
    ASSERT_EQ(list.values.size(), 121U);
    EXPECT_EQ(list.values.front(), "2020");
    EXPECT_EQ(list.values.back(), "1900");
    EXPECT_EQ(list.items[0], Sjis("2020 (令和02)年"));
    EXPECT_EQ(list.items[1], Sjis("2019 (令和01)年"));
    EXPECT_EQ(list.items[2], Sjis("2018 (平成30)年"));
    EXPECT_EQ(list.items[30], Sjis("1990 (平成02)年"));
    EXPECT_EQ(list.items[31], Sjis("1989 (平成01)年"));
    EXPECT_EQ(list.items[32], Sjis("1988 (昭和63)年"));
    EXPECT_EQ(list.items[120], Sjis("1900 (明治33)年"));
}

// The era year is padded to two digits but not cut to them: 1990 - 1868 + 1 gives 123. With 1989
// listed before 1926, both keys are not after 1990 and the later entry wins, hence 1990 - 1926 + 1
// = 65.
TEST(BuildBirthYearList, EraRulesAtTheEdges) {
    // Before the first era: the year alone, with a space before 年.
    EXPECT_EQ(BuildBirthYearList({{"1901", Sjis("X")}}, "1900", "1901").items,
              (std::vector<Text>{Sjis("1901 (X01)年"), Sjis("1900 年")}));
    // No era section at all.
    EXPECT_EQ(BuildBirthYearList({}, "1900", "1900").items, std::vector<Text>{Sjis("1900 年")});
    // The last key in file order that is not after the year wins, ascending or not.
    EXPECT_EQ(
        BuildBirthYearList({{"1989", Sjis("平成")}, {"1926", Sjis("昭和")}}, "1990", "1990").items,
        std::vector<Text>{Sjis("1990 (昭和65)年")});
    // An era year above 99 keeps all its digits.
    EXPECT_EQ(BuildBirthYearList({{"1868", Sjis("明治")}}, "1990", "1990").items,
              std::vector<Text>{Sjis("1990 (明治123)年")});
    // A first year after the last year gives no years.
    const ChoiceList none = BuildBirthYearList(kEras, "2000", "1999");
    // Items and values are parallel lists, so both have to be empty together.
    EXPECT_TRUE(none.items.empty());
    EXPECT_TRUE(none.values.empty());
    // Blanks and a sign are accepted like any whole number.
    EXPECT_EQ(BuildBirthYearList({}, " +1999", "1999").values, std::vector<Text>{"1999"});
}

// A bad number is an error and is not skipped. The first case has a usable era before the bad key
// and still fails, and an empty last year is refused like any other text that is not a whole
// number.
TEST(BuildBirthYearList, ANumberThatIsNotWholeNamesItsSetting) {
    struct Case {
        std::vector<EraStart> eras;
        Text first;
        Text last;
        // The part of the error text that differs by case; the file name in front of it is the
        // same for all and is added in the comparison.
        Text named;
    };
    const Case cases[] = {
        {{{"1989", Sjis("平成")}, {"19x9", Sjis("令和")}},
         "1900",
         "2020",
         Sjis("[年度] のキー '19x9' は有効な整数値ではありません。")},
        {kEras, "abc", "2020", Sjis("[生年月日] 開始 の値 'abc' は有効な整数値ではありません。")},
        {kEras, "1900", "", Sjis("[生年月日] 終了 の値 '' は有効な整数値ではありません。")},
        {kEras, "1900", "2020.5",
         Sjis("[生年月日] 終了 の値 '2020.5' は有効な整数値ではありません。")},
    };
    for (const Case& c : cases) {
        try {
            BuildBirthYearList(c.eras, c.first, c.last);
            // Reached only when nothing was thrown. ADD_FAILURE does not end the test, so the
            // remaining cases still run.
            ADD_FAILURE() << "no error for " << c.first << " " << c.last;
        } catch (const Error& error) {
            EXPECT_EQ(error.text(), Sjis("system\\system.ini の ") + c.named);
        }
    }
}

// The shown text is padded to two digits but the value is not. The values must keep the plain
// form, since IndexOfValue compares text and would not find "2" in a list holding "02".
TEST(BuildMonthList, TwelveMonthsWithPlainValues) {
    const ChoiceList list = BuildMonthList();
    ASSERT_EQ(list.items.size(), 12U);
    EXPECT_EQ(list.items.front(), Sjis("01月"));
    EXPECT_EQ(list.items.back(), Sjis("12月"));
    EXPECT_EQ(list.values.front(), "1");
    EXPECT_EQ(list.values[9], "10");
}

// February follows the Gregorian rule: 2000 is divisible by 400 and has 29 days, 1900 only by 100
// and has 28. A year 0 or a month 13 gives an empty list and no error.
TEST(BuildDayList, DaysOfTheMonth) {
    struct Case {
        Text year;
        Text month;
        std::size_t days;
    };
    const Case cases[] = {{"2000", "2", 29}, {"1900", "2", 28}, {"2001", "2", 28},
                          {"2024", "2", 29}, {"1990", "4", 30}, {"1990", "12", 31},
                          {"0", "1", 0},     {"1990", "13", 0}};
    for (const Case& c : cases) {
        const ChoiceList list = BuildDayList(c.year, c.month);
        EXPECT_EQ(list.items.size(), c.days) << c.year << "/" << c.month;
        EXPECT_EQ(list.values.size(), c.days) << c.year << "/" << c.month;
    }
    const ChoiceList april = BuildDayList("1990", "4");
    EXPECT_EQ(april.items.front(), Sjis("01日"));
    EXPECT_EQ(april.items.back(), Sjis("30日"));
    EXPECT_EQ(april.values.front(), "1");
    EXPECT_EQ(april.values.back(), "30");
}

// Takes the old zero-based index and the number of days in the new month. The result is the
// smaller of the index and the count minus one, so index 30 with 28 days becomes 27. No choice
// (-1) stays no choice, and an empty month gives -1 too.
TEST(KeptDayIndex, KeepsTheDayOrTakesTheLastOne) {
    EXPECT_EQ(KeptDayIndex(30, 30), 29);  // day 31 in a 30-day month becomes 30
    EXPECT_EQ(KeptDayIndex(30, 28), 27);
    EXPECT_EQ(KeptDayIndex(4, 28), 4);
    EXPECT_EQ(KeptDayIndex(-1, 31), -1);
    EXPECT_EQ(KeptDayIndex(3, 0), -1);
}

// The match is on the text and not on the number, so "02" does not find "2".
TEST(IndexOfValue, FindsOrGivesMinusOne) {
    const std::vector<Text> values = {"1", "2", "3"};
    EXPECT_EQ(IndexOfValue(values, "2"), 1);
    EXPECT_EQ(IndexOfValue(values, "02"), -1);
    EXPECT_EQ(IndexOfValue({}, "1"), -1);
}

// A kit folder in a temporary directory with its system\ folder.
class EntryKitTest : public ::testing::Test {
  protected:
    // The scratch folder must exist before anything is placed in it. A fatal failure here keeps
    // the test body from running.
    void SetUp() override {
        root_ = testing_support::MakeScratchFolder("teishutsu-entry-");
        ASSERT_FALSE(root_.empty());
        fs::create_directories(root_ / "system");
        // The same folder in two forms: root_ for the test's own file access, folder_ for the
        // functions under test.
        folder_.path = *KitPathFromNative(testing_support::NativeOf(root_));
        AddTrailingBackslash(folder_.path);
    }
    void TearDown() override { fs::remove_all(root_); }

    Text ShikenIni() const { return folder_.Join("system\\shiken.ini"); }
    // The default tells a key that is absent ("<missing>") from one stored with an empty value
    // (""); the tests below rely on both.
    Text Saved(const char* key) const {
        return ReadIniValue(folder_, "system\\shiken.ini", Sjis("受験者情報"), Sjis(key),
                            "<missing>");
    }
    // Binary mode keeps the CR LF of the literals as written, and Sjis turns them into the CP932
    // bytes the kit's files hold. The parent folder must already exist.
    void WriteFile(const fs::path& relative, const std::string& utf8) const {
        std::ofstream(root_ / relative, std::ios::binary) << Sjis(utf8);
    }
    // Returns the raw CP932 bytes, so a comparison covers line ends too. If the log cannot be
    // opened the result is empty.
    std::string ReadLog() const {
        std::ifstream in(root_ / "system" / "log.txt", std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    fs::path root_;
    ProgramFolder folder_;
    // The fixed time is 2024/05/06 07:08:09.010. It makes the log line exact and sets the last
    // birth year where system.ini gives none.
    FixedClock clock_{LocalTime{2024, 5, 6, 7, 8, 9, 10}};
};

TEST_F(EntryKitTest, SavesKeysInOrderWithTheGivenNameTrimmed) {
    CandidateEntry entry = ValidEntry();
    entry.givenName = Sjis("  太郎 ");
    ScriptedPresenter presenter;
    ASSERT_TRUE(SaveCandidateEntry(folder_, entry, presenter, nullptr, clock_));
    EXPECT_TRUE(presenter.shown.empty());

    // The order of the keys is checked apart from their values, as reading by name would not
    // notice a changed order.
    const std::vector<Text> keys = ListIniKeys(folder_, "system\\shiken.ini", Sjis("受験者情報"));
    const std::vector<Text> expected = {Sjis("会場コード"), Sjis("受験番号"), Sjis("姓"),
                                        Sjis("名"),         Sjis("年"),       Sjis("月"),
                                        Sjis("日"),         Sjis("性別")};
    EXPECT_EQ(keys, expected);
    EXPECT_EQ(Saved("受験番号"), "0012");
    EXPECT_EQ(Saved("名"), Sjis("太郎"));
    EXPECT_EQ(Saved("性別"), "1");

    // Reading back closes the round trip: the gender stored as "1" becomes kMale again, and the
    // given name comes back in its trimmed form.
    const CandidateEntry loaded = ReadSavedEntry(folder_);
    EXPECT_EQ(loaded.venueCode, "12345");
    EXPECT_EQ(loaded.examineeNumber, "0012");
    EXPECT_EQ(loaded.surname, Sjis("山田"));
    EXPECT_EQ(loaded.givenName, Sjis("太郎"));
    EXPECT_EQ(loaded.birthYear, "1990");
    EXPECT_EQ(loaded.birthMonth, "2");
    EXPECT_EQ(loaded.birthDay, "28");
    EXPECT_EQ(loaded.gender, Gender::kMale);
}

// Typed fields and choices are treated differently. An empty number or name overwrites what was
// stored, while a birth date or gender that was not chosen leaves the old value in place.
TEST_F(EntryKitTest, AnEntryWithOnlyAVenueCodeLeavesTheChoicesAsTheyWere) {
    WriteFile("system/shiken.ini",
              "[試験情報]\r\n試験日=20240506\r\n[受験者情報]\r\n会場コード=99999\r\n"
              "姓=佐藤\r\n年=1980\r\n月=3\r\n日=4\r\n性別=2\r\n");
    CandidateEntry entry;
    entry.venueCode = "12345";
    ScriptedPresenter presenter;
    ASSERT_TRUE(SaveCandidateEntry(folder_, entry, presenter, nullptr, clock_));
    EXPECT_EQ(Saved("会場コード"), "12345");
    EXPECT_EQ(Saved("受験番号"), "");
    EXPECT_EQ(Saved("姓"), "");
    EXPECT_EQ(Saved("名"), "");
    EXPECT_EQ(Saved("年"), "1980");
    EXPECT_EQ(Saved("月"), "3");
    EXPECT_EQ(Saved("日"), "4");
    EXPECT_EQ(Saved("性別"), "2");
    // A key in another section of the same file has to survive the save.
    EXPECT_EQ(ReadIniValue(folder_, "system\\shiken.ini", Sjis("試験情報"), Sjis("試験日")),
              "20240506");
    EXPECT_EQ(ReadSavedEntry(folder_).gender, Gender::kFemale);
}

TEST_F(EntryKitTest, AFailedWriteIsLoggedAndShownAndStopsTheSave) {
    // A folder where the file should be cannot be replaced, even by root.
    fs::create_directories(root_ / "system" / "shiken.ini");
    int waits = 0;
    // The last argument of the call below replaces the wait between retries, so the test counts
    // the waits and does not spend the time.
    ScriptedPresenter presenter;
    EXPECT_FALSE(SaveCandidateEntry(folder_, ValidEntry(), presenter, nullptr, clock_,
                                    [&](std::chrono::milliseconds) { ++waits; }));
    // Ten retries of the first key, then nothing more is attempted.
    EXPECT_EQ(waits, 10);

    // The box and the log carry the same error text in different frames. The box drops the code
    // E11 and sets an empty line before the error; the log keeps the code and lets the error
    // follow directly. The log did not exist before, so it starts with its header.
    const Text errorText = ShikenIni() + Sjis(" に書き込めません");
    ASSERT_EQ(presenter.shown.size(), 1U);
    EXPECT_EQ(presenter.shown[0].caption, Sjis("エラー"));
    EXPECT_EQ(presenter.shown[0].message,
              Sjis("システム情報の書き込みに失敗しました。\r\n\r\n") + errorText);
    EXPECT_EQ(ReadLog(), Sjis("以下のログを検出しました。\r\n\r\n2024/05/06\t07:08:09.010\t") +
                             Sjis("TSMain：E11システム情報の書き込みに失敗しました。") + errorText +
                             "\r\n");
}

// The name in the entry is valid text; the mark in withoutCp932Form alone stops the save. Keys are
// written one after another with no undo, so the file ends up with the new surname beside the old
// given name.
TEST_F(EntryKitTest, ANameWithoutCp932FormIsNotStoredChanged) {
    WriteFile("system/shiken.ini", "[受験者情報]\r\n名=花子\r\n");
    CandidateEntry entry = ValidEntry();
    entry.withoutCp932Form = {EntryField::kGivenName};
    ScriptedPresenter presenter;
    EXPECT_FALSE(SaveCandidateEntry(folder_, entry, presenter, nullptr, clock_));
    // The keys before it are written, the name and the keys after it are not.
    EXPECT_EQ(Saved("姓"), Sjis("山田"));
    EXPECT_EQ(Saved("名"), Sjis("花子"));
    EXPECT_EQ(Saved("年"), "<missing>");
    ASSERT_EQ(presenter.shown.size(), 1U);
    EXPECT_EQ(presenter.shown[0].message,
              Sjis("システム情報の書き込みに失敗しました。\r\n\r\n「名」に Shift_JIS "
                   "で保存できない文字が含まれています。"));
}

TEST_F(EntryKitTest, ReadsSavedEntryAndBirthYearsFromTheKit) {
    // With no shiken.ini yet, reading gives an empty entry and no error.
    EXPECT_EQ(ReadSavedEntry(folder_).venueCode, "");
    WriteFile("system/shiken.ini", "[受験者情報]\r\n性別=3\r\n名= 太郎 \r\n");
    // Only known codes are taken: a stored gender of 3 counts as not chosen.
    EXPECT_EQ(ReadSavedEntry(folder_).gender, Gender::kNone);

    // 年度 in file order; 生年月日 missing: 1900 to the clock's year.
    WriteFile("system/system.ini", "[年度]\r\n1989=平成\r\n2019=令和\r\n1926=昭和\r\n");
    // The range 1900 to 2024 makes 125 entries. Since 1926 is the last key in the file, it wins
    // over 2019 as well, and 2024 - 1926 + 1 gives 昭和99.
    ChoiceList list = ReadBirthYearList(folder_, clock_);
    ASSERT_EQ(list.items.size(), 125U);
    EXPECT_EQ(list.items.front(), Sjis("2024 (昭和99)年"));
    EXPECT_EQ(list.items.back(), Sjis("1900 年"));

    WriteFile("system/system.ini",
              "[年度]\r\n1989=平成\r\n[生年月日]\r\n開始=1989\r\n終了=1990\r\n");
    list = ReadBirthYearList(folder_, clock_);
    EXPECT_EQ(list.items, (std::vector<Text>{Sjis("1990 (平成02)年"), Sjis("1989 (平成01)年")}));

    WriteFile("system/system.ini", "[生年月日]\r\n開始=昭和\r\n");
    // A start year that is present but not a number is an error; the default of 1900 is for a
    // missing one.
    EXPECT_THROW(ReadBirthYearList(folder_, clock_), Error);
}

}  // namespace
}  // namespace teishutsu
