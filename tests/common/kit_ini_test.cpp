/*
 * Writes and reads single values of system\shiken.ini in a scratch program folder, then checks
 * what a write does while that file is read-only. The fixture builds the folder, and the tests
 * hand WriteIniString a callback in place of a real pause, so retries can be counted, or the file
 * changed between two attempts, without sleeping. Results are checked through ReadIniString or as
 * raw bytes through Get.
 */
#include "common/kit_ini.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scratch_folder.h"

#include "common/error.h"
#include "platform/file_system.h"

namespace teishutsu {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

class KitIniTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = testing_support::MakeScratchFolder("teishutsu-kitini-");
        ASSERT_FALSE(root_.empty());
        fs::create_directories(root_ / "system");
        // The trailing separator is required: relative names are appended to this path as they
        // are.
        folder_.path = *KitPathFromNative(testing_support::NativeOf(root_)) + "\\";
        shiken_ = root_ / "system" / "shiken.ini";
    }
    void TearDown() override {
        // This overload throws when the file does not exist, so a test must leave shiken.ini in
        // place when it ends.
        fs::permissions(shiken_, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(root_);
    }

    std::string Get() const {
        // Binary mode keeps each CR LF as two bytes, so the expected texts can spell out \r\n on
        // either platform.
        std::ifstream in(shiken_, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }

    fs::path root_;
    fs::path shiken_;
    ProgramFolder folder_;
    const Text relative_ = "system\\shiken.ini";
};

TEST_F(KitIniTest, ReadsWhatWasJustWritten) {
    std::vector<milliseconds> waits;
    const RetryWait record = [&](milliseconds pause) { waits.push_back(pause); };
    const Text section = Sjis("受験者情報");
    EXPECT_EQ(ReadIniString(folder_, relative_, section, Sjis("姓")), "");
    WriteIniString(folder_, relative_, section, Sjis("姓"), Sjis("山田"), record);
    EXPECT_EQ(ReadIniString(folder_, relative_, section, Sjis("姓")), Sjis("山田"));
    // The second CP932 byte of 表 is 0x5C, the backslash, and has to come back as part of the
    // value.
    WriteIniString(folder_, relative_, section, Sjis("姓"), Sjis("表"), record);
    EXPECT_EQ(ReadIniString(folder_, relative_, section, Sjis("姓")), Sjis("表"));
    EXPECT_TRUE(waits.empty());
    // A missing file reads as empty text, never as an error.
    EXPECT_EQ(ReadIniString(folder_, "system\\system.ini", Sjis("基本情報"), Sjis("部数")), "");
}

TEST_F(KitIniTest, ReadOnlyFileFailsAfterElevenAttempts) {
    std::ofstream(shiken_, std::ios::binary) << "[a]\r\nk=1\r\n";
    fs::permissions(shiken_, fs::perms(0444));
    std::vector<milliseconds> waits;
    try {
        WriteIniString(folder_, relative_, "a", "k", "2",
                       [&](milliseconds pause) { waits.push_back(pause); });
        ADD_FAILURE() << "the write succeeded";
    } catch (const Error& error) {
        Text expected = Sjis("%s に書き込めません");
        expected.replace(expected.find("%s"), 2, folder_.path + relative_);
        EXPECT_EQ(error.text(), expected);
    }
    // Eleven attempts have ten pauses between them, 100 ms each: one second of waiting before the
    // error is raised.
    EXPECT_EQ(waits, std::vector<milliseconds>(10, milliseconds(100)));
    // A write that gives up leaves the old contents whole.
    EXPECT_EQ(Get(), "[a]\r\nk=1\r\n");
}

TEST_F(KitIniTest, RetriesUntilTheFileCanBeWritten) {
    std::ofstream(shiken_, std::ios::binary) << "[a]\r\nk=1\r\n";
    fs::permissions(shiken_, fs::perms(0444));
    int waits = 0;
    // Another program lets go of the file during the third pause.
    WriteIniString(folder_, relative_, "a", "k", "2", [&](milliseconds) {
        // Attempts one to three fail; the third pause makes the file writable, so the fourth
        // succeeds and the count stays at 3.
        if (++waits == 3) fs::permissions(shiken_, fs::perms(0644));
    });
    EXPECT_EQ(waits, 3);
    EXPECT_EQ(Get(), "[a]\r\nk=2\r\n");
}

}  // namespace
}  // namespace teishutsu
