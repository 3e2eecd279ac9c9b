/*
 * Checks how CheckProgramSettings tells apart a teishutsu.ini that is missing, unreadable, without
 * a password or usable. The tests build these states in a SurveyKit folder.
 */
#include "common/settings_check.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "answers/survey_kit.h"

namespace teishutsu {
namespace {

using testing_kit::SurveyKit;
namespace fs = std::filesystem;

TEST(SettingsCheck, TellsAMissingFileFromAMissingPassword) {
    const struct {
        const char* contents;  // nullptr: no file
        SettingsState state;
    } cases[] = {
        {nullptr, SettingsState::kFileMissing},
        {"", SettingsState::kNoPassword},
        {"[Archive]\r\nPassword=\r\n", SettingsState::kNoPassword},
        {"[Office]\r\nPassword=Wq7!rN2$kT9%\r\n", SettingsState::kNoPassword},
        {"[archive]\r\npassword = Wq7!rN2$kT9%\r\n", SettingsState::kUsable},
    };
    for (const auto& c : cases) {
        // A new kit for each case keeps the file of one case out of the next, which may need there
        // to be none.
        SurveyKit kit;
        if (c.contents != nullptr) kit.WriteCp932("teishutsu.ini", c.contents);
        EXPECT_EQ(CheckProgramSettings(kit.folder()), c.state)
            << (c.contents ? c.contents : "none");
    }
}

TEST(SettingsCheck, AFileThatCannotBeReadIsNotTakenForOneWithoutPassword) {
    SurveyKit kit;
    // A directory under the file's name exists but cannot be read as a file, even by root.
    fs::create_directories(kit.root() / "teishutsu.ini");
    EXPECT_EQ(CheckProgramSettings(kit.folder()), SettingsState::kFileUnreadable);
    fs::remove(kit.root() / "teishutsu.ini");
    // A FIFO is never opened: the check would wait for a writer for ever.
    ASSERT_EQ(::mkfifo((kit.root() / "teishutsu.ini").c_str(), 0600), 0);
    EXPECT_EQ(CheckProgramSettings(kit.folder()), SettingsState::kFileUnreadable);
    fs::remove(kit.root() / "teishutsu.ini");

    // The skip stands after the directory and FIFO checks so that those run for root too.
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    kit.WriteCp932("teishutsu.ini", "[Archive]\r\nPassword=Wq7!rN2$kT9%\r\n");
    fs::permissions(kit.root() / "teishutsu.ini", fs::perms::none);
    EXPECT_EQ(CheckProgramSettings(kit.folder()), SettingsState::kFileUnreadable);
}

}  // namespace
}  // namespace teishutsu
