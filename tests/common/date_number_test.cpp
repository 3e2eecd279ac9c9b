/*
 * Pins the date and number helpers with tables of inputs and expected results. The date functions
 * work on slash-separated text, ZeroPadDigits builds digit strings of a fixed width, and the two
 * rounding functions take the number of decimals to keep.
 */
#include "common/date_number.h"

#include <gtest/gtest.h>

namespace teishutsu {
namespace {

TEST(IsValidDate, CalendarAndForm) {
    struct Case {
        const char* text;
        bool valid;
    };
    // Month and day may have one or two digits, year 0000 is refused, and so are signs, trailing
    // characters and full-width digits. 1900 is no leap year because it divides by 100 but not by
    // 400; 2000 divides by both.
    const Case cases[] = {
        {"2024/02/29", true},      {"2023/02/29", false}, {"1900/02/29", false},
        {"2000/02/29", true},      {"2023/04/31", false}, {"2023/12/31", true},
        {"0001/01/01", true},      {"9999/12/31", true},  {"0000/01/01", false},
        {"2023/13/01", false},     {"2023/00/10", false}, {"2023/01/00", false},
        {"2023/1/5", true},        {"2023-01-05", false}, {"2023/01/05/", false},
        {"2023/01/05 ", false},    {"+023/01/05", false}, {"20233/01/05", false},
        {"2023/001/05", false},    {"", false},           {"2023/01", false},
        {"２０２３/01/05", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsValidDate(c.text), c.valid) << c.text;
}

TEST(LastValidDay, MonthLengthsAndInvalidMonths) {
    struct Case {
        const char* yearMonth;
        const char* lastDay;
    };
    // An input without a valid year and month gives 0000/00/00 rather than an error.
    const Case cases[] = {
        {"2024/02", "2024/02/29"}, {"2023/02", "2023/02/28"}, {"2023/13", "0000/00/00"},
        {"2023/04", "2023/04/30"}, {"2023/01", "2023/01/31"}, {"0000/05", "0000/00/00"},
        {"", "0000/00/00"},        {"2100/02", "2100/02/28"},
    };
    for (const Case& c : cases) EXPECT_EQ(LastValidDay(c.yearMonth), c.lastDay) << c.yearMonth;
}

TEST(ZeroPadDigits, KeepsAsciiDigitsRightAligned) {
    struct Case {
        Text text;
        std::size_t width;
        Text padded;
    };
    // Non-digits are dropped before padding: a1b2 leaves 12, which width 3 turns into 012.
    const Case cases[] = {
        {"7", 2, "07"},         {"12", 2, "12"},  {"", 2, "00"},
        {"a1b2", 3, "012"},     {"123", 2, "23"},  // more digits than the width: the rightmost stay
        {Sjis("１2"), 2, "02"},                    // full-width digits are dropped
        {"5", 0, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(ZeroPadDigits(c.text, c.width), c.padded) << c.text;
}

TEST(RoundToDigits, HalvesAwayFromZero) {
    struct Case {
        int digits;
        double number;
        double rounded;
    };
    // 1.005 is stored slightly below its decimal value, so plain scaling to 100.49999999999999
    // would round to 1.00; the helper must still give 1.01. With -1 digits it rounds to tens, 15
    // to 20.
    const Case cases[] = {
        {0, 2.5, 3},     {0, -2.5, -3},    {0, 2.4999, 2}, {0, -0.5, -1},
        {1, 0.25, 0.3},  {1, -0.25, -0.3}, {0, 0.0, 0.0},  {2, 1.005, 1.01},
        {0, 143.0, 143}, {0, 143.5, 144},  {-1, 15.0, 20},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(RoundToDigits(c.digits, c.number), c.rounded)
            << c.digits << " " << c.number;
    }
}

TEST(TruncToDigits, CutsTowardZeroButNotBinaryNoise) {
    EXPECT_DOUBLE_EQ(TruncToDigits(0, 2.9999), 2);
    EXPECT_DOUBLE_EQ(TruncToDigits(0, -2.9999), -2);
    // At 15 significant digits this value is 3, whereas 2.9999 is a real fraction and is cut to 2.
    EXPECT_DOUBLE_EQ(TruncToDigits(0, 2.9999999999999996), 3);
    EXPECT_DOUBLE_EQ(TruncToDigits(2, 1.239), 1.23);
    // 0.29 * 100 is 28.999999999999996 in binary: whole at 15 digits.
    EXPECT_DOUBLE_EQ(TruncToDigits(2, 0.29), 0.29);
}

}  // namespace
}  // namespace teishutsu
