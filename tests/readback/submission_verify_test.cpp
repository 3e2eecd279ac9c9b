#include "readback/submission_verify.h"

#include <zlib.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/error.h"
#include "platform/cp932.h"
#include "zip/zip_test_support.h"
#include "zip/zip_writer.h"

namespace teishutsu {
namespace {

using testing::Get32;
using testing::Quote;
using testing::RandomBytes;
using testing::ReadFile;
using testing::TempFolder;
using testing::TextBytes;
using testing::WriteFile;

const std::string kPassword = "v3rify!Pw#";

std::uint32_t CrcOf(const std::string& bytes) {
    return static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

class SubmissionVerifyTest : public ::testing::Test {
  protected:
    SubmissionVerifyTest() {
        sources_ = {
            {"text.txt", TextBytes(300000)},        // deflated, several inflate chunks
            {"random.bin", RandomBytes(70000, 7)},  // stored: deflating would not pay
            {"empty.txt", ""},
            {Sjis("問題2\\ソート結果.csv"), TextBytes(5000)},
        };
        for (const auto& [name, bytes] : sources_) {
            WriteFile(temp_.path() / "src" / *NativePath(name), bytes);
        }
    }

    // An archive of the sources by the writer; its entries as it recorded them.
    std::vector<ExpectedEntry> Write(const std::string& password) {
        SeededRandomSource random(42);
        ZipWriter writer(random);
        writer.SetPassword(password);
        writer.SetFileName(Archive());
        writer.SetBaseDirectory(temp_.kit("src"));
        for (const auto& source : sources_) writer.AddFiles(source.first);
        writer.Save();
        std::vector<ExpectedEntry> expected;
        for (const ZipEntry& entry : writer.Archive()->Entries()) {
            expected.push_back({entry.storedName, entry.crc32, entry.uncompressedSizeBytes});
        }
        writer.CloseArchive();
        return expected;
    }

    Text Archive() const { return temp_.kit("out.zip"); }
    std::filesystem::path ArchiveFile() const { return temp_.path() / "out.zip"; }

    TempFolder temp_;
    std::vector<std::pair<Text, std::string>> sources_;
};

TEST_F(SubmissionVerifyTest, ReadsBackEveryEntryOfTheWritersArchive) {
    for (const std::string& password : {kPassword, std::string()}) {
        const std::vector<ExpectedEntry> expected = Write(password);
        const std::vector<ReadBackEntry> entries = ReadBackArchive(Archive(), password);
        ASSERT_EQ(entries.size(), sources_.size());
        for (std::size_t i = 0; i < entries.size(); ++i) {
            EXPECT_EQ(entries[i].storedName, sources_[i].first);
            EXPECT_EQ(entries[i].crc32, CrcOf(sources_[i].second));
            EXPECT_EQ(entries[i].uncompressedSizeBytes, sources_[i].second.size());
            EXPECT_EQ(entries[i].encrypted, !password.empty());
        }
        EXPECT_EQ(entries[0].method, 8);
        EXPECT_EQ(entries[1].method, 0);
        EXPECT_NO_THROW(VerifyArchive(Archive(), password, expected));
        std::filesystem::remove(ArchiveFile());
    }
}

// The reader follows the application note, not our writer: an archive of
// Info-ZIP's own, encrypted, reads back with the CRCs of the sources.
TEST_F(SubmissionVerifyTest, ReadsAnInfoZipArchive) {
    const testing::CommandResult made = testing::Run(
        "cd " + Quote((temp_.path() / "src").string()) + " && zip -q -r -e -P " + Quote(kPassword) +
        " " + Quote(ArchiveFile().string()) + " text.txt random.bin empty.txt");
    ASSERT_EQ(made.exitCode, 0) << made.output;
    const std::vector<ReadBackEntry> entries = ReadBackArchive(Archive(), kPassword);
    ASSERT_EQ(entries.size(), 3U);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].storedName, sources_[i].first);
        EXPECT_EQ(entries[i].crc32, CrcOf(sources_[i].second));
    }
}

