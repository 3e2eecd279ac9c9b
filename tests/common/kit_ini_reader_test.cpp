#include "common/kit_ini_reader.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scratch_folder.h"

#include "common/error.h"
#include "common/ini_file.h"
#include "platform/file_system.h"

namespace teishutsu {
namespace {

namespace fs = std::filesystem;

class KitIniReaderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = testing_support::MakeScratchFolder("teishutsu-reader-");
        ASSERT_FALSE(root_.empty());
        fs::create_directories(root_ / "system");
        folder_.path = *KitPathFromNative(testing_support::NativeOf(root_)) + "\\";
    }
    void TearDown() override { fs::remove_all(root_); }

    void Write(const std::string& relative, const std::string& contents) const {
        std::ofstream(root_ / relative, std::ios::binary | std::ios::trunc) << contents;
    }

    fs::path root_;
    ProgramFolder folder_;
};

// The reader is the per-call functions with the file read once: every
// question is answered as they answer it.
TEST_F(KitIniReaderTest, AnswersAsThePerCallFunctions) {
    Write("system/system.ini",
          "[基本情報]\r\n部数=2\r\nKey=\"quoted\"\r\nkey=second\r\nbare\r\n[年度]\r\n令和=2019\r\n"
          "平成=1989\r\n");
    const Text ini = "system\\system.ini";
    const Text missing = "system\\none.ini";
    KitIniReader reader(folder_);
    const struct {
        Text file, section, key;
    } questions[] = {
        {ini, Sjis("基本情報"), Sjis("部数")},
        {ini, Sjis("基本情報"), "KEY"},
        {ini, Sjis("基本情報"), "bare"},
        {ini, Sjis("基本情報"), "none"},
        {ini, "none", "key"},
        {missing, Sjis("基本情報"), Sjis("部数")},
    };
    for (const auto& q : questions) {
        SCOPED_TRACE(q.key);
        EXPECT_EQ(reader.Read(q.file, q.section, q.key, "(default)"),
                  ReadIniValue(folder_, q.file, q.section, q.key, "(default)"));
    }
    for (const Text& file : {ini, missing}) {
        for (const Text& section : {Sjis("基本情報"), Sjis("年度"), Text("none")}) {
            EXPECT_EQ(reader.ListKeys(file, section), ListIniKeys(folder_, file, section));
            const auto entries = reader.ReadSection(file, section);
            const auto expected = ReadIniSection(folder_, file, section);
            ASSERT_EQ(entries.size(), expected.size());
            for (std::size_t i = 0; i < entries.size(); ++i) {
                EXPECT_EQ(entries[i].key, expected[i].key);
                EXPECT_EQ(entries[i].value, expected[i].value);
            }
        }
    }
}

// What makes it cheap is also what it promises not to do: see a change made
// after the file's first reading. Each file is read at its own first use.
TEST_F(KitIniReaderTest, EachFileIsReadOnceAtItsFirstUse) {
    Write("system/system.ini", "[s]\r\na=1\r\nb=1\r\n");
    Write("system/shiken.ini", "[s]\r\na=1\r\n");
    KitIniReader reader(folder_);
    EXPECT_EQ(reader.Read("system\\system.ini", "s", "a"), "1");
    Write("system/system.ini", "[s]\r\na=2\r\nb=2\r\n");
    Write("system/shiken.ini", "[s]\r\na=2\r\n");
    EXPECT_EQ(reader.Read("system\\system.ini", "s", "b"), "1");
    EXPECT_EQ(reader.Read("system\\shiken.ini", "s", "a"), "2");
    EXPECT_EQ(ReadIniValue(folder_, "system\\system.ini", "s", "b"), "2");
}

// A file the reader refuses is never remembered as no file: each question
// raises, as the per-call functions do, rather than answering defaults.
TEST_F(KitIniReaderTest, AFileThatCannotBeReadRaisesAtEveryQuestion) {
#ifdef _WIN32
    // A folder in the file's place.
    ASSERT_TRUE(fs::create_directory(root_ / "system" / "system.ini"));
#else
    ASSERT_EQ(::mkfifo((root_ / "system" / "system.ini").c_str(), 0600), 0);
#endif
    KitIniReader reader(folder_);
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_THROW(reader.Read("system\\system.ini", "s", "a"), Error);
    }
    EXPECT_THROW(reader.ReadSection("system\\system.ini", "s"), Error);
}

}  // namespace
}  // namespace teishutsu
