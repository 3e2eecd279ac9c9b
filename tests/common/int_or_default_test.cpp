/*
 * Runs three text-to-integer conversions over one shared table, so that they cannot come to
 * disagree about which texts are numbers. For each row ParseInt32 must give the table's value or
 * nothing, IntOrDefault the same value or its fallback, and StrToInt the same value or an Error. A
 * second test fixes the wording of that error.
 */
#include "common/int_or_default.h"

#include <optional>

#include <gtest/gtest.h>

#include "common/error.h"

namespace teishutsu {
namespace {

struct Case {
    const char* text;
    std::optional<std::int32_t> value;  // nothing: does not convert
};

constexpr std::optional<std::int32_t> kNo;

TEST(IntOrDefaultTest, FollowsTheGrammar) {
    // Hexadecimal digits fill the 32 bits directly and the sign is applied afterwards: $FFFFFFFF
    // is -1, so -$FFFFFFFF is 1, while -$80000000 wraps back to itself. Nine hexadecimal digits
    // fail even when the value is small, as $000000001 shows, but leading zeros of a decimal
    // number do not count.
    const Case cases[] = {
        {"0", 0},
        {"42", 42},
        {"007", 7},
        {"   42", 42},
        {"+42", 42},
        {"-42", -42},
        {"  -42", -42},
        {"-0", 0},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", kNo},
        {"+2147483648", kNo},
        {"-2147483649", kNo},
        {"99999999999999999999", kNo},
        {"0000000000002147483647", 2147483647},
        {"$1f", 31},
        {"$1F", 31},
        {"x1f", 31},
        {"X1F", 31},
        {"0x1f", 31},
        {"0X1F", 31},
        {"0xaBcD", 0xABCD},
        {"-$10", -16},
        {"+x10", 16},
        {"  $7FFFFFFF", 2147483647},
        {"$FFFFFFFF", -1},
        {"$80000000", -2147483647 - 1},
        {"-$FFFFFFFF", 1},
        {"-$80000000", -2147483647 - 1},
        {"$00000001", 1},
        {"$000000001", kNo},
        {"$100000000", kNo},
        {"0x", kNo},
        {"$", kNo},
        {"x", kNo},
        {"$g", kNo},
        {"0xx1", kNo},
        {"$-1", kNo},
        {"", kNo},
        {"   ", kNo},
        {"+", kNo},
        {"-", kNo},
        {"  -", kNo},
        {"+-1", kNo},
        {"--1", kNo},
        {"- 1", kNo},
        {"12 ", kNo},
        {"1 2", kNo},
        {"\t12", kNo},
        {"12a", kNo},
        {"1.0", kNo},
        {"1e3", kNo},
        {"１２", kNo},  // full-width digits
        {"0b101", kNo},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseInt32(c.text), c.value) << '"' << c.text << '"';
        // No row has the value -7, so the fallback cannot pass for a converted number.
        EXPECT_EQ(IntOrDefault(c.text, -7), c.value.value_or(-7)) << '"' << c.text << '"';
        if (c.value) {
            EXPECT_EQ(StrToInt(c.text), *c.value) << '"' << c.text << '"';
        } else {
            EXPECT_THROW(StrToInt(c.text), Error) << '"' << c.text << '"';
        }
    }
}

TEST(IntOrDefaultTest, StrictConversionNamesTheText) {
    try {
        StrToInt(Sjis("明治"));
        // Without this a conversion that throws nothing would pass unnoticed.
        ADD_FAILURE() << "converted";
    } catch (const Error& error) {
        EXPECT_EQ(error.text(), Sjis("'明治' は有効な整数値ではありません。"));
    }
}

}  // namespace
}  // namespace teishutsu