// Every fault is reported with what is wrong, and the entry where there is one.
TEST_F(SubmissionVerifyTest, DamageAndMismatchesAreFailures) {
    const std::vector<ExpectedEntry> expected = Write(kPassword);
    const std::string good = ReadFile(ArchiveFile());
    const std::size_t end = good.size() - 22;
    const std::size_t directory = Get32(good, end + 16);
    const std::size_t firstData = 30 + sources_[0].first.size() + 12;
    const std::size_t second = good.find("random.bin");  // its local name
    const std::size_t secondRecord = good.find("random.bin", directory) - 46;

    struct Case {
        const char* what;
        std::function<void(std::string&)> damage;
        const char* entry;        // named in the message; "" for none
        const char* utf8Message;  // what the message says is wrong
    } const cases[] = {
        {"a byte of deflated data", [&](std::string& b) { b[firstData + 1000] ^= 0x40; },
         "text.txt", "圧縮データを最後まで展開できません"},
        {"a byte of stored data", [&](std::string& b) { b[second + 10 + 12 + 5000] ^= 0x01; },
         "random.bin", "CRC-32 が合いません"},
        {"the last byte of stored data",
         [&](std::string& b) { b[second + 10 + 12 + 70000 - 1] ^= 0x01; }, "random.bin",
         "CRC-32 が合いません"},
        {"the password check byte", [&](std::string& b) { b[second + 10 + 11] ^= 0x01; },
         "random.bin", "パスワードの確認バイトが合いません"},
        {"the data descriptor", [&](std::string& b) { b[second + 10 + 12 + 70000 + 4] ^= 0x01; },
         "random.bin", "データ記述子が中央ディレクトリと合いません"},
        {"the local name", [](std::string& b) { b[30] = 'X'; }, "text.txt",
         "ローカルヘッダーが中央ディレクトリと合いません"},
        {"the method, in both headers",
         [&](std::string& b) {
             b[second - 30 + 8] = 9;
             b[secondRecord + 10] = 9;
         },
         "random.bin", "知らない圧縮方式です"},
        {"a second entry at the first one's place",
         [&](std::string& b) { b.replace(secondRecord + 42, 4, 4, '\0'); }, "random.bin",
         "データが重なっています"},
        {"the central CRC", [&](std::string& b) { b[directory + 16] ^= 0x01; }, "text.txt",
         "ローカルヘッダーの CRC または大きさが中央ディレクトリと合いません"},
        {"the central size", [&](std::string& b) { b[directory + 24] ^= 0x01; }, "text.txt",
         "ローカルヘッダーの CRC または大きさが中央ディレクトリと合いません"},
        {"a cut end record", [](std::string& b) { b.pop_back(); }, "", "終端レコードがありません"},
        {"the file cut in half", [](std::string& b) { b.resize(b.size() / 2); }, "",
         "終端レコードがありません"},
        {"an empty file", [](std::string& b) { b.clear(); }, "",
         "ZIP 形式のファイルではありません"},
        {"the entry count", [&](std::string& b) { b[end + 10] ^= 0x01; }, "",
         "複数のディスクに分かれた形式です"},
    };
    const auto failureOf = [&](const std::string& password) {
        try {
            ReadBackArchive(Archive(), password);
        } catch (const Error& error) {
            return error.text();
        }
        return Text();
    };
    for (const Case& c : cases) {
        std::string bytes = good;
        c.damage(bytes);
        WriteFile(ArchiveFile(), bytes);
        const Text failure = failureOf(kPassword);
        EXPECT_NE(failure.find(Sjis(c.utf8Message)), std::string::npos)
            << c.what << ": " << Utf8ForDisplay(failure);
        EXPECT_EQ(failure.find(Sjis("（")) != std::string::npos, *c.entry != '\0') << c.what;
        EXPECT_NE(failure.find(c.entry), std::string::npos) << c.what;
    }

    WriteFile(ArchiveFile(), good);
    // A wrong password fails the first entry: at its check byte, or in the
    // one case in 256 where that matches by chance, in its data.
    const Text wrong = failureOf("wrong password");
    EXPECT_NE(wrong.find("text.txt"), std::string::npos) << Utf8ForDisplay(wrong);
    EXPECT_EQ(wrong.find("wrong password"), std::string::npos);
    EXPECT_NE(failureOf("").find(Sjis("パスワードがありません")), std::string::npos);

    std::vector<ExpectedEntry> fewer(expected.begin(), expected.end() - 1);
    std::vector<ExpectedEntry> renamed = expected;
    renamed[2].storedName = "other.txt";
    std::vector<ExpectedEntry> otherCrc = expected;
    otherCrc[0].crc32 ^= 1;
    std::vector<ExpectedEntry> otherSize = expected;
    otherSize[3].uncompressedSizeBytes += 1;
    for (const auto* wanted : {&fewer, &renamed, &otherCrc, &otherSize}) {
        EXPECT_THROW(VerifyArchive(Archive(), kPassword, *wanted), Error);
    }
    EXPECT_NO_THROW(VerifyArchive(Archive(), kPassword, expected));

    // An archive without encryption where one was asked for.
    std::filesystem::remove(ArchiveFile());
    const std::vector<ExpectedEntry> plain = Write("");
    try {
        VerifyArchive(Archive(), kPassword, plain);
        ADD_FAILURE() << "an unencrypted archive passed";
    } catch (const Error& error) {
        EXPECT_NE(error.text().find(Sjis("暗号化されていません")), std::string::npos);
        EXPECT_EQ(error.text().find(kPassword), std::string::npos);
    }
}

