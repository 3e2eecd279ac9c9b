// The package step's limits and faults, each made for real: what the
// archive's format cannot hold is refused at the plan, in Japanese, before
// anything is written, and every other failure says what failed.
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "answers/survey_kit.h"
#include "platform/cp932.h"
#include "platform/refused_syscall.h"
#include "platform/system_error_text.h"
#include "readback/submission_verify.h"
#include "submission/submission_package.h"
#include "zip/zip_test_support.h"
#include "zip/zip_writer.h"

namespace teishutsu {
namespace {

namespace fs = std::filesystem;
using testing::WriteFile;
using testing_kit::SurveyKit;

const LocalTime kNow{2024, 6, 1, 11, 0, 0, 0};

bool HasLatinWord(const std::string& utf8) {
    // A detail may name files and the format (GB, ZIP, I/O); English
    // sentences are what must not reach the examinee.
    int run = 0;
    for (const char c : utf8) {
        run = ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) ? run + 1 : 0;
        if (run >= 5) return true;
    }
    return false;
}

class SubmissionFaultTest : public ::testing::Test {
  protected:
    SubmissionFaultTest() {
        kit_.WriteCp932("teishutsu.ini", "[Archive]\r\nPassword=fault!Test#3\r\n");
        kit_.SystemIni("部数=1\r\n固有キー=K7Q2M9\r\n試験コード=HK\r\n");
        kit_.WriteCp932("system/shiken.ini", "[試験情報]\r\n試験日=20240601\r\n");
        kit_.WriteCp932("system/1/setup.ini", "[基本情報]\r\n試験区分=2\r\n");
    }

    SubmissionResult Build(const SubmissionProgress& progress = {}) {
        ZipWriter writer(random_);
        return AssembleSubmissionFile(writer, kit_.folder(), "12345", "101", clock_, progress);
    }

    std::string Detail(const SubmissionResult& result) const {
        EXPECT_FALSE(result.succeeded());
        const std::string detail = Utf8ForDisplay(result.errorText);
        EXPECT_FALSE(HasLatinWord(detail)) << detail;
        return detail;
    }

    bool AnyJkp() const {
        for (const auto& entry : fs::directory_iterator(kit_.root())) {
            if (entry.path().extension() == ".jkp") return true;
        }
        return false;
    }
    fs::path Temporary() const { return kit_.root() / "system" / "temp.zip"; }

    SurveyKit kit_;
    SeededRandomSource random_{1};
    FixedClock clock_{kNow};
};

// What the format cannot hold is known from the plan: nothing is written.
TEST_F(SubmissionFaultTest, LimitsTheFormatCannotHoldAreRefusedBeforeAnythingIsWritten) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& practical)> make;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"70,000 empty files",
         [](const fs::path& practical) {
             fs::create_directories(practical / "many");
             for (int i = 0; i < 70000; ++i) {
                 WriteFile(practical / "many" / ("f" + std::to_string(i)), "");
             }
         },
         {"提出用ファイルに入れるファイルが多すぎます（70,0", "65,535 個まで",
          "ファイルの数を減らしてから"}},
        {"a sparse file of 4 GiB",
         [](const fs::path& practical) {
             WriteFile(practical / "動画/録画.mp4", "");
             fs::resize_file(practical / "動画/録画.mp4", std::uintmax_t{1} << 32);
         },
         {"次のファイルは 4 GB 以上あるため", "分割して小さくするか", "・実技用/動画/録画.mp4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(kit_.practical());
        WriteFile(kit_.practical() / "kept.xlsx", "answer");
        c.make(kit_.practical());
        bool written = false;
        const std::string detail = Detail(Build([&](BuildPhase, std::uint64_t, std::uint64_t) {
            written = written || fs::exists(Temporary());
        }));
        for (const std::string& part : c.expected) {
            EXPECT_NE(detail.find(part), std::string::npos) << detail;
        }
        EXPECT_FALSE(written);
        EXPECT_FALSE(fs::exists(Temporary()));
        EXPECT_FALSE(AnyJkp());
    }
    // At the limit it builds: system.ini, shiken.ini, the log and 65,532 files.
    fs::remove_all(kit_.practical());
    fs::create_directories(kit_.practical() / "many");
    for (int i = 0; i < 65532; ++i) WriteFile(kit_.practical() / "many" / std::to_string(i), "");
    const SubmissionResult result = Build();
    EXPECT_TRUE(result.succeeded()) << Utf8ForDisplay(result.errorText);
}

// A file or its folder renamed between the plan and the save is gone from
// its name: said so, not taken for a rights problem.
TEST_F(SubmissionFaultTest, AFileMovedDuringTheBuildIsSaidToHaveMoved) {
    const std::pair<const char*, const char*> moves[] = {
        {"問題1/報告書.docx", "問題1/報告書(2).docx"},
        {"問題1", "問題1-old"},
    };
    for (const auto& [from, to] : moves) {
        SCOPED_TRACE(from);
        fs::remove_all(kit_.practical());
        WriteFile(kit_.practical() / "問題1/報告書.docx", "answer");
        const std::string detail = Detail(Build([&](BuildPhase, std::uint64_t, std::uint64_t) {
            if (fs::exists(kit_.practical() / from)) {
                fs::rename(kit_.practical() / from, kit_.practical() / to);
            }
        }));
        EXPECT_NE(
            detail.find("・実技用/問題1/報告書.docx：作成中にファイルが移動または削除されました"),
            std::string::npos)
            << detail;
        EXPECT_FALSE(AnyJkp());
    }
}

// The disk refusing to read the finished file back is a read error with
// the system's reason, not a file cut short.
TEST_F(SubmissionFaultTest, AReadFaultOfTheReadBackIsAReadError) {
    WriteFile(kit_.practical() / "kept.xlsx", "answer");
    const SubmissionResult built = Build();
    ASSERT_TRUE(built.succeeded()) << Utf8ForDisplay(built.errorText);
    const Text archive = kit_.folder().Join(built.fileName);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            if (!RefuseSystemCall(SYS_pread64, EIO)) std::_Exit(2);
            try {
                ReadBackArchive(archive, "fault!Test#3");
            } catch (const Error& error) {
                std::fputs(Utf8ForDisplay(error.text()).c_str(), stderr);
                std::_Exit(1);
            }
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(1),
        "ファイルを読み込めません。ディスクの読み書きでエラーが起きました（I/O エラー）。");
    // Cut short is still said so.
    const auto native = kit_.root() / *NativePath(built.fileName);
    fs::resize_file(native, fs::file_size(native) - 30);
    try {
        ReadBackArchive(archive, "fault!Test#3");
        ADD_FAILURE() << "read back";
    } catch (const Error& error) {
        EXPECT_EQ(Utf8ForDisplay(error.text()).find("読み込めません"), std::string::npos);
    }
}

}  // namespace
}  // namespace teishutsu
