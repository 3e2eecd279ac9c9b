// The settings problems said at start, over the registration screen.
#include "screens/startup_checks.h"

#include "common/program_settings.h"
#include "tests/screens/tsmain_fixture.h"

namespace teishutsu::tsmain_test {
namespace {

TEST_F(TsMainTest, AMissingPasswordIsShownAndLoggedAtStart) {
    const std::string missing =
        "提出用ファイルのパスワードが設定されていません。プログラムの設定ファイル teishutsu.ini "
        "の [Archive] に Password を設定してください。";
    const struct {
        const char* what;
        const char* settings;  // nullptr: no file
        bool reported;
    } cases[] = {
        {"no settings file", nullptr, true},
        {"an empty password", "[Archive]\nPassword=\n", true},
        {"a password", "[Archive]\nPassword=Wq7!rN2$kT9%\n", false},
    };
    // The cases share one fixture, so the log, the settings file and the recorded messages are
    // cleared each time. A log line left from the first case would make the count of 1 fail in the
    // second.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(root_ / "system" / "log.txt");
        fs::remove(root_ / "teishutsu.ini");
        if (c.settings != nullptr) WriteKitFile("teishutsu.ini", c.settings);
        presenter_.Clear();
        TfrmTSMain& screen = Open();
        ReportSettingsProblems(Services(), &screen);
        if (!c.reported) {
            EXPECT_TRUE(presenter_.shown.empty());
            EXPECT_EQ(LogUtf8().find("E11"), std::string::npos);
            continue;
        }
        // Fatal on purpose, since the lines below index the first message and its owner.
        ASSERT_EQ(presenter_.shown.size(), 1U);
        EXPECT_EQ(Utf8ForDisplayOf(presenter_.shown[0].caption), "エラー");
        EXPECT_EQ(Utf8ForDisplayOf(presenter_.shown[0].message), missing);
        EXPECT_EQ(presenter_.owners[0], MessageOwner(&screen));
        // The code E11 belongs to the log line alone: the box shows the bare text compared above,
        // and the log puts the screen name and code before it.
        EXPECT_EQ(LogCount("TSMain：E11" + missing), 1);
    }
}

}  // namespace
}  // namespace teishutsu::tsmain_test