// Entries are compared with what was written as they are read, yet a fault
// in reading an entry is what is reported, before any later mismatch.
TEST_F(SubmissionVerifyTest, AReadFaultIsReportedBeforeAMismatchAndAMismatchNamesItsEntry) {
    std::vector<ExpectedEntry> renamed = Write(kPassword);
    renamed[0].storedName = "other.txt";
    const auto failureOf = [&](const std::vector<ExpectedEntry>& expected) {
        try {
            VerifyArchive(Archive(), kPassword, expected);
        } catch (const Error& error) {
            return error.text();
        }
        return Text();
    };
    const Text mismatch = failureOf(renamed);
    EXPECT_NE(mismatch.find(Sjis("項目の名前または順序が違います")), std::string::npos);
    EXPECT_NE(mismatch.find("other.txt"), std::string::npos);

    std::string bytes = ReadFile(ArchiveFile());
    bytes[bytes.find("random.bin") + 10 + 12 + 5000] ^= 0x01;  // the second entry's data
    WriteFile(ArchiveFile(), bytes);
    const Text fault = failureOf(renamed);
    EXPECT_FALSE(fault.empty());
    EXPECT_EQ(fault.find(Sjis("項目の名前または順序が違います")), std::string::npos) << fault;
    EXPECT_NE(fault.find("random.bin"), std::string::npos) << fault;
}

std::string Letters(std::size_t sizeBytes, std::uint32_t seed) {
    std::string letters = RandomBytes(sizeBytes, seed);
    for (char& c : letters) c = static_cast<char>('a' + (static_cast<unsigned char>(c) & 15));
    return letters;  // deflates to a little over half
}

// Small entries are read many at a time and decrypted together; entries too
// large for that, when there are more of them than threads, are read a few
// at a time by a thread, a chunk of each in turn. Either way, whoever wrote
// the archive, each reads back with its CRC, and a fault in one in the
// middle names that one.
TEST_F(SubmissionVerifyTest, EntriesReadTogetherReadBackAndAFaultNamesItsEntry) {
    struct Shape {
        const char* what;
        std::size_t count;
        std::function<std::string(std::size_t)> contents;
        const char* damaged;
        std::size_t damageAt;  // in its data, past the encryption header
    } const shapes[] = {
        {"400 small entries", 400,
         [](std::size_t i) {
             const std::size_t sizeBytes = (i * 397) % 2500;
             return i % 3 == 0 ? RandomBytes(sizeBytes, static_cast<std::uint32_t>(i))
                               : TextBytes(sizeBytes).substr(0, sizeBytes);
         },
         "m201.txt", 3},
        {"24 larger entries, stored and deflated", 24,
         [](std::size_t i) {
             const std::size_t sizeBytes = 250'000 + (i * 53'731) % 350'000;
             return i % 2 == 0 ? RandomBytes(sizeBytes, static_cast<std::uint32_t>(i))
                               : Letters(sizeBytes, static_cast<std::uint32_t>(i));
         },
         "m13.txt", 100'000},
    };
    const std::filesystem::path src = temp_.path() / "src";
    const std::string zipCommand = "cd " + Quote(src.string()) + " && zip -q -e -P " +
                                   Quote(kPassword) + " " + Quote(ArchiveFile().string()) +
                                   " m*.txt";
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.what);
        for (const auto& [name, bytes] : sources_) std::filesystem::remove(src / name);
        sources_.clear();
        for (std::size_t i = 0; i < shape.count; ++i) {
            sources_.emplace_back("m" + std::to_string(i) + ".txt", shape.contents(i));
            WriteFile(src / sources_.back().first, sources_.back().second);
        }
        for (const bool ours : {true, false}) {
            SCOPED_TRACE(ours ? "ours" : "Info-ZIP zip");
            std::filesystem::remove(ArchiveFile());
            if (ours) {
                Write(kPassword);
            } else {
                const testing::CommandResult made = testing::Run(zipCommand);
                ASSERT_EQ(made.exitCode, 0) << made.output;
            }
            const std::vector<ReadBackEntry> entries = ReadBackArchive(Archive(), kPassword);
            ASSERT_EQ(entries.size(), sources_.size());
            std::map<Text, std::uint32_t> crcs;
            for (const ReadBackEntry& entry : entries) crcs[entry.storedName] = entry.crc32;
            for (const auto& [name, bytes] : sources_) {
                EXPECT_EQ(crcs[name], CrcOf(bytes)) << name;
            }

            std::string bytes = ReadFile(ArchiveFile());
            const std::size_t name = bytes.find(shape.damaged);
            const std::size_t extraBytes = Get32(bytes, name - 4) >> 16;
            bytes[name + std::strlen(shape.damaged) + extraBytes + 12 + shape.damageAt] ^= 0x04;
            WriteFile(ArchiveFile(), bytes);
            try {
                ReadBackArchive(Archive(), kPassword);
                ADD_FAILURE() << "damage in " << shape.damaged << " passed";
            } catch (const Error& error) {
                EXPECT_NE(error.text().find(shape.damaged), std::string::npos)
                    << Utf8ForDisplay(error.text());
            }
        }
    }
}

