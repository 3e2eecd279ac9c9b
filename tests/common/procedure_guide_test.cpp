/*
 * Compares ProcedureImageName and ProcedureStepTitle with tables that spell out the expected
 * picture file and step title by display type, part kind and screen, and for pictures also by a
 * flag. Two table tests walk the rows with several part kinds, and ByKind picks the column when
 * the display type is even. Titles are written here as UTF-8 and pass through Sjis before the
 * comparison, because that is the form the function returns. Two further tests pin the arguments
 * this program passes and the empty result for unknown types and screens.
 */
#include "common/procedure_guide.h"

#include <string>

#include <gtest/gtest.h>

namespace teishutsu {
namespace {

// The same six screens that have rows in the tables below. The unknown-type test runs through
// them, so an empty result there is due to the type and not to the screen.
const char* const kScreens[] = {"frmJPTP0020", "frmJPTP0030", "frmJPJP0030",
                                "frmJPTP0060", "frmTSMain",   "frmTSIF0050"};
// "1" and "2" have columns of their own; the other three must all fall to the other-kind column.
// "01" is here to show that the kind is compared as text and not as a number.
const char* const kPartKinds[] = {"1", "2", "", "3", "01"};

// The picture table for display types 1, 3 and 5, whatever the part kind.
struct OddImageRow {
    const char* screen;
    const char* flagTrue;
    const char* flagFalse;
};
// The flag matters in a single row: frmJPTP0060 gives procedure05.jpg when true and
// procedure05_1.jpg when false. The other rows repeat the name, which makes the test prove that
// the flag has no effect there.
const OddImageRow kOddImages[] = {
    {"frmJPTP0020", "procedure02.jpg", "procedure02.jpg"},
    {"frmJPTP0030", "procedure03.jpg", "procedure03.jpg"},
    {"frmJPJP0030", "procedure04.jpg", "procedure04.jpg"},
    {"frmJPTP0060", "procedure05.jpg", "procedure05_1.jpg"},
    {"frmTSMain", "procedure07.jpg", "procedure07.jpg"},
    {"frmTSIF0050", "procedure07.jpg", "procedure07.jpg"},
};

// The picture table for display types 2, 4 and 6.
struct EvenImageRow {
    const char* screen;
    // Each screen takes two rows, one per flag value. The flag changes the picture for frmJPTP0060
    // alone.
    bool flag;
    const char* knowledge;
    const char* practical;
    // Empty for the four screens whose picture depends on the kind; frmTSMain and frmTSIF0050 give
    // one picture whatever the kind.
    const char* otherKind;
};
const EvenImageRow kEvenImages[] = {
    {"frmJPTP0020", true, "procedure02.jpg", "procedure06.jpg", ""},
    {"frmJPTP0020", false, "procedure02.jpg", "procedure06.jpg", ""},
    {"frmJPTP0030", true, "procedure03.jpg", "procedure07.jpg", ""},
    {"frmJPTP0030", false, "procedure03.jpg", "procedure07.jpg", ""},
    {"frmJPJP0030", true, "procedure04.jpg", "procedure08.jpg", ""},
    {"frmJPJP0030", false, "procedure04.jpg", "procedure08.jpg", ""},
    {"frmJPTP0060", true, "procedure05.jpg", "procedure09.jpg", ""},
    {"frmJPTP0060", false, "procedure05_1.jpg", "procedure09_1.jpg", ""},
    {"frmTSMain", true, "procedure11.jpg", "procedure11.jpg", "procedure11.jpg"},
    {"frmTSMain", false, "procedure11.jpg", "procedure11.jpg", "procedure11.jpg"},
    {"frmTSIF0050", true, "procedure11.jpg", "procedure11.jpg", "procedure11.jpg"},
    {"frmTSIF0050", false, "procedure11.jpg", "procedure11.jpg", "procedure11.jpg"},
};

// The title table for display types 1, 3 and 5 (UTF-8).
struct OddTitleRow {
    const char* screen;
    const char* type1;
    const char* types3And5;
};
// The number in a title may differ between types that share a picture: frmTSMain shows
// procedure07.jpg for types 1, 3 and 5, but its title starts with 07 for type 1 and 06 for types 3
// and 5. frmJPTP0060 has pictures and no title, so its row expects empty text.
const OddTitleRow kOddTitles[] = {
    {"frmJPTP0020", "02 受験者情報入力", "02 受験者情報入力"},
    {"frmJPTP0030", "03 実技試験注意事項", "03 実技問題注意事項"},
    {"frmJPJP0030", "04 実技試験操作説明", "04 実技問題操作説明"},
    {"frmTSMain", "07 提出用ファイル作成", "06 提出用ファイル作成"},
    {"frmTSIF0050", "07 提出用ファイル作成", "06 提出用ファイル作成"},
    {"frmJPTP0060", "", ""},
};

// The title table for display types 2, 4 and 6; `*Other` is the title for a
// part kind other than "1" and "2".
struct EvenTitleRow {
    const char* screen;
    const char* type2Knowledge;
    const char* type2Practical;
    const char* type2Other;
    const char* types4And6Knowledge;
    const char* types4And6Practical;
    const char* types4And6Other;
};
const EvenTitleRow kEvenTitles[] = {
    {"frmJPTP0020", "02 受験者情報入力", "06 受験者情報確認", "", "02 受験者情報入力",
     "06 受験者情報確認", ""},
    {"frmJPTP0030", "03 知識試験注意事項", "07 実技試験注意事項", "", "03 知識問題注意事項",
     "07 実技問題注意事項", ""},
    {"frmJPJP0030", "04 知識試験操作説明", "08 実技試験操作説明", "", "04 知識問題操作説明",
     "08 実技問題操作説明", ""},
    {"frmTSMain", "11 提出用ファイル作成", "11 提出用ファイル作成", "11 提出用ファイル作成",
     "10 提出用ファイル作成", "10 提出用ファイル作成", "10 提出用ファイル作成"},
    {"frmTSIF0050", "11 提出用ファイル作成", "11 提出用ファイル作成", "11 提出用ファイル作成",
     "10 提出用ファイル作成", "10 提出用ファイル作成", "10 提出用ファイル作成"},
    {"frmJPTP0060", "", "", "", "", "", ""},
};

// Taking the kind as std::string makes == compare the characters and not the pointers. "01" and ""
// match neither branch and give `other`.
const char* ByKind(const std::string& kind, const char* knowledge, const char* practical,
                   const char* other) {
    return kind == "1" ? knowledge : kind == "2" ? practical : other;
}

// Both halves make 180 checks: 3 types, 6 rows, 5 kinds and 2 flags for the odd types, and 3
// types, 12 rows and 5 kinds for the even ones, where the flag is part of the row.
TEST(ProcedureImageName, EveryRowOfBothTables) {
    for (const char* type : {"1", "3", "5"}) {
        for (const OddImageRow& row : kOddImages) {
            for (const char* kind : kPartKinds) {
                EXPECT_EQ(ProcedureImageName(type, kind, row.screen, true), row.flagTrue)
                    << type << " " << row.screen << " kind " << kind;
                EXPECT_EQ(ProcedureImageName(type, kind, row.screen, false), row.flagFalse)
                    << type << " " << row.screen << " kind " << kind;
            }
        }
    }
    for (const char* type : {"2", "4", "6"}) {
        for (const EvenImageRow& row : kEvenImages) {
            for (const std::string kind : kPartKinds) {
                EXPECT_EQ(ProcedureImageName(type, kind, row.screen, row.flag),
                          ByKind(kind, row.knowledge, row.practical, row.otherKind))
                    << type << " " << row.screen << " " << row.flag << " kind " << kind;
            }
        }
    }
}

// Titles do not depend on a flag, so a row is checked once for each kind and type. Types 3 and 5
// share a column, as do 4 and 6, while 1 and 2 have their own.
TEST(ProcedureStepTitle, EveryRowOfBothTables) {
    for (const OddTitleRow& row : kOddTitles) {
        for (const char* kind : kPartKinds) {
            EXPECT_EQ(ProcedureStepTitle("1", kind, row.screen), Sjis(row.type1)) << row.screen;
            EXPECT_EQ(ProcedureStepTitle("3", kind, row.screen), Sjis(row.types3And5))
                << row.screen;
            EXPECT_EQ(ProcedureStepTitle("5", kind, row.screen), Sjis(row.types3And5))
                << row.screen;
        }
    }
    for (const EvenTitleRow& row : kEvenTitles) {
        for (const std::string kind : kPartKinds) {
            const char* type2 =
                ByKind(kind, row.type2Knowledge, row.type2Practical, row.type2Other);
            const char* types4And6 =
                ByKind(kind, row.types4And6Knowledge, row.types4And6Practical, row.types4And6Other);
            EXPECT_EQ(ProcedureStepTitle("2", kind, row.screen), Sjis(type2)) << row.screen;
            EXPECT_EQ(ProcedureStepTitle("4", kind, row.screen), Sjis(types4And6)) << row.screen;
            EXPECT_EQ(ProcedureStepTitle("6", kind, row.screen), Sjis(types4And6)) << row.screen;
        }
    }
}

TEST(ProcedureGuide, WhatThisProgramAsksFor) {
    // Both screens of this program pass an empty part kind and the flag false.
    struct Case {
        const char* type;
        const char* image;
        const char* title;
    };
    // The picture follows from the type being odd or even, but the title also sets types 1 and 2
    // apart: types 2 and 4 both show procedure11.jpg, with titles starting 11 and 10.
    const Case cases[] = {
        {"1", "procedure07.jpg", "07 提出用ファイル作成"},
        {"2", "procedure11.jpg", "11 提出用ファイル作成"},
        {"3", "procedure07.jpg", "06 提出用ファイル作成"},
        {"4", "procedure11.jpg", "10 提出用ファイル作成"},
        {"5", "procedure07.jpg", "06 提出用ファイル作成"},
        {"6", "procedure11.jpg", "10 提出用ファイル作成"},
    };
    for (const Case& c : cases) {
        for (const char* screen : {"frmTSMain", "frmTSIF0050"}) {
            EXPECT_EQ(ProcedureImageName(c.type, "", screen, false), c.image) << c.type;
            EXPECT_EQ(ProcedureStepTitle(c.type, "", screen), Sjis(c.title)) << c.type;
        }
    }
}

TEST(ProcedureGuide, UnknownTypesAndScreensGiveNothing) {
    // Close misses of valid types: "11" begins with one, " 1" and "1 " would match if blanks were
    // trimmed, the full-width digit is another character, and "01" would match if the text were
    // read as a number.
    for (const char* type : {"", "0", "7", "11", " 1", "1 ", "１", "01"}) {
        for (const char* screen : kScreens) {
            for (const char* kind : kPartKinds) {
                EXPECT_EQ(ProcedureImageName(type, kind, screen, true), "") << type;
                EXPECT_EQ(ProcedureImageName(type, kind, screen, false), "") << type;
                EXPECT_EQ(ProcedureStepTitle(type, kind, screen), "") << type;
            }
        }
    }
    // Screen ids compare exactly.
    for (const char* screen : {"frmtsmain", "FRMTSMAIN", "frmTSMain ", "", "frmTSIF0060"}) {
        // One type from each table, with part kind "1", which has a picture for the known screens.
        // An empty result therefore comes from the screen id.
        for (const char* type : {"1", "2"}) {
            EXPECT_EQ(ProcedureImageName(type, "1", screen, false), "") << screen;
            EXPECT_EQ(ProcedureStepTitle(type, "1", screen), "") << screen;
        }
    }
}

}  // namespace
}  // namespace teishutsu
