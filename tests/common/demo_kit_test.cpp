// The demo kit as scripts/stage-kit.sh lays it out: Shift_JIS files with
// CR LF that the INI reader reads back exactly, an exam started an hour ago,
// answer files saved just now, and pictures at the sizes the screens expect.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "common/ini_file.h"
#include "common/kit_ini.h"
#include "platform/cp932.h"
#include "platform/file_system.h"

namespace teishutsu {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps CR and LF as stored. A file that can't be opened gives an empty string, which
// the checks on the result then reject.
std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Width and height from a JPEG's start-of-frame segment.
std::optional<std::pair<int, int>> JpegSize(const std::string& bytes) {
    // char may be signed, so without the cast a byte of FF could compare as -1 and no marker would
    // be found.
    auto byteAt = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    std::size_t i = 2;
    // The bound keeps the furthest byte read below, i + 8, inside the data. A truncated file or a
    // byte other than FF where a marker is due ends the walk with no size.
    while (i + 9 < bytes.size() && byteAt(i) == 0xFF) {
        const unsigned marker = byteAt(i + 1);
        const std::size_t length = byteAt(i + 2) * 256U + byteAt(i + 3);
        // A frame header stores height before width, both with the high byte first, and the pair
        // turns them round: height bytes 00 7A give 0 * 256 + 122 = 122 as its second value.
        if (marker >= 0xC0 && marker <= 0xC3) {
            return std::make_pair(byteAt(i + 7) * 256 + byteAt(i + 8),
                                  byteAt(i + 5) * 256 + byteAt(i + 6));
        }
        // length counts its own two bytes but not the marker, hence the extra 2: a length of 16 at
        // i = 2 leads to the next marker at i = 20.
        i += 2 + length;
    }
    return std::nullopt;
}

// The kit is staged once, and its folder and staging time are shared by the tests, so a test must
// not change the kit. folder_ is set anew for each test.
class DemoKitTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        std::string pattern = (fs::temp_directory_path() / "teishutsu-kit-XXXXXX").string();
        // mkdtemp writes the final name into this string, so root_ can only be made from it
        // afterwards.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = new fs::path(pattern);
        const std::string command = "bash '" TEISHUTSU_SOURCE_DIR "/scripts/stage-kit.sh' '" +
                                    (*root_ / "kit").string() + "' /bin/true";
        // Taken before the script runs, so that the save times of the answer files can be compared
        // with it.
        stagedAt_ = std::time(nullptr);
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    static void TearDownTestSuite() {
        fs::remove_all(*root_);
        delete root_;
    }
    void SetUp() override {
        // The null test must come first because Kit() dereferences root_. The skip also keeps a
        // test body from running without folder_.path.
        if (root_ == nullptr || !fs::exists(Kit() / "system")) GTEST_SKIP() << "staging failed";
        folder_.path = *KitPathFromNative(Kit().string()) + "\\";
    }
    static fs::path Kit() { return *root_ / "kit"; }

    static fs::path* root_;
    static std::time_t stagedAt_;
    ProgramFolder folder_;
};

fs::path* DemoKitTest::root_ = nullptr;
std::time_t DemoKitTest::stagedAt_ = 0;

TEST_F(DemoKitTest, TextFilesAreShiftJisWithCrLf) {
    int checked = 0;
    for (const auto& entry : fs::recursive_directory_iterator(Kit())) {
        const std::string name = entry.path().filename().string();
        const std::string extension = entry.path().extension().string();
        // The logs and records are picked by name, since answer files such as メモ.txt share the
        // .txt extension and aren't held to these rules.
        if (extension != ".ini" && extension != ".csv" && name != "log.txt" && name != "cpu.txt") {
            continue;
        }
        ++checked;
        const std::string bytes = ReadBytes(entry.path());
        EXPECT_TRUE(Utf8FromCp932(bytes)) << entry.path() << " is not valid CP932";
        // Both directions are checked, so a lone LF and a lone CR each fail. Looking at single
        // bytes is enough: the second byte of a CP932 character is 40 hex or higher and can't be
        // mistaken for either.
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            if (bytes[i] == '\n') {
                ASSERT_TRUE(i > 0 && bytes[i - 1] == '\r') << entry.path();
            }
            if (bytes[i] == '\r') {
                ASSERT_TRUE(i + 1 < bytes.size() && bytes[i + 1] == '\n') << entry.path();
            }
        }
        EXPECT_TRUE(bytes.ends_with("\r\n")) << entry.path();
    }
    // Five INI files, the program settings, a.csv, two logs and two records.
    EXPECT_EQ(checked, 11);
}