std::string Le(std::uint32_t value, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
    return out;
}

std::string RawDeflate(const std::string& bytes) {
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::string out(deflateBound(&stream, static_cast<uLong>(bytes.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// A deflated entry as an archive says it is, whatever its data.
struct RawEntry {
    std::string name;
    std::string data;
    std::uint32_t crc32 = 0;
    std::uint32_t uncompressedSizeBytes = 0;
};

// An unencrypted archive of `entries`, its records written here so that
// they can say what no writer would.
std::string ArchiveOf(const std::vector<RawEntry>& entries) {
    std::string local;
    std::string central;
    for (const RawEntry& e : entries) {
        const std::string common =
            Le(20, 2) + Le(0, 2) + Le(8, 2) + Le(0x6000, 2) + Le(0x5A21, 2) + Le(e.crc32, 4) +
            Le(static_cast<std::uint32_t>(e.data.size()), 4) + Le(e.uncompressedSizeBytes, 4) +
            Le(static_cast<std::uint32_t>(e.name.size()), 2) + Le(0, 2);
        central += Le(0x02014B50, 4) + Le(20, 2) + common + Le(0, 2) + Le(0, 2) + Le(0, 2) +
                   Le(0, 4) + Le(static_cast<std::uint32_t>(local.size()), 4) + e.name;
        local += Le(0x04034B50, 4) + common + e.name + e.data;
    }
    const auto count = static_cast<std::uint32_t>(entries.size());
    return local + central + Le(0x06054B50, 4) + Le(0, 4) + Le(count, 2) + Le(count, 2) +
           Le(static_cast<std::uint32_t>(central.size()), 4) +
           Le(static_cast<std::uint32_t>(local.size()), 4) + Le(0, 2);
}

// Whether an entry's data is held whole in memory and inflated in one call,
// held whole yet decoding to more than is inflated so, or read in chunks,
// its deflated data is checked alike: a stream that is damaged, cut short or
// followed by more bytes, a CRC or a stated size that differs, each fails
// and names the entry, between two that read well; and a sound one is
// counted whole for the progress display.
TEST_F(SubmissionVerifyTest, DeflatedDataIsCheckedToItsEndAndAgainstItsRecord) {
    struct Shape {
        const char* what;
        std::string contents;
    } const shapes[] = {
        {"a small entry", TextBytes(20'000)},
        {"zeros held whole that decode to 3 MiB", std::string(std::size_t{3} << 20, '\0')},
        {"an entry read in chunks", Letters(400'000, 9)},
    };
    struct Fault {
        const char* what;
        std::function<void(RawEntry&)> damage;
        const char* utf8Message;  // "" when it reads well
    } const faults[] = {
        {"nothing", [](RawEntry&) {}, ""},
        {"a reserved block type", [](RawEntry& e) { e.data[0] = 0x07; },
         "圧縮データを最後まで展開できません"},
        {"a stream cut short", [](RawEntry& e) { e.data.resize(e.data.size() - 8); },
         "圧縮データを最後まで展開できません"},
        {"bytes after the stream", [](RawEntry& e) { e.data += "tail"; },
         "圧縮データを最後まで展開できません"},
        {"another CRC", [](RawEntry& e) { e.crc32 ^= 0x100; }, "CRC-32 が合いません"},
        {"a larger size", [](RawEntry& e) { e.uncompressedSizeBytes += 1; },
         "展開した大きさが合いません"},
        {"a smaller size", [](RawEntry& e) { e.uncompressedSizeBytes -= 1; },
         "展開した大きさが合いません"},
    };
    const auto entryOf = [](const char* name, const std::string& contents) {
        return RawEntry{name, RawDeflate(contents), CrcOf(contents),
                        static_cast<std::uint32_t>(contents.size())};
    };
    for (const Shape& shape : shapes) {
        for (const Fault& fault : faults) {
            SCOPED_TRACE(std::string(shape.what) + ", " + fault.what);
            RawEntry damaged = entryOf("b.dat", shape.contents);
            fault.damage(damaged);
            WriteFile(ArchiveFile(), ArchiveOf({entryOf("a.txt", TextBytes(3000)), damaged,
                                                entryOf("c.txt", TextBytes(4000))}));
            std::uint64_t decodedBytes = 0;
            try {
                const std::vector<ReadBackEntry> entries = ReadBackArchive(
                    Archive(), "", [&](std::uint64_t bytes) { decodedBytes += bytes; });
                EXPECT_EQ(*fault.utf8Message, '\0') << "passed";
                ASSERT_EQ(entries.size(), 3U);
                EXPECT_EQ(entries[1].crc32, CrcOf(shape.contents));
                // What a progress display is told adds up to the whole.
                EXPECT_EQ(decodedBytes, 3000 + shape.contents.size() + 4000);
            } catch (const Error& error) {
                EXPECT_NE(error.text().find(Sjis(fault.utf8Message)), std::string::npos)
                    << Utf8ForDisplay(error.text());
                EXPECT_NE(*fault.utf8Message, '\0') << Utf8ForDisplay(error.text());
                EXPECT_NE(error.text().find("b.dat"), std::string::npos)
                    << Utf8ForDisplay(error.text());
            }
        }
    }
}

// Large entries are read and decrypted ahead of their inflation on a thread
// of their own: they read back whole, and a fault deep inside one fails the
// check, the inflation stopping while the reading thread is ahead of it.
TEST_F(SubmissionVerifyTest, LargeEntriesReadBackAndTheirDamageIsFound) {
    sources_.emplace_back("letters.txt", Letters(2'600'000, 3));    // deflated, about 1.4 MB
    sources_.emplace_back("noise.bin", RandomBytes(1'500'000, 5));  // stored
    for (std::size_t i = sources_.size() - 2; i < sources_.size(); ++i) {
        WriteFile(temp_.path() / "src" / sources_[i].first, sources_[i].second);
    }
    const std::vector<ExpectedEntry> expected = Write(kPassword);
    const std::vector<ReadBackEntry> entries = ReadBackArchive(Archive(), kPassword);
    ASSERT_EQ(entries.size(), sources_.size());
    for (std::size_t i = sources_.size() - 2; i < sources_.size(); ++i) {
        EXPECT_EQ(entries[i].crc32, CrcOf(sources_[i].second)) << sources_[i].first;
        EXPECT_GT(entries[i].compressedSizeBytes, 1U << 20) << sources_[i].first;
    }
    EXPECT_EQ(entries[sources_.size() - 2].method, 8);
    EXPECT_EQ(entries[sources_.size() - 1].method, 0);
    EXPECT_NO_THROW(VerifyArchive(Archive(), kPassword, expected));

    const std::string good = ReadFile(ArchiveFile());
    const std::size_t deflated = good.find("letters.txt") + 11 + 12;
    const std::size_t stored = good.find("noise.bin") + 9 + 12;
    for (const std::size_t at : {deflated + 1'200'000, stored + 1'400'000}) {
        std::string bytes = good;
        bytes[at] ^= 0x10;
        WriteFile(ArchiveFile(), bytes);
        EXPECT_THROW(ReadBackArchive(Archive(), kPassword), Error) << "damage at " << at;
    }
}

}  // namespace
}  // namespace teishutsu
