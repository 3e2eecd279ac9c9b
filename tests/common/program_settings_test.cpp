#include "common/program_settings.h"

#include <fstream>

#include <gtest/gtest.h>

#include "answers/survey_kit.h"

namespace teishutsu {
namespace {

using testing_kit::SurveyKit;

TEST(ProgramSettings, ArchivePassword) {
    SurveyKit kit;
    EXPECT_EQ(ArchivePassword(kit.folder()), std::nullopt);  // no file
    kit.WriteCp932("teishutsu.ini", "[Archive]\r\nPassword=\r\n");
    EXPECT_EQ(ArchivePassword(kit.folder()), std::nullopt);
    kit.WriteCp932("teishutsu.ini", "[archive]\r\npassword = \"Wq7!rN2$kT9%\" \r\n");
    EXPECT_EQ(ArchivePassword(kit.folder()), Text("Wq7!rN2$kT9%"));
    kit.WriteCp932("teishutsu.ini", "[Archive]\r\nPassword=合言葉\r\n");
    EXPECT_EQ(ArchivePassword(kit.folder()), Sjis("合言葉"));  // CP932, as it is encrypted
    // Saved by an editor with a byte order mark: the first section still counts.
    std::ofstream(kit.root() / "teishutsu.ini", std::ios::binary)
        << "\xEF\xBB\xBF[Archive]\r\nPassword=pw\r\n[Office]\r\nExcel.Application=x\r\n";
    EXPECT_EQ(ArchivePassword(kit.folder()), Text("pw"));
    EXPECT_EQ(OfficeProcessNames(kit.folder(), "Excel.Application"), std::vector<std::string>{"x"});
}

TEST(ProgramSettings, OfficeProcessNamesDefaultPerApplication) {
    SurveyKit kit;
    using Names = std::vector<std::string>;
    EXPECT_EQ(OfficeProcessNames(kit.folder(), "Excel.Application"),
              (Names{"soffice.bin", "soffice", "et", "EXCEL.EXE"}));
    EXPECT_EQ(OfficeProcessNames(kit.folder(), "Word.Application"),
              (Names{"soffice.bin", "soffice", "wps", "WINWORD.EXE"}));
    EXPECT_EQ(OfficeProcessNames(kit.folder(), "PowerPoint.Application"),
              (Names{"soffice.bin", "soffice", "wpp", "POWERPNT.EXE"}));
    EXPECT_EQ(OfficeProcessNames(kit.folder(), "Access.Application"),
              (Names{"soffice.bin", "soffice", "MSACCESS.EXE"}));
    EXPECT_TRUE(OfficeProcessNames(kit.folder(), "").empty());
    EXPECT_TRUE(OfficeProcessNames(kit.folder(), "Calc.Application").empty());
}

TEST(ProgramSettings, AKeyThatIsThereReplacesTheDefaults) {
    SurveyKit kit;
    kit.WriteCp932("teishutsu.ini",
                   "[Office]\r\n"
                   "word.application = wps ;; 表計算ソフト ; \r\n"
                   "PowerPoint.Application=\r\n"
                   "Calc.Application=calc\r\n");
    using Names = std::vector<std::string>;
    EXPECT_EQ(OfficeProcessNames(kit.folder(), "Word.Application"), (Names{"wps", "表計算ソフト"}));
    EXPECT_TRUE(OfficeProcessNames(kit.folder(), "PowerPoint.Application").empty());
    EXPECT_EQ(OfficeProcessNames(kit.folder(), "Calc.Application"), Names{"calc"});
    EXPECT_EQ(OfficeProcessNames(kit.folder(), "Excel.Application").size(), 4U);
}

}  // namespace
}  // namespace teishutsu