TEST_F(DemoKitTest, ValuesReadBackExactly) {
    struct Value {
        const char* file;
        const char* section;
        const char* key;
        const char* expected;
    };
    const Value values[] = {
        {"system\\system.ini", "基本情報", "部数", "2"},
        {"system\\system.ini", "基本情報", "固有キー", "K7Q2M9"},
        {"system\\system.ini", "基本情報", "試験コード", "HK"},
        {"system\\system.ini", "基本情報", "級コード", "02"},
        {"system\\system.ini", "基本情報", "バージョン", "2019"},
        {"system\\system.ini", "基本情報", "OS", "W10"},
        {"system\\system.ini", "基本情報", "パターン", "A"},
        {"system\\system.ini", "基本情報", "パターン名", "Aパターン"},
        {"system\\system.ini", "基本情報", "バージョン名", "2019"},
        {"system\\system.ini", "基本情報", "冊子名称", "表計算ソフト活用能力認定試験"},
        {"system\\system.ini", "基本情報", "委員会名", "情報処理技能認定委員会"},
        {"system\\system.ini", "基本情報", "級名", "2級"},
        {"system\\system.ini", "基本情報", "試験画像拡張子", ".jpg"},
        {"system\\system.ini", "基本情報", "級個人情報画像拡張子", ".jpg"},
        {"system\\system.ini", "基本情報", "表示タイプ", "2"},
        {"system\\system.ini", "基本情報", "APP", "Excel.Application"},
        {"system\\system.ini", "基本情報", "APP検索名", "XLMAIN"},
        {"system\\system.ini", "年度", "1868", "明治"},
        {"system\\system.ini", "年度", "2019", "令和"},
        {"system\\system.ini", "生年月日", "開始", "1930"},
        {"system\\system.ini", "生年月日", "終了", "2020"},
        {"system\\shiken.ini", "試験情報", "試験日", "20240915"},
        {"system\\1\\setup.ini", "基本情報", "試験区分", "1"},
        {"system\\1\\setup.ini", "基本情報", "受験タイプ", "1"},
        {"system\\1\\setup.ini", "基本情報", "問題表示無し", "0"},
        {"system\\1\\setup.ini", "基本情報", "部種名称", "知識試験"},
        {"system\\1\\setup.ini", "基本情報", "試験開始", "1"},
        {"system\\1\\setup.ini", "試験時間", "add", "0"},
        {"system\\2\\setup.ini", "基本情報", "試験区分", "2"},
        {"system\\2\\setup.ini", "基本情報", "部種名称", "実技試験"},
        {"system\\2\\setup.ini", "基本情報", "試験開始", "1"},
        {"system\\2\\setup.ini", "試験時間", "add", "0"},
        {"system\\2\\update_check.ini", "更新チェック", "1", "material\\支店別売上データ.xlsx"},
        {"teishutsu.ini", "Archive", "Password", "Wq7!rN2$kT9%"},
    };
    for (const Value& v : values) {
        // The file names are plain ASCII and go in as they are; section, key and value are
        // converted because the INI files hold Shift_JIS.
        EXPECT_EQ(ReadIniString(folder_, v.file, Sjis(v.section), Sjis(v.key)), Sjis(v.expected))
            << v.file << " " << v.section << " " << v.key;
    }
    const std::vector<Text> eras = {"1868", "1912", "1926", "1989", "2019"};
    // Comparing whole lists also fixes the order of the keys and rules out extra ones.
    EXPECT_EQ(ListIniKeys(folder_, "system\\system.ini", Sjis("年度")), eras);
}

