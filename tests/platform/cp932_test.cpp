#include "platform/cp932.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace teishutsu {
namespace {

struct RoundTripCase {
    const char* what;
    std::string utf8;
    std::string cp932;
};

TEST(Cp932, ConvertsBothWaysLikeWindows) {
    std::string allAscii;
    for (int c = 1; c < 0x80; ++c) allAscii += static_cast<char>(c);
    const RoundTripCase cases[] = {
        {"every ASCII byte as it is, backslash and tilde included", allAscii, allAscii},
        {"empty", "", ""},
        {"kanji with a 0x5C second byte", "表ソ", "\x95\x5C\x83\x5C"},
        {"full-width tilde", "\xEF\xBD\x9E", "\x81\x60"},
        {"NEC circled digit", "①", "\x87\x40"},
        {"ASCII beside Japanese", "a\\実技用\\b.txt", "a\\\x8E\xC0\x8B\x5A\x97\x70\\b.txt"},
    };
    for (const RoundTripCase& c : cases) {
        EXPECT_EQ(Cp932FromUtf8(c.utf8), c.cp932) << c.what;
        EXPECT_EQ(Utf8FromCp932(c.cp932), c.utf8) << c.what;
    }
}

// A name written decomposed (macOS, some copy tools) has the form of its
// composed spelling; a character with a form of its own keeps it, though
// composing would change it.
TEST(Cp932, ADecomposedTextTakesTheFormOfItsComposedSpelling) {
    const RoundTripCase cases[] = {
        {"か + U+3099", "\xE3\x81\x8B\xE3\x82\x99.txt", "\x82\xAA.txt"},
        {"ハ + U+309A in a path", "a\\\xE3\x83\x8F\xE3\x82\x9A", "a\\\x83\x70"},
        {"IBM ideograph U+F929 keeps its own bytes", "\xEF\xA4\xA9", "\xFA\xE0"},
        {"Å U+212B keeps its form", "\xE2\x84\xAB", "\x81\xF0"},
    };
    for (const RoundTripCase& c : cases) EXPECT_EQ(Cp932FromUtf8(c.utf8), c.cp932) << c.what;
    // Composing gives nothing Shift_JIS has: still no form.
    EXPECT_FALSE(Cp932FromUtf8("cafe\xCC\x81"));
    EXPECT_FALSE(Cp932FromUtf8("\xE3\x82\x99"));
}

TEST(Cp932, RefusalsLeaveTheNextConversionIntact) {
    // A converter kept between calls must not carry a failed call's state.
    const std::string refusedUtf8[] = {"\xC2\xA5", "\xE2\x80\xBE", "\xF0\x9F\x98\x80", "\xFF\xFE"};
    for (const std::string& bad : refusedUtf8) {
        EXPECT_FALSE(Cp932FromUtf8("a" + bad + "b")) << bad;
        EXPECT_EQ(Cp932FromUtf8("表"), "\x95\x5C");
    }
    const std::string refusedCp932[] = {"\x95", "abc\x81", "\x85\x40", "\xA0"};
    for (const std::string& bad : refusedCp932) {
        EXPECT_FALSE(Utf8FromCp932(bad)) << bad;
        EXPECT_EQ(Utf8FromCp932("\x95\x5C"), "表");
    }
#ifdef _WIN32
    // Windows' converter gives the wave dash no exact form (its input method
    // types the full-width tilde instead): refused, never fitted.
    EXPECT_FALSE(Cp932FromUtf8("\xE3\x80\x9C"));
#else
    // The wave dash the input method types has the full-width tilde's code.
    EXPECT_EQ(Cp932FromUtf8("\xE3\x80\x9C"), "\x81\x60");
#endif
}

TEST(Cp932, ThreadsConvertAtTheSameTime) {
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&wrong, t] {
            for (int i = 0; i < 2000; ++i) {
                // Each thread has its own range of numbers, 10000 to 11999 for t = 1, so text that
                // leaks from one thread into another cannot compare equal.
                const std::string utf8 = "解答_問" + std::to_string(t * 10000 + i) + ".xlsx";
                const auto cp932 = Cp932FromUtf8(utf8);
                if (!cp932 || Utf8FromCp932(*cp932) != utf8) ++wrong;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace teishutsu
