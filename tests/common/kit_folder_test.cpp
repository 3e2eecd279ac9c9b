/*
 * Checks how KitFolderFromArgument turns a path given by the user into a kit folder, using real
 * folders below a SurveyKit root. The result carries either a folder or a problem text, and the
 * tests look at both sides. What makes a folder a kit here is a sub-folder named system, in upper
 * or lower case.
 */
#include "common/kit_folder.h"

#include <fstream>

#include <gtest/gtest.h>

#include "answers/survey_kit.h"
#include "platform/file_system.h"

namespace teishutsu {
namespace {

using testing_kit::SurveyKit;
namespace fs = std::filesystem;

TEST(KitFolder, AFolderHoldingSystemIsAKitWhateverTheCaseOfItsName) {
    // A fresh kit for each spelling keeps only one of them on disk at a time.
    for (const char* system : {"system", "SYSTEM", "System"}) {
        SurveyKit kit;
        fs::create_directories(kit.root() / system);
        const KitFolderArgument argument = KitFolderFromArgument(kit.root().string());
        // Stops the test here on failure, because the next line dereferences the folder.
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
    // The working directory belongs to the whole process, so it is put back before an assertion
    // can leave the test early.
    fs::current_path(before);
    ASSERT_TRUE(argument.folder) << argument.problem;
    // The leading "./" is gone and the closing slash has become a single backslash.
    EXPECT_EQ(argument.folder->path, kit.folder().path + Sjis("表示\\"));
}

TEST(KitFolder, WhatIsNotAKitSaysSoNamingTheFolderAsGiven) {
    SurveyKit kit;
    fs::create_directories(kit.root() / "empty");
    std::ofstream(kit.root() / "file") << "x";
    fs::create_directories(kit.root() / "fake");
    // The right name is not enough: system must be a folder.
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
    };
    for (const auto& c : cases) {
        const KitFolderArgument argument = KitFolderFromArgument(c.path);
        EXPECT_FALSE(argument.folder) << c.path;
        // The path follows the message unchanged, so for the empty argument nothing stands after
        // the colon.
        EXPECT_EQ(argument.problem, c.problem + c.path);
    }
}

// The folder is used by its own name, even one whose kit form cannot give
// it back (〜 typed as U+301C) or that has no Shift_JIS form at all.
TEST(KitFolder, AKitNamedWithoutAFaithfulShiftJisFormIsAKit) {
    SurveyKit kit;
    // The second name is cut in two because "b" is a hexadecimal digit and would be read as part
    // of the \xA5 escape. That lone byte is not valid UTF-8 either.
    for (const char* name : {"試験〜本番",
                             "a\xA5"
                             "b",
                             "円¥"}) {
        fs::create_directories(kit.root() / name / "system");
        std::ofstream(kit.root() / name / "system" / "system.ini") << "[x]\r\n";
        const KitFolderArgument argument = KitFolderFromArgument((kit.root() / name).string());
        ASSERT_TRUE(argument.folder) << name << ": " << argument.problem;
        // Finding the file through Join shows that the path really leads back to this folder, not
        // just that the argument was accepted.
        EXPECT_TRUE(FileExists(argument.folder->Join("system\\system.ini"))) << name;
    }
}

}  // namespace
}  // namespace teishutsu
