// Texts at the widget boundary: CP932 bytes to QString and back.
#include "screens/qt_text.h"

#include <gtest/gtest.h>

namespace teishutsu {
namespace {

TEST(QtTextTest, ConvertsBothWaysAndRefusesWhatCp932CannotHold) {
    const Text kit = Sjis("表示 ソフト ～①");
    EXPECT_EQ(QStringFromText(kit), QStringLiteral("表示 ソフト ～①"));
    EXPECT_EQ(TextFromQString(QStringLiteral("表示 ソフト ～①")), kit);
    // What a Linux input method types for the wave dash reaches CP932 too.
    EXPECT_EQ(TextFromQString(QStringLiteral("\u301C")), Sjis("～"));

    EXPECT_EQ(TextFromQString(QStringLiteral("a\u00A5b")), std::nullopt) << "¥ would become \\";
    EXPECT_EQ(TextFromQString(QString::fromUcs4(U"😀")), std::nullopt);
    EXPECT_EQ(TextFromQString(QString()), Text());
}

TEST(QtTextTest, InvalidBytesAreShownAsReplacementCharactersNeverDropped) {
    EXPECT_EQ(QStringFromText(std::string("ab\x81", 3)), QStringLiteral("ab\uFFFD"));
    EXPECT_EQ(QStringFromTextLines(Sjis("一行目\r\n二行目")), QStringLiteral("一行目\n二行目"));
    EXPECT_EQ(Ui("次へ >"), QStringLiteral("次へ >"));
}

}  // namespace
}  // namespace teishutsu
