/*
 * Checks how a submission file gets its name: the key is marked for added time, the kit's values
 * are joined with the venue, number, key and counter, and the counter moves past names already
 * taken. The fixture writes small ini files that the functions read again on each call, so a test
 * changes the result by rewriting a file between two calls. Names are compared as CP932 bytes, and
 * NativePath turns them into disk names where a test has to create a file.
 */
#include "submission/submission_name.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "answers/survey_kit.h"
#include "common/error.h"

namespace teishutsu {
namespace {

namespace fs = std::filesystem;
using testing_kit::SurveyKit;

// Makes a CP932 name readable in a failure message.
std::string Hex(const std::string& bytes) {
    static const char* const digits = "0123456789ABCDEF";
    std::string hex;
    for (const char c : bytes) {
        // Where char is signed, a byte such as 0x81 is negative and would index before the start
        // of digits.
        const auto b = static_cast<unsigned char>(c);
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    return hex;
}

TEST(MarkAddedTime, FirstCharacterBecomesTAndTheRestIsCutAtFourBytes) {
    struct Case {
        const char* key;
        const char* marked;
    } const cases[] = {
        {"K7Q2M9", "T7Q2M"}, {"ABCDE", "TBCDE"}, {"ABCD", "TBCD"}, {"AB", "TB"},
        {"A", "T"},          {"", "T"},          {"T", "T"},
    };
    // K7Q2M9 loses its K, the remaining 7Q2M9 is cut to 7Q2M, and T goes in front. An empty key
    // still gives T.
    for (const Case& c : cases) EXPECT_EQ(MarkAddedTime(c.key), c.marked) << c.key;
    // A cut never splits a double-byte character, and a double-byte first
    // character is replaced whole: the name must stay valid Shift_JIS.
    EXPECT_EQ(MarkAddedTime(Sjis("AB表CD")), "T" + Sjis("B表C"));
    // After the A is dropped, B, C and the two bytes of 表 fill the four exactly, so D falls away.
    EXPECT_EQ(MarkAddedTime(Sjis("ABC表D")), "T" + Sjis("BC表"));
    // Here 表 would take bytes four and five, so it is left out whole and three bytes remain.
    EXPECT_EQ(MarkAddedTime(Sjis("ABCD表")), "TBCD");
    EXPECT_EQ(MarkAddedTime(Sjis("鍵K7Q2M")), "TK7Q2");
}

class SubmissionNameTest : public ::testing::Test {
  protected:
    // Replaces the whole system.ini: a value not named in the call is empty afterwards.
    void System(const std::string& values) const { kit_.SystemIni(values); }
    void Setup(int n, const std::string& body) const {
        kit_.WriteCp932(fs::path("system") / std::to_string(n) / "setup.ini", body);
    }
    void ExamDate(const std::string& date) const {
        kit_.WriteCp932("system/shiken.ini", "[試験情報]\r\n試験日=" + date + "\r\n");
    }
    // OS is empty here, which shows as the double underscore in 2010__A.
    void Standard() const {
        System(
            "部数=3\r\n固有キー=K7Q2M9\r\n試験コード=XX\r\n級コード=02\r\nバージョン=2010\r\n"
            "OS=\r\nパターン=A\r\n");
        ExamDate("20110926");
    }

    SurveyKit kit_;
};

TEST_F(SubmissionNameTest, ComponentsAreJoinedAsTheyStandWithTheBracketsInShiftJis) {
    Standard();
    const Text name = SubmissionFileName(kit_.folder(), "12345", "101", "K7Q2M9", 1);
    // The escape \x6D ends before K because K is no hexadecimal digit; with a key starting with
    // 0-9 or A-F the literal would have to be split there.
    EXPECT_EQ(name, "12345_XX_02_2010__A_20110926_101\x81\x6DK7Q2M9\x81\x6E(1).jkp") << Hex(name);
    // Values read afresh on every call.
    ExamDate("20240601");
    EXPECT_EQ(SubmissionFileName(kit_.folder(), "12345", "101", "K7Q2M9", 12),
              "12345_XX_02_2010__A_20240601_101\x81\x6DK7Q2M9\x81\x6E(12).jkp");
    // A missing system.ini and shiken.ini leave every value empty.
    fs::remove_all(kit_.root() / "system");
    // Eight empty components still keep their seven underscores, so a value's position in the name
    // never shifts.
    EXPECT_EQ(SubmissionFileName(kit_.folder(), "", "", "", 1), "_______\x81\x6D\x81\x6E(1).jkp");
}

TEST_F(SubmissionNameTest, AddedTimeInAnyPartMarksTheKey) {
    Standard();
    EXPECT_EQ(SubmissionKey(kit_.folder(), 3), "K7Q2M9");
    // Neither zero nor a text that is no number counts as added time.
    Setup(1, "[試験時間]\r\nadd=0\r\n");
    Setup(2, "[試験時間]\r\nadd=abc\r\n");
    EXPECT_EQ(SubmissionKey(kit_.folder(), 3), "K7Q2M9");
    Setup(3, "[試験時間]\r\nadd=10\r\n");
    EXPECT_EQ(SubmissionKey(kit_.folder(), 3), "T7Q2M");
    // Only parts 1 to 部数 count.
    EXPECT_EQ(SubmissionKey(kit_.folder(), 2), "K7Q2M9");
    EXPECT_EQ(SubmissionKey(kit_.folder(), 0), "K7Q2M9");
    Setup(2, "[試験時間]\r\nadd=$1\r\n");  // IntOrDefault's hexadecimal form
    // Part 2 now has added time and lies within the two parts asked for, so the key is marked.
    EXPECT_EQ(SubmissionKey(kit_.folder(), 2), "T7Q2M");
}

TEST_F(SubmissionNameTest, TheCounterSkipsNamesThatAreTaken) {
    Standard();
    const auto name = [&](int counter) {
        return SubmissionFileName(kit_.folder(), "12345", "101", "K7Q2M9", counter);
    };
    const auto native = [&](int counter) { return kit_.root() / *NativePath(name(counter)); };
    EXPECT_EQ(ChooseSubmissionFileName(kit_.folder(), "12345", "101", "K7Q2M9").fileName, name(1));
    // The temporary stream creates the file and closes it at the end of the statement, so the name
    // is taken from the next line on.
    std::ofstream(native(1)) << "earlier";
    ChosenName chosen = ChooseSubmissionFileName(kit_.folder(), "12345", "101", "K7Q2M9");
    EXPECT_EQ(chosen.fileName, name(2));
    EXPECT_EQ(chosen.counter, 2);
    fs::create_directory(native(2));  // a folder takes the name as well
    std::ofstream(native(3)) << "earlier";
    EXPECT_EQ(ChooseSubmissionFileName(kit_.folder(), "12345", "101", "K7Q2M9").fileName, name(4));
    // The last argument is where the search starts: 7 is chosen although 4 to 6 are free.
    EXPECT_EQ(ChooseSubmissionFileName(kit_.folder(), "12345", "101", "K7Q2M9", 7).fileName,
              name(7));
    // A FIFO takes the name too.
    ASSERT_EQ(::mkfifo(native(7).c_str(), 0644), 0);
    EXPECT_EQ(ChooseSubmissionFileName(kit_.folder(), "12345", "101", "K7Q2M9", 7).fileName,
              name(8));

    // The search ends at its bound with a message instead of trying on.
    std::ofstream(native(kMaxSubmissionCounter)) << "earlier";
    try {
        // Starting at the bound, whose name is taken, reaches the end of the search without
        // creating thousands of files.
        ChooseSubmissionFileName(kit_.folder(), "12345", "101", "K7Q2M9", kMaxSubmissionCounter);
        ADD_FAILURE() << "a name past the bound";
    } catch (const Error& error) {
        EXPECT_EQ(Utf8ForDisplay(error.text()),
                  "提出用ファイル名の番号が上限の 9999 に達しました。プログラムのフォルダーにある"
                  "以前の提出用ファイルを、別の場所に移してください。");
    }
}

TEST_F(SubmissionNameTest, ValuesThatWouldChangeThePathAreRefused) {
    Standard();
    struct Case {
        const char* venue;
        const char* number;
        const char* os;
        const char* label;  // the value the error names
    } const cases[] = {
        {"12\\45", "101", "", "会場コード"}, {"12/45", "101", "", "会場コード"},
        {"..", "101", "", "会場コード"},     {"C:", "101", "", "会場コード"},
        {"12345", "1\r", "", "受験番号"},    {"12345", "1\t2", "", "受験番号"},
        {"12345", "1\x7F", "", "受験番号"},  {"12345", "101", "..\\..\\x", "OS"},
        {"12345", "101", "a/b", "OS"},
    };
    for (const Case& c : cases) {
        // Written for each case, so a bad OS value does not carry over into the next one.
        System(std::string("OS=") + c.os + "\r\n");
        try {
            SubmissionFileName(kit_.folder(), c.venue, c.number, "K", 1);
            ADD_FAILURE() << c.venue << " " << c.number << " " << c.os;
        } catch (const Error& error) {
            // The error text is CP932, so the label is converted before the search.
            EXPECT_NE(error.text().find(Sjis(c.label)), std::string::npos)
                << Utf8ForDisplay(error.text());
        }
    }
    // The key is checked too, and a name with no form on the disk is refused.
    EXPECT_THROW(SubmissionFileName(kit_.folder(), "12345", "101", "K\\..", 1), Error);
    // 0x81 is the first half of a double-byte character and has no meaning alone; the 300 letters
    // below exceed the 255 bytes that common Linux file systems allow a name.
    EXPECT_THROW(SubmissionFileName(kit_.folder(), "\x81", "101", "K", 1), Error);
    EXPECT_THROW(SubmissionFileName(kit_.folder(), std::string(300, 'A'), "101", "K", 1), Error);
    // The 0x5C second byte of 表 or ソ is part of its character.
    System("OS=表ソ\r\n");
    // The date is still the one from Standard(), because the loop rewrote system.ini and left
    // shiken.ini alone.
    EXPECT_EQ(SubmissionFileName(kit_.folder(), "12345", "101", "K", 1),
              Sjis("12345____表ソ__20110926_101［K］(1).jkp"));
}

}  // namespace
}  // namespace teishutsu
