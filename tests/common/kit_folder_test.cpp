#include "common/kit_folder.h"

#include <fstream>

#include <gtest/gtest.h>

#include "answers/survey_kit.h"

namespace teishutsu {
namespace {

using testing_kit::SurveyKit;
namespace fs = std::filesystem;

TEST(KitFolder, AFolderHoldingSystemIsAKitWhateverTheCaseOfItsName) {
    for (const char* system : {"system", "SYSTEM", "System"}) {
        SurveyKit kit;
        fs::create_directories(kit.root() / system);
        const KitFolderArgument argument = KitFolderFromArgument(kit.root().string());
        ASSERT_TRUE(argument.folder) << system << ": " << argument.problem;
        EXPECT_EQ(argument.folder->path, kit.folder().path);
        EXPECT_TRUE(argument.problem.empty());
    }
}

TEST(KitFolder, ARelativeNameIsTakenFromTheWorkingDirectory) {
    SurveyKit kit;
    fs::create_directories(kit.root() / "表示" / "system");
    const fs::path before = fs::current_path();
    fs::current_path(kit.root());
    const KitFolderArgument argument = KitFolderFromArgument("./表示/");
    fs::current_path(before);
    ASSERT_TRUE(argument.folder) << argument.problem;
    EXPECT_EQ(argument.folder->path, kit.folder().path + Sjis("表示\\"));
}

TEST(KitFolder, WhatIsNotAKitSaysSoNamingTheFolderAsGiven) {
    SurveyKit kit;
    fs::create_directories(kit.root() / "empty");
    std::ofstream(kit.root() / "file") << "x";
    fs::create_directories(kit.root() / "fake");
    std::ofstream(kit.root() / "fake" / "system") << "a file, not a folder";
    const struct {
        std::string path;
        std::string problem;
    } cases[] = {
        {(kit.root() / "missing").string(), "キットのフォルダーではありません: "},
        {(kit.root() / "empty").string(), "キットのフォルダーではありません: "},
        {(kit.root() / "file").string(), "キットのフォルダーではありません: "},
        {(kit.root() / "fake").string(), "キットのフォルダーではありません: "},
        {"", "キットのフォルダーではありません: "},
        {(kit.root() / "a\xA5"
                       "b")
             .string(),
         "フォルダー名に Shift_JIS で表せない文字があります: "},
    };
    for (const auto& c : cases) {
        const KitFolderArgument argument = KitFolderFromArgument(c.path);
        EXPECT_FALSE(argument.folder) << c.path;
        EXPECT_EQ(argument.problem, c.problem + c.path);
    }
}

}  // namespace
}  // namespace teishutsu
