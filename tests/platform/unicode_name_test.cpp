/*
 * Checks the composing and upper-casing of UTF-8 names. Each test runs a table of inputs and
 * expected texts, with a label that names the failing row, and then requires that ill-formed input
 * gives no value instead of a repaired string.
 */
#include "platform/unicode_name.h"

#include <gtest/gtest.h>

#include <string>

namespace teishutsu {
namespace {

struct FormCase {
    const char* what;
    std::string utf8;
    std::string expected;
};

TEST(ComposedForm, ComposesWhatMacOsDecomposes) {
    const FormCase cases[] = {
        {"plain ASCII stays", "memo.txt", "memo.txt"},
        {"composed kana stay", "がぱ", "がぱ"},
        {"か + U+3099 is が", "\xE3\x81\x8B\xE3\x82\x99", "が"},
        {"ハ + U+309A is パ", "\xE3\x83\x8F\xE3\x82\x9A", "パ"},
        {"e + U+0301 is é", "cafe\xCC\x81", "café"},
        {"a lone combining mark stays", "\xE3\x82\x99", "\xE3\x82\x99"},
        {"a compatibility ideograph takes its unified form", "\xEF\xA4\xA9", "朗"},
        {"full-width letters are not compatibility-folded", "Ａ１", "Ａ１"},
    };
    for (const FormCase& c : cases) EXPECT_EQ(ComposedForm(c.utf8), c.expected) << c.what;
    // The byte FF occurs nowhere in UTF-8, so the whole name is refused, the good "a" included.
    EXPECT_FALSE(ComposedForm("a\xFF")) << "ill-formed bytes";
}

TEST(SimpleUpperCase, FoldsEveryScriptOneCodePointForOne) {
    const FormCase cases[] = {
        {"ASCII", "Report.xlsx", "REPORT.XLSX"},
        {"full-width Latin", "ａｂｃ", "ＡＢＣ"},
        {"Greek", "αβγ", "ΑΒΓ"},
        {"Cyrillic, ё included", "жё", "ЖЁ"},
        {"small Roman numerals", "ⅰⅱ", "ⅠⅡ"},
        {"kana and kanji have no case", "がっこう学校", "がっこう学校"},
    };
    for (const FormCase& c : cases) EXPECT_EQ(SimpleUpperCase(c.utf8), c.expected) << c.what;
    // E3 opens a three-byte character (か is E3 81 8B), and here the string ends after two.
    EXPECT_FALSE(SimpleUpperCase("\xE3\x81")) << "a cut sequence";
}

}  // namespace
}  // namespace teishutsu
