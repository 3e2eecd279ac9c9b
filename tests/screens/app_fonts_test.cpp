// The design's font names reach installed Japanese fonts, and the installed
// font question answers only for fonts that are really there.
#include "screens/app_fonts.h"

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>
#include <QRawFont>

#include "platform/qt/installed_fonts.h"
#include "screens/screen_test_harness.h"

namespace teishutsu {
namespace {

class AppFontsTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { test::TestApplication(); }
};

TEST_F(AppFontsTest, DesignFamiliesRenderJapaneseFromAnInstalledFace) {
    for (const QString& family : {kMsPGothic, kMsGothic, kMeiryo}) {
        SCOPED_TRACE(family.toStdString());
        const QFont font = DesignFont(family, 13);
        const QRawFont raw = QRawFont::fromFont(font);
        ASSERT_TRUE(raw.isValid());
        for (char32_t c : {U'試', U'験', U'ア', U'ｱ', U'A', U'［', U'①'}) {
            EXPECT_TRUE(raw.supportsCharacter(c)) << "U+" << std::hex << static_cast<unsigned>(c)
                                                  << " in " << raw.familyName().toStdString();
        }
        EXPECT_EQ(QFontInfo(font).pixelSize(), 13);
    }
    // ＭＳ ゴシック is fixed pitch: its half-width characters are all alike
    // wide, and 50 of them fit the result screen's 400-pixel folder lines.
    const QFontMetrics fixed(DesignFont(kMsGothic, 15));
    EXPECT_EQ(fixed.horizontalAdvance(QString(50, QLatin1Char('a'))),
              fixed.horizontalAdvance(QString(50, QLatin1Char('W'))));
    EXPECT_LE(fixed.horizontalAdvance(QString(50, QLatin1Char('W'))), 400);
    EXPECT_EQ(QApplication::font().pixelSize(), 12);
}

TEST_F(AppFontsTest, PointSizesConvertAtNinetySixDotsPerInch) {
    EXPECT_EQ(DesignFontPt(kMsPGothic, 10).pixelSize(), 13);
    EXPECT_EQ(DesignFontPt(kMsPGothic, 11).pixelSize(), 15);
    EXPECT_EQ(DesignFontPt(kMsPGothic, 13).pixelSize(), 17);
    EXPECT_EQ(DesignFontPt(kMsPGothic, 14, true).pixelSize(), 19);
    EXPECT_TRUE(DesignFontPt(kMsPGothic, 14, true).bold());
}

TEST_F(AppFontsTest, SubstitutesDoNotCountAsInstalled) {
    const QtInstalledFonts fonts;
    // fontconfig names a family in the user's language.
    EXPECT_TRUE(fonts.IsInstalled(QStringLiteral("IPAPGothic")) ||
                fonts.IsInstalled(QStringLiteral("IPA Pゴシック")));
    const QStringList listed = QFontDatabase::families();
    EXPECT_EQ(fonts.IsInstalled(kMeiryo),
              listed.contains(kMeiryo) || listed.contains(QStringLiteral("Meiryo")))
        << "the substitution InstallJapaneseFonts made does not count";
    const FakeInstalledFonts withMeiryo({kMeiryo, kMsPGothic});
    const FakeInstalledFonts without({kMsPGothic});
    EXPECT_TRUE(withMeiryo.IsInstalled(kMeiryo));
    EXPECT_FALSE(without.IsInstalled(kMeiryo));
}

}  // namespace
}  // namespace teishutsu
