#include "common/native_name.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/cp932.h"

namespace teishutsu {
namespace {

struct NameCase {
    const char* name;
    NameProblem problem;
};

TEST(ProblemOfName, NamesWindowsCannotCreateAreTheirOwnProblem) {
    using P = NameProblem;
    const NameCase cases[] = {
        {"memo.txt", P::kNone},
        {"報告書.txt", P::kNone},
        {"10:30.txt", P::kWindowsCharacter},
        {"café.txt", P::kNoShiftJisForm},
        // The system drops a trailing space or dot: the file cannot be made.
        {"memo.", P::kWindowsName},
        {"報告書.txt ", P::kWindowsName},
        {"フォルダ. ", P::kWindowsName},
        {"...", P::kWindowsName},
        {" ", P::kWindowsName},
        {"memo　", P::kNone},  // a full-width space is an ordinary character
        // Device names in any case, alone, before an extension or before the
        // spaces Windows drops ahead of the first dot.
        {"CON", P::kWindowsName},
        {"nul", P::kWindowsName},
        {"aux", P::kWindowsName},
        {"Prn", P::kWindowsName},
        {"CON.txt", P::kWindowsName},
        {"CON.tar.gz", P::kWindowsName},
        {"CON .txt", P::kWindowsName},
        {"COM1.xlsx", P::kWindowsName},
        {"com9", P::kWindowsName},
        {"Lpt1.doc", P::kWindowsName},
        {"LPT9", P::kWindowsName},
        {"COM0", P::kNone},
        {"LPT0.txt", P::kNone},
        {"COM10", P::kNone},
        {"CONX", P::kNone},
        {"XCON", P::kNone},
        {"CON-1.txt", P::kNone},
        {".CON", P::kNone},
        {"ＣＯＮ.txt", P::kNone},
        // A decomposed name whose composed form has a Shift_JIS form.
        {"\xE3\x81\x8B\xE3\x82\x99\xE3\x81\x8D\xE3\x82\x99.txt", P::kNone},
    };
    for (const NameCase& c : cases) EXPECT_EQ(ProblemOfName(c.name), c.problem) << c.name;
}

struct PairCase {
    const char* what;
    const char* first;
    const char* second;
    bool same;
};

// The forms compared are those of the names' CP932 forms, what the receiving
// side creates.
TEST(ReceivingSideForm, PairsWindowsFoldsIntoOneNameMeet) {
    const PairCase cases[] = {
        {"ASCII case", "Report.xlsx", "report.XLSX", true},
        {"a trailing dot", "memo", "memo.", true},
        {"a trailing space", "報告書.txt", "報告書.txt ", true},
        {"dots and spaces mixed", "x", "x. .", true},
        {"devices alike", "CON", "con.", true},
        {"full-width case", "Ａ.txt", "ａ.txt", true},
        {"Greek case", "Σ.txt", "σ.txt", true},
        {"Cyrillic case", "Я.txt", "я.txt", true},
        {"Roman numerals", "Ⅰ.txt", "ⅰ.txt", true},
#ifndef _WIN32
        // The wave dash the Linux input method types; Windows gives it no
        // CP932 form at all.
        {"one CP932 form for 〜 and ～", "\xE3\x80\x9C.txt", "\xEF\xBD\x9E.txt", true},
#endif
        {"composed and decomposed", "が.txt", "\xE3\x81\x8B\xE3\x82\x99.txt", true},
        {"a leading space is kept", " a", "a", false},
        {"a dot inside is kept", "a.b", "ab", false},
        {"a full-width space is kept", "a　", "a", false},
        {"full-width and ASCII differ", "Ａ", "A", false},
        {"hiragana and katakana differ", "か", "カ", false},
        {"voiced and plain differ", "が", "か", false},
    };
    for (const PairCase& c : cases) {
        const auto first = Cp932FromUtf8(c.first);
        const auto second = Cp932FromUtf8(c.second);
        ASSERT_TRUE(first && second) << c.what;
        EXPECT_EQ(ReceivingSideForm(*first) == ReceivingSideForm(*second), c.same) << c.what;
    }
}

TEST(DisplayFormsOf, ShowsTheNameOnDiskAndItsKitForm) {
    struct FormsCase {
        const char* what;
        std::string native;
        std::string utf8;
        std::string cp932Utf8;  // the CP932 form, read back
    };
    const FormsCase cases[] = {
        {"a plain name", "報告書.txt", "報告書.txt", "報告書.txt"},
        {"no form: \"?\" in CP932 only", "café.txt", "café.txt", "caf?.txt"},
        {"decomposed: composed in CP932, as it is on disk in UTF-8", "\xE3\x81\x8B\xE3\x82\x99.txt",
         "\xE3\x81\x8B\xE3\x82\x99.txt", "が.txt"},
#ifdef _WIN32
        {"〜 has no CP932 form on Windows", "\xE3\x80\x9C", "\xE3\x80\x9C", "?"},
#else
        {"〜 reads back as ～", "\xE3\x80\x9C", "\xE3\x80\x9C", "\xEF\xBD\x9E"},
#endif
        {"an ill-formed byte", "a\xFF", "a\xEF\xBF\xBD", "a?"},
    };
    for (const FormsCase& c : cases) {
        const DisplayForms forms = DisplayFormsOf(c.native);
        EXPECT_EQ(forms.utf8, c.utf8) << c.what;
        EXPECT_EQ(Utf8FromCp932(forms.cp932), c.cp932Utf8) << c.what;
    }
    const DisplayForms joined = DisplayFormsOfKitText(Sjis("・")) + DisplayFormsOf("café");
    EXPECT_EQ(joined.utf8, "・café");
    EXPECT_EQ(joined.cp932, Sjis("・caf?"));
}

}  // namespace
}  // namespace teishutsu