TEST_F(DemoKitTest, ExamStartedAnHourBeforeStaging) {
    const Text started =
        ReadIniString(folder_, "system\\shiken.ini", Sjis("試験情報"), Sjis("試験時間"));
    std::tm parsed{};
    std::istringstream in(started);
    in >> std::get_time(&parsed, "%Y/%m/%d %H:%M:%S");
    ASSERT_FALSE(in.fail()) << started;
    // get_time accepts shorter fields and leaves trailing text unread, so the length pins the full
    // form: 10 for the date, 1 for the space, 8 for the time.
    ASSERT_EQ(started.size(), 19U) << started;
    // -1 lets mktime work out daylight saving time; a fixed 0 could shift the result by an hour,
    // as much as the gap being measured.
    parsed.tm_isdst = -1;
    const double hours = std::difftime(stagedAt_, std::mktime(&parsed)) / 3600.0;
    // The tolerance of 0.05 hours is three minutes either way.
    EXPECT_NEAR(hours, 1.0, 0.05) << started;

    // Every file of the practical folder was saved after that, so the survey
    // lists the answers; the material file is excluded by update_check.ini.
    const char* files[] = {"売上集計表.xlsx", "問題2/ソート結果.xlsx", "問題2/メモ.txt",
                           "material/支店別売上データ.xlsx"};
    for (const char* file : files) {
        struct stat info {};
        ASSERT_EQ(::stat((Kit() / "実技用" / file).c_str(), &info), 0) << file;
        // The second of slack is there because a file timestamp can lag slightly behind the clock
        // that time() reads.
        EXPECT_GE(info.st_mtime, stagedAt_ - 1) << file;
    }
}

TEST_F(DemoKitTest, ProgramAndPicturesAreInPlace) {
    EXPECT_EQ(::access((Kit() / "teishutsu").c_str(), X_OK), 0);
    EXPECT_FALSE(fs::exists(Kit() / "make-pictures.sh"));
    for (const char* log : {"system/1/log.txt", "system/1/cpu.txt", "system/2/log.txt",
                            "system/2/cpu.txt", "system/1/a.csv"}) {
        EXPECT_TRUE(fs::is_regular_file(Kit() / log)) << log;
    }
    // A height of 0 also means any. maxWidth is checked in every row: rows with a fixed width
    // repeat it, and 10000 is just a loose bound.
    struct Picture {
        const char* name;
        int width;  // 0: any
        int height;
        int maxWidth;
    };
    const Picture pictures[] = {
        {"bg_main_top.jpg", 0, 122, 10000},
        {"bg_main_bottom.jpg", 870, 85, 870},
        {"bg.jpg", 0, 0, 10000},
        {"procedure07.jpg", 683, 59, 683},
        {"procedure11.jpg", 683, 59, 683},
        {"ShikenImage.jpg", 0, 20, 439},
        {"KyuInfoImage.jpg", 0, 20, 100},
    };
    for (const Picture& p : pictures) {
        const auto size = JpegSize(ReadBytes(Kit() / "system" / "Image" / p.name));
        ASSERT_TRUE(size) << p.name;
        if (p.width != 0) {
            EXPECT_EQ(size->first, p.width) << p.name;
        }
        if (p.height != 0) {
            EXPECT_EQ(size->second, p.height) << p.name;
        }
        EXPECT_LE(size->first, p.maxWidth) << p.name;
    }
}

TEST_F(DemoKitTest, StagingNeverReplacesAnUnrelatedFolder) {
    const fs::path other = *root_ / "other";
    fs::create_directories(other);
    // The temporary stream closes at the end of this statement, so the content is written out
    // before the script runs.
    std::ofstream(other / "keep.txt") << "keep";
    const std::string command =
        "bash '" TEISHUTSU_SOURCE_DIR "/scripts/stage-kit.sh' '" + other.string() + "' 2>/dev/null";
    EXPECT_NE(std::system(command.c_str()), 0);
    EXPECT_EQ(ReadBytes(other / "keep.txt"), "keep");
}

}  // namespace
}  // namespace teishutsu
