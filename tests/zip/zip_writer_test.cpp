/*
 * Drives ZipWriter through its working order (name the archive, set the base directory, add masks,
 * save, close) and checks the file that results. Walk reads the archive with its own parsing, the
 * cipher model and zlib, while Python, Info-ZIP and 7-Zip give outside readings. The fixture
 * supplies a new folder, a seeded random source and a record of reported failures and written
 * sources. Other tests look at refused files, duplicate names, reopened archives, a full disk,
 * thread counts, progress reports and sources that change while they are read.
 */
#include "zip/zip_writer.h"

#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/error.h"
#include "common/kit_path.h"
#include "deflate/deflate_encoder.h"
#include "platform/cp932.h"
#include "platform/text.h"
#include "zip_test_support.h"

namespace teishutsu {
namespace {

using testing::ExpectReadersAccept;
using testing::Get16;
using testing::Get32;
using testing::ReadFile;
using testing::ReadWithPython;
using testing::ReferenceCipher;
using testing::TempFolder;
using testing::WriteFile;
using testing::fs::path;

// Holds ! and $, which a shell may expand, so the commands that pass it on depend on Quote.
const std::string kPassword = "Wq7!rN2$kT9%";

std::uint32_t CrcOf(const std::string& bytes) {
    return static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// An entry as this test reads it from the archive's bytes, without the
// writer's code: the local header and its data, then the directory record.
struct WalkedEntry {
    std::string name;  // CP932
    std::uint32_t versionNeeded = 0, flags = 0, method = 0, dosTime = 0, dosDate = 0;
    std::uint32_t crc = 0, compressedSize = 0, uncompressedSize = 0;
    std::uint32_t versionMadeBy = 0, externalAttributes = 0, offset = 0;
    std::string data;   // as stored: encrypted and/or deflated
    std::string plain;  // decrypted and inflated with independent code
};

// Walks an archive file record by record and checks every field the writer's
// tables fix: the local headers with data descriptors, the directory records
// that repeat them, and the end record that closes the file.
std::vector<WalkedEntry> Walk(const std::string& bytes, const std::string& password) {
    std::vector<WalkedEntry> entries;
    std::size_t at = 0;
    // The fixed part of a local header is 30 bytes. The walk ends at the first record with another
    // signature, which should be the directory.
    while (at + 30 <= bytes.size() && Get32(bytes, at) == 0x04034B50) {
        WalkedEntry e;
        // Kept for the second loop, where the directory record has to point back to this place.
        e.offset = static_cast<std::uint32_t>(at);
        e.versionNeeded = Get16(bytes, at + 4);
        e.flags = Get16(bytes, at + 6);
        e.method = Get16(bytes, at + 8);
        e.dosTime = Get16(bytes, at + 10);
        e.dosDate = Get16(bytes, at + 12);
        e.crc = Get32(bytes, at + 14);
        e.compressedSize = Get32(bytes, at + 18);
        e.uncompressedSize = Get32(bytes, at + 22);
        const std::uint32_t nameBytes = Get16(bytes, at + 26);
        // The walk steps over the fixed part and the name alone, so it suits archives without
        // extra fields only.
        EXPECT_EQ(Get16(bytes, at + 28), 0U) << "extra field";
        e.name = bytes.substr(at + 30, nameBytes);
        at += 30 + nameBytes;
        // The size comes from the local header, so the writer must fill it in there even when a
        // data descriptor follows; a zero would make the walk lose its place.
        e.data = bytes.substr(at, e.compressedSize);
        at += e.compressedSize;
        // Method 8 is Deflate, which needs version 2.0 of the format; a stored entry needs 1.0.
        EXPECT_EQ(e.versionNeeded, e.method == 8 ? 20U : 10U) << e.name;
        // 9 is bit 0 (encrypted) plus bit 3 (data descriptor), so a descriptor is expected with a
        // password only. One password has to hold for the whole archive.
        EXPECT_EQ(e.flags, password.empty() ? 0U : 9U) << e.name;
        if ((e.flags & 8) != 0) {
            EXPECT_EQ(Get32(bytes, at), 0x08074B50U) << e.name;
            EXPECT_EQ(Get32(bytes, at + 4), e.crc);
            EXPECT_EQ(Get32(bytes, at + 8), e.compressedSize);
            EXPECT_EQ(Get32(bytes, at + 12), e.uncompressedSize);
            // The signature, the CRC and two sizes, four bytes each.
            at += 16;
        }
        std::string payload = e.data;
        if (!password.empty()) {
            // A new cipher for each entry, because the keys start again from the password with
            // every header.
            ReferenceCipher cipher(password);
            const std::string decrypted = cipher.Decrypt(e.data);
            // The twelfth header byte is the high byte of the DOS time.
            EXPECT_EQ(static_cast<std::uint8_t>(decrypted[11]), e.dosTime >> 8) << e.name;
            EXPECT_EQ(static_cast<std::uint8_t>(decrypted[10]), e.dosTime & 0xFF) << e.name;
            // Drops the 12-byte encryption header; what is left is the file's data, deflated or
            // stored.
            payload = decrypted.substr(12);
        }
        e.plain =
            e.method == 8 ? testing::Inflate(payload).value_or("<not a deflate stream>") : payload;
        // The CRC is that of the source's bytes, before deflating and encrypting. Data that would
        // not inflate was replaced by a marker text above, so it fails here with the entry's name.
        EXPECT_EQ(CrcOf(e.plain), e.crc) << e.name;
        EXPECT_EQ(e.plain.size(), e.uncompressedSize) << e.name;
        entries.push_back(e);
    }
    const std::size_t directoryOffset = at;
    // Goes through the entries in the order of their local headers, so the directory must list
    // them in that order too.
    for (WalkedEntry& e : entries) {
        EXPECT_EQ(Get32(bytes, at), 0x02014B50U);
        e.versionMadeBy = Get16(bytes, at + 4);
        // One byte of 0x80 or more in the name is enough: "表.txt" must have 0x0B14, whose high
        // byte is 11, and "a.txt" must have 0x0014. The low byte is 20 in both.
        bool codePageName = false;
        for (const char c : e.name) codePageName = codePageName || (c & 0x80) != 0;
        EXPECT_EQ(e.versionMadeBy, codePageName ? 0x0B14U : 0x0014U) << e.name;
        EXPECT_EQ(Get16(bytes, at + 6), e.versionNeeded);
        EXPECT_EQ(Get16(bytes, at + 8), e.flags);
        EXPECT_EQ(Get16(bytes, at + 10), e.method);
        EXPECT_EQ(Get16(bytes, at + 12), e.dosTime);
        EXPECT_EQ(Get16(bytes, at + 14), e.dosDate);
        EXPECT_EQ(Get32(bytes, at + 16), e.crc);
        EXPECT_EQ(Get32(bytes, at + 20), e.compressedSize);
        EXPECT_EQ(Get32(bytes, at + 24), e.uncompressedSize);
        const std::uint32_t nameBytes = Get16(bytes, at + 28);
        EXPECT_EQ(Get16(bytes, at + 30), 0U);  // extra field
        EXPECT_EQ(Get16(bytes, at + 32), 0U);  // comment
        EXPECT_EQ(Get16(bytes, at + 34), 0U);  // disk
        EXPECT_EQ(Get16(bytes, at + 36), 0U);  // internal attributes
        e.externalAttributes = Get32(bytes, at + 38);
        // The offset noted in the first loop; other readers find the entry through this field.
        EXPECT_EQ(Get32(bytes, at + 42), e.offset);
        EXPECT_EQ(bytes.substr(at + 46, nameBytes), e.name);
        // 46 bytes of fixed part and the name; the checks above made sure that no extra field or
        // comment lies between the records.
        at += 46 + nameBytes;
    }
    EXPECT_EQ(Get32(bytes, at), 0x06054B50U);
    EXPECT_EQ(Get16(bytes, at + 4), 0U);
    EXPECT_EQ(Get16(bytes, at + 6), 0U);
    // The count appears twice, for this disk and for the whole archive, and both must agree in an
    // archive of one part.
    EXPECT_EQ(Get16(bytes, at + 8), entries.size());
    EXPECT_EQ(Get16(bytes, at + 10), entries.size());
    // At this point the position is just past the last directory record, so the difference is the
    // directory's size.
    EXPECT_EQ(Get32(bytes, at + 12), at - directoryOffset);
    EXPECT_EQ(Get32(bytes, at + 16), directoryOffset);
    EXPECT_EQ(Get16(bytes, at + 20), 0U);
    // The end record is 22 bytes without a comment, and nothing may follow it.
    EXPECT_EQ(at + 22, bytes.size());
    return entries;
}

std::string Utf8(const Text& cp932) {
    return *Utf8FromCp932(cp932);
}

class ZipWriterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Collects each record the writer announces, including duplicates that lose nothing;
        // FailedItems() leaves those out, so tests look at both.
        writer_.ItemFailure = [this](const ItemFailureRecord& record) {
            notified_.push_back(record);
        };
        // kit() has no trailing separator, and this form adds one.
        program_ = kit_.kit() + "\\";
    }

    path Native(const std::string& utf8Relative) const { return kit_.path() / utf8Relative; }
    Text Kit(const std::string& utf8Relative) const { return kit_.kit(utf8Relative); }
    path ArchivePath() const { return Native("system/temp.zip"); }

    // Remembers the bytes under the path written with "/", so a test can later compare an entry
    // with its source. Files that need no such check are written with WriteFile directly.
    void Put(const std::string& utf8Relative, const std::string& bytes) {
        WriteFile(Native(utf8Relative), bytes);
        sources_[utf8Relative] = bytes;
    }

    // Declared first and so destroyed last: the folder is still there when the writer goes.
    TempFolder kit_;
    Text program_;
    SeededRandomSource random_{2024};
    // Built with a reference to the random source above, so random_ has to stay declared before
    // it.
    ZipWriter writer_{random_};
    std::vector<ItemFailureRecord> notified_;
    std::map<std::string, std::string> sources_;
};

// The package step's calls on a kit of every kind of file, with and without a
// password, read back by Python, Info-ZIP, 7-Zip and this test's own walk.
class ZipWriterArchiveTest : public ZipWriterTest,
                             public ::testing::WithParamInterface<std::string> {};

TEST_P(ZipWriterArchiveTest, EveryReaderGetsEveryEntryBack) {
    const std::string password = GetParam();
    Put("system/system.ini", "[基本情報]\r\n部数=2\r\n");
    Put("system/log.txt", testing::TextBytes(300'000));  // past the paged buffer's memory
    Put("system/1/a.csv", "1,2,3\r\n");
    Put("実技用/site/index.html", "<html>" + std::string(5000, 'x') + "</html>");
    Put("実技用/表示/ソフト.txt", "0x5C trail bytes in both names");
    Put("実技用/empty.txt", "");
    Put("実技用/random.bin", testing::RandomBytes(150'000, 9));

    writer_.SetPassword(password);
    writer_.SetFileName(Kit("system/temp.zip"));
    writer_.SetBaseDirectory(program_ + "system\\");
    // The trailing separator is gone because an archive is open; without one the text is kept as
    // given.
    EXPECT_EQ(writer_.BaseDirectory(), Kit("system"));
    writer_.AddFiles("system.ini", 63);
    writer_.AddFiles("log.txt", 63);
    writer_.AddFiles(Sjis("1\\a.csv"), 63);
    // Stored names are relative to the base directory at the time of the call, so the first three
    // entries carry no "system\" and the next four begin with "実技用\".
    writer_.SetBaseDirectory(program_);
    for (const char* name : {"実技用\\site\\index.html", "実技用\\表示\\ソフト.txt",
                             "実技用\\empty.txt", "実技用\\random.bin"}) {
        writer_.AddFiles(Sjis(name), 63);
    }
    EXPECT_EQ(std::filesystem::file_size(ArchivePath()), 0U);  // nothing is written before Save
    writer_.Save();
    writer_.CloseArchive();
    EXPECT_TRUE(notified_.empty());
    EXPECT_TRUE(writer_.FailedItems().empty());

    const std::vector<std::string> storedUtf8 = {"system.ini",
                                                 "log.txt",
                                                 "1\\a.csv",
                                                 "実技用\\site\\index.html",
                                                 "実技用\\表示\\ソフト.txt",
                                                 "実技用\\empty.txt",
                                                 "実技用\\random.bin"};
    // Turns a stored name back into a key of sources_. Names added under the second base directory
    // match as they are; the others are found below "system/".
    const auto sourceOf = [&](const std::string& stored) {
        std::string relative = stored;
        std::replace(relative.begin(), relative.end(), '\\', '/');
        return sources_.count(relative) != 0 ? sources_.at(relative)
                                             : sources_.at("system/" + relative);
    };
    const std::size_t header = password.empty() ? 0 : 12;

    const auto walked = Walk(ReadFile(ArchivePath()), password);
    // Stops on a wrong count, as the loop below indexes both lists together.
    ASSERT_EQ(walked.size(), storedUtf8.size());
    for (std::size_t i = 0; i < walked.size(); ++i) {
        const WalkedEntry& e = walked[i];
        EXPECT_EQ(e.name, Sjis(storedUtf8[i]));
        EXPECT_EQ(e.plain, sourceOf(storedUtf8[i])) << storedUtf8[i];
        EXPECT_EQ(e.externalAttributes, 0x20U);
    }
    EXPECT_EQ(walked[0].offset, 0U);

    const auto python =
        ReadWithPython(ArchivePath(), password, {kit_.path(), kit_.path() / "system"});
    ASSERT_EQ(python.exitCode, 0) << python.output;
    // Python's testzip returns None when it finds no damaged entry.
    EXPECT_EQ(python.testzip, "None");
    ASSERT_EQ(python.entries.size(), storedUtf8.size());
    for (std::size_t i = 0; i < storedUtf8.size(); ++i) {
        const auto& e = python.entries[i];
        const std::string source = sourceOf(storedUtf8[i]);
        SCOPED_TRACE(storedUtf8[i]);
        EXPECT_EQ(e.name, storedUtf8[i]);
        EXPECT_EQ(e.sameAsSource, "same");
        EXPECT_EQ(e.flags, password.empty() ? 0U : 9U);
        EXPECT_EQ(e.createVersion, 20U);
        // The high byte of the version field: 11 for the names that begin with Japanese
        // characters, 0 for the plain ASCII ones.
        EXPECT_EQ(e.createSystem, storedUtf8[i].rfind("実技用", 0) == 0 ? 11U : 0U);
        EXPECT_EQ(e.externalAttributes, 0x20U);
        EXPECT_EQ(e.crc, CrcOf(source));
        EXPECT_EQ(e.fileSize, source.size());
        // Works out the method the writer should have chosen. A 10,000-byte source that deflates
        // to 9,990 is kept deflated without a password, but with the 12-byte header it would take
        // 10,002 and is stored.
        const bool stored =
            source.empty() ||
            DeflateBytes(reinterpret_cast<const std::uint8_t*>(source.data()), source.size())
                        .size() +
                    header >
                source.size();
        EXPECT_EQ(e.method, stored ? 0U : 8U);
        EXPECT_EQ(e.extractVersion, stored ? 10U : 20U);
        if (stored) {
            EXPECT_EQ(e.compressedSize, source.size() + header);
        } else {
            // The encryption header is counted here, so a deflated entry takes no more room than
            // its source.
            EXPECT_LE(e.compressedSize, source.size());
        }
    }
    ExpectReadersAccept(ArchivePath(), password);
}

// The suffixes are plain words because test names can't hold the punctuation of the password.
INSTANTIATE_TEST_SUITE_P(Password, ZipWriterArchiveTest, ::testing::Values(kPassword, ""),
                         [](const auto& param) { return param.param.empty() ? "None" : "Set"; });

TEST_F(ZipWriterTest, NoAdditionsLeaveTheNewArchiveEmpty) {
    writer_.SetFileName(Kit("temp.zip"));
    // Naming a new archive creates its file at once, before anything is added.
    EXPECT_TRUE(std::filesystem::exists(Native("temp.zip")));
    writer_.AddFiles("missing.txt", 63);  // finds nothing, raises nothing
    writer_.Save();
    writer_.CloseArchive();
    // With no entries there is not even an end record: the file stays at zero bytes.
    EXPECT_EQ(std::filesystem::file_size(Native("temp.zip")), 0U);
    EXPECT_EQ(writer_.Archive(), nullptr);
    EXPECT_TRUE(notified_.empty());
}

TEST_F(ZipWriterTest, OpeningErrors) {
    WriteFile(Native("notzip.zip"), "this is not an archive, just some text");
    std::string damaged;
    {
        Put("a.txt", "aaa");
        writer_.SetFileName(Kit("good.zip"));
        writer_.SetBaseDirectory(kit_.kit());
        writer_.AddFiles("a.txt", 63);
        // Closing saves what is still pending, so the file read back on the next line is complete.
        writer_.CloseArchive();
        damaged = ReadFile(Native("good.zip"));
        // The end record is the last 22 bytes, and the directory's offset lies 16 bytes into it,
        // so 6 bytes before the end.
        const std::size_t directory = Get32(damaged, damaged.size() - 6);
        damaged[directory] = 'X';  // the directory record loses its signature
        WriteFile(Native("damaged.zip"), damaged);
        std::string wild = ReadFile(Native("good.zip"));
        // This is the highest of the offset's four bytes, so 0x7F makes the offset more than two
        // thousand million.
        wild[wild.size() - 3] = '\x7F';  // the directory offset points far past the end
        WriteFile(Native("wild.zip"), wild);
    }
    const struct {
        Text fileName;
        std::string message;
    } cases[] = {
        {Kit("archive.txt"), "Unhandled Archive Type"},
        {Kit("notzip.zip"), "Unhandled Archive Type"},
        {Kit("damaged.zip"), "Invalid file - not a PKZip file"},
        {Kit("wild.zip"), "Invalid file - not a PKZip file"},
        {"relative.zip", "Full Path Required"},
        {Kit("no/such/folder/x.zip"),
         Sjis("ファイルを作成できません: ") + Native("no/such/folder/x.zip").string() + Sjis("。")},
    };
    // The same writer goes through all the cases, so a refused file must not hinder the next
    // attempt.
    for (const auto& c : cases) {
        try {
            writer_.SetFileName(c.fileName);
            ADD_FAILURE() << c.fileName << " opened";
        } catch (const Error& error) {
            // Compares the beginning only, because the message may go on with further detail.
            EXPECT_EQ(error.text().substr(0, c.message.size()), c.message) << error.text();
        }
        // After a refusal no archive is open, not even a half-read one.
        EXPECT_EQ(writer_.Archive(), nullptr);
    }
    // Files that were refused must keep their bytes.
    EXPECT_EQ(ReadFile(Native("notzip.zip")), "this is not an archive, just some text");
    EXPECT_EQ(ReadFile(Native("damaged.zip")), damaged);
    EXPECT_FALSE(std::filesystem::exists("relative.zip"));

    // A base directory that is gone fails the opening, and creates nothing.
    writer_.SetBaseDirectory(Kit("gone"));
    try {
        // The missing folder was only stored while no archive was open. The check comes with the
        // opening and before the file is created, as the test below for "new.zip" shows.
        writer_.SetFileName(Kit("new.zip"));
        ADD_FAILURE() << "opened";
    } catch (const Error& error) {
        EXPECT_EQ(error.text(), "Directory does not exist");
    }
    EXPECT_FALSE(std::filesystem::exists(Native("new.zip")));
    try {
        writer_.AddFiles("a.txt", 63);
        ADD_FAILURE() << "added";
    } catch (const Error& error) {
        EXPECT_EQ(error.text(), "Archive does not exist - Filename is blank");
    }
    writer_.Save();  // no archive: nothing happens
}

TEST_F(ZipWriterTest, BaseDirectoryIsNormalisedAndChecked) {
    std::filesystem::create_directories(Native("exam"));
    writer_.SetBaseDirectory(Kit("exam") + "\\");
    EXPECT_EQ(writer_.BaseDirectory(), Kit("exam") + "\\");  // no archive: only stored
    writer_.SetFileName(Kit("a.zip"));
    // Opening the archive is what normalises the directory stored earlier.
    EXPECT_EQ(writer_.BaseDirectory(), Kit("exam"));
    writer_.SetBaseDirectory("\\");
    // The root keeps its separator, since an empty text would not name it.
    EXPECT_EQ(writer_.BaseDirectory(), "\\");
    try {
        writer_.SetBaseDirectory(Kit("missing") + "\\");
        ADD_FAILURE() << "accepted";
    } catch (const Error& error) {
        EXPECT_EQ(error.text(), "Directory does not exist");
    }
    // The refused directory has not replaced the one set before.
    EXPECT_EQ(writer_.BaseDirectory(), "\\");
}

TEST_F(ZipWriterTest, MasksFindFilesAsTheDirectorySearchDoes) {
    Put("base/one.txt", "1");
    Put("base/two.TXT", "2");
    Put("base/three.dat", "3");
    Put("base/.hidden.txt", "h");
    Put("base/sub/four.txt", "4");
    Put("base/sub/ソ.txt", "so");
    Put("other/five.txt", "5");
    Put("abs/six.txt", "6");
    writer_.SetFileName(Kit("masks.zip"));
    writer_.SetBaseDirectory(Kit("base"));
    // Blanks around a mask are dropped and "/" is taken as a backslash. The first mask finds three
    // files, the second "sub\four.txt", the third that file again and "sub\ソ.txt".
    writer_.AddFiles(" *.txt ; sub/f?ur.txt;sub\\*.TXT", 63);
    // The leading "..\" is left out of the stored name, which becomes "other\five.txt", while the
    // source path is fully resolved.
    writer_.AddFiles("..\\other\\five.txt", 63);
    writer_.AddFiles(Kit("abs/six.txt"), 63);  // absolute: used as it stands
    writer_.AddFiles("*.txt", 63 & ~2);        // hidden files left out: no new entries
    writer_.AddFiles("nothing*.xyz;missing.txt", 63);
    std::vector<std::string> names;
    for (const ZipEntry& entry : writer_.Archive()->Entries())
        names.push_back(Utf8(entry.storedName));
    // Only the three files of the first mask are sorted; the order of the entries after them is
    // part of what is checked.
    std::sort(names.begin(), names.begin() + 3);  // the listing's own order
    // An absolute path is stored without its leading backslash.
    const std::string absStored = Utf8(Kit("abs/six.txt")).substr(1);
    EXPECT_EQ(names, (std::vector<std::string>{".hidden.txt", "one.txt", "two.TXT", "sub\\four.txt",
                                               "sub\\ソ.txt", "other\\five.txt", absStored}));
    EXPECT_EQ(writer_.Archive()->Entries()[5].sourcePath, Kit("other/five.txt"));
    // "sub\four.txt" was found twice (by "f?ur" and by "*.TXT"): the same
    // file again is no loss.
    ASSERT_EQ(notified_.size(), 3U);
    EXPECT_EQ(notified_[0].kind, ItemFailureKind::kDuplicateName);
    EXPECT_TRUE(writer_.FailedItems().empty());

    writer_.CloseArchive();
    // The three folders match the three kinds of stored name: below the base, beside it, and
    // counted from the root.
    const auto python = ReadWithPython(Native("masks.zip"), "", {Native("base"), kit_.path(), "/"});
    ASSERT_EQ(python.entries.size(), 7U) << python.output;
    for (const auto& e : python.entries) EXPECT_EQ(e.sameAsSource, "same") << e.name;
}

TEST_F(ZipWriterTest, DuplicateNamesKeepTheFirstEntry) {
    Put("system.ini", "first");
    Put("SYSTEM.INI", "a different file that a case-sensitive disk allows");
    writer_.SetFileName(Kit("dup.zip"));
    writer_.SetBaseDirectory(kit_.kit());
    writer_.AddFiles("system.ini", 63);
    writer_.AddFiles("system.ini", 63);
    ASSERT_EQ(notified_.size(), 1U);
    EXPECT_EQ(notified_[0].kind, ItemFailureKind::kDuplicateName);
    // The repeated file is the one already in the archive, so nothing is missing from it.
    EXPECT_FALSE(notified_[0].lost);
    EXPECT_TRUE(writer_.FailedItems().empty());

    writer_.AddFiles("SYSTEM.INI", 63);
    ASSERT_EQ(writer_.Archive()->Entries().size(), 1U);
    EXPECT_EQ(writer_.Archive()->Entries()[0].storedName, "system.ini");
    // This time the name is equal apart from letter case but the file is another one. Its contents
    // will not be in the archive, so it counts as lost.
    ASSERT_EQ(writer_.FailedItems().size(), 1U);
    EXPECT_EQ(writer_.FailedItems()[0].sourcePath, Kit("SYSTEM.INI"));
    writer_.CloseArchive();
    const auto python = ReadWithPython(Native("dup.zip"), "", {kit_.path()});
    ASSERT_EQ(python.entries.size(), 1U);
    EXPECT_EQ(python.entries[0].sameAsSource, "same");
}

TEST_F(ZipWriterTest, SourcesThatCannotBeArchivedAreReportedAndTheRestIsSaved) {
    Put("keep.txt", "kept");
    Put("deleted.txt", "gone before the save");
    WriteFile(Native("名前¥.txt"), "a name without a Shift_JIS form");
    {
        std::ofstream(Native("huge.bin")).close();
        // 4 << 30 is 4,294,967,296, one more than a 32-bit size field can hold.
        std::filesystem::resize_file(Native("huge.bin"), 4ULL << 30);  // sparse: nothing is read
    }
    writer_.SetPassword(kPassword);
    writer_.SetFileName(Kit("lost.zip"));
    writer_.SetBaseDirectory(kit_.kit());
    // The last mask finds keep.txt and deleted.txt again, which loses nothing, and is the only one
    // that reaches the file whose name has no Shift_JIS form.
    writer_.AddFiles("keep.txt;deleted.txt;huge.bin;*.txt", 63);
    // Removed after it was found, so the failure can only show up when Save tries to read it.
    std::filesystem::remove(Native("deleted.txt"));
    writer_.Save();
    writer_.CloseArchive();

    std::map<ItemFailureKind, ItemFailureRecord> lost;
    // Keyed by kind, which works because each kind is expected from a different file.
    for (const auto& record : writer_.FailedItems()) lost[record.kind] = record;
    ASSERT_EQ(lost.size(), 3U);
    EXPECT_EQ(lost[ItemFailureKind::kNotFound].sourcePath, Kit("deleted.txt"));
    EXPECT_EQ(lost[ItemFailureKind::kTooLarge].reason, "File size is too big for archive type");
    EXPECT_EQ(lost[ItemFailureKind::kNoKitName].nativePath, Native("名前¥.txt").string());
    // The kit path has "?" where the character can't be converted, so the native path is the one
    // that still identifies the file.
    EXPECT_EQ(lost[ItemFailureKind::kNoKitName].sourcePath, Kit("名前?.txt"));

    const auto python = ReadWithPython(Native("lost.zip"), kPassword, {kit_.path()});
    ASSERT_EQ(python.entries.size(), 1U) << python.output;
    EXPECT_EQ(python.entries[0].name, "keep.txt");
    EXPECT_EQ(python.entries[0].sameAsSource, "same");
    ExpectReadersAccept(Native("lost.zip"), kPassword);
}

TEST_F(ZipWriterTest, ReopenedArchiveKeepsItsEntriesAndTakesNewOnes) {
    Put("a.txt", testing::TextBytes(20'000));
    Put("表.txt", "second");
    Put("c.bin", testing::RandomBytes(3000, 3));
    writer_.SetPassword(kPassword);
    writer_.SetFileName(Kit("re.zip"));
    writer_.SetBaseDirectory(kit_.kit());
    writer_.AddFiles(Sjis("a.txt;表.txt"), 63);
    writer_.CloseArchive();
    const std::string first = ReadFile(Native("re.zip"));

    // Names already there are dropped, so nothing is added and the file
    // stays as it was.
    writer_.SetFileName(Kit("re.zip"));
    ASSERT_EQ(writer_.Archive()->Entries().size(), 2U);
    // A copy, because the entry list changes with the later additions and saves while these values
    // are compared at the end.
    const ZipEntry old = writer_.Archive()->Entries()[1];
    EXPECT_EQ(old.storedName, Sjis("表.txt"));
    EXPECT_EQ(old.action, ZipEntryAction::kUnchanged);
    writer_.AddFiles("A.TXT;a.txt", 63);
    // Dropped names must not mark the archive as changed; otherwise the Save below would write the
    // file again.
    EXPECT_FALSE(writer_.Archive()->IsDirty());
    writer_.Save();
    EXPECT_EQ(ReadFile(Native("re.zip")), first);
    EXPECT_TRUE(writer_.FailedItems().empty());

    writer_.AddFiles("c.bin", 63);
    writer_.Save();
    writer_.CloseArchive();
    const std::string second = ReadFile(Native("re.zip"));
    const auto walked = Walk(second, kPassword);
    ASSERT_EQ(walked.size(), 3U);
    // Entry 1 is "表.txt", carried over from the first archive with its CRC, time and size.
    EXPECT_EQ(walked[1].crc, old.crc32);
    EXPECT_EQ(walked[1].dosTime, old.dosTime);
    EXPECT_EQ(walked[1].compressedSize, old.compressedSizeBytes);
    // The carried entries' bytes are copied, not made again.
    EXPECT_EQ(second.substr(0, walked[2].offset), first.substr(0, walked[2].offset));
    const auto python = ReadWithPython(Native("re.zip"), kPassword, {kit_.path()});
    ASSERT_EQ(python.entries.size(), 3U) << python.output;
    for (const auto& e : python.entries) EXPECT_EQ(e.sameAsSource, "same") << e.name;
    ExpectReadersAccept(Native("re.zip"), kPassword);

    // Once more, now that the archive is open on the file it rewrote.
    Put("d.txt", "fourth");
    // The base directory was not set again, so the one from before the closing still applies to
    // "d.txt".
    writer_.SetFileName(Kit("re.zip"));
    writer_.AddFiles("d.txt", 63);
    writer_.Save();
    // The name is already there, so closing must leave the four entries of the save above.
    writer_.AddFiles("a.txt", 63);
    writer_.CloseArchive();
    EXPECT_EQ(Walk(ReadFile(Native("re.zip")), kPassword).size(), 4U);
}

TEST_F(ZipWriterTest, CarriedEntriesKeepTheirExtraFieldsCommentsAndTheArchiveComment) {
    // An archive from another writer: an entry with an extra field and a
    // comment, an archive comment.
    const auto made = testing::Run(
        "python3 -c \"import zipfile,sys\nwith zipfile.ZipFile(sys.argv[1],'w') as z:\n"
        " z.comment=b'kit archive'\n i=zipfile.ZipInfo('old.txt',(2020,1,2,3,4,6))\n"
        " i.extra=b'\\xfe\\xca\\x02\\x00ab'\n i.comment=b'entry note'\n"
        " i.compress_type=zipfile.ZIP_DEFLATED\n z.writestr(i,b'old data '*100)\" " +
        testing::Quote(Native("foreign.zip").string()));
    ASSERT_EQ(made.exitCode, 0) << made.output;
    Put("new.txt", "new data");
    writer_.SetFileName(Kit("foreign.zip"));
    // The comment is read when the archive is opened, before anything is written.
    EXPECT_EQ(writer_.Archive()->Comment(), "kit archive");
    writer_.SetBaseDirectory(kit_.kit());
    writer_.AddFiles("new.txt", 63);
    writer_.CloseArchive();

    const auto read = testing::Run(
        "python3 -c \"import zipfile,sys\nz=zipfile.ZipFile(sys.argv[1])\nprint(z.comment)\n"
        "for i in z.infolist(): print(i.filename, i.extra.hex(), i.comment, i.date_time, "
        "z.read(i)[:9])\" " +
        testing::Quote(Native("foreign.zip").string()));
    EXPECT_EQ(read.exitCode, 0) << read.output;
    // The extra field prints as hex: feca is its id, 0200 its length of two, and 6162 the letters
    // "ab". The new entry has neither an extra field nor a comment.
    const std::string carried =
        "b'kit archive'\n"
        "old.txt feca02006162 b'entry note' (2020, 1, 2, 3, 4, 6) b'old data '\n"
        "new.txt  b'' (";
    // Stops at the new entry's opening bracket, because its date depends on when the test runs;
    // its data is looked for separately.
    EXPECT_EQ(read.output.substr(0, carried.size()), carried) << read.output;
    EXPECT_NE(read.output.find("b'new data'"), std::string::npos) << read.output;
    ExpectReadersAccept(Native("foreign.zip"), "");
}

TEST_F(ZipWriterTest, BestMethodCountsTheEncryptionHeader) {
    // Data whose Deflate stream is a few bytes shorter than itself: kept
    // deflated without a password, but with the 12-byte header it would be
    // longer than the source, so it is stored.
    std::string data;
    for (std::size_t zeros = 0; zeros < 400 && data.empty(); ++zeros) {
        // The random part hardly shrinks, while each zero adds a byte to the source and next to
        // nothing to the Deflate stream. Adding zeros one by one thus leads to a size where
        // deflating saves just a little.
        std::string candidate = testing::RandomBytes(2000, 5) + std::string(zeros, '\0');
        const auto deflated =
            DeflateBytes(reinterpret_cast<const std::uint8_t*>(candidate.data()), candidate.size());
        // Accepts a saving of 2 to 11 bytes: 2002 bytes deflated to 1995 are worth it alone, but
        // with the header they would take 2007.
        if (deflated.size() + 12 > candidate.size() && deflated.size() + 2 <= candidate.size()) {
            data = candidate;
        }
    }
    // Fails here, with a clear cause, if no number of zeros gave such a size.
    ASSERT_FALSE(data.empty());
    Put("edge.bin", data);
    for (const std::string& password : {std::string(), kPassword}) {
        const Text name = Kit(password.empty() ? "plain.zip" : "secret.zip");
        writer_.SetPassword(password);
        writer_.SetFileName(name);
        writer_.SetBaseDirectory(kit_.kit());
        writer_.AddFiles("edge.bin", 63);
        writer_.Save();
        // Copied because the archive and its entry list are gone after CloseArchive.
        const ZipEntry entry = writer_.Archive()->Entries()[0];
        writer_.CloseArchive();
        EXPECT_EQ(entry.method, password.empty() ? 8U : 0U);
        EXPECT_EQ(entry.versionNeeded, password.empty() ? 20U : 10U);
        if (!password.empty()) {
            // A stored entry takes its source's size and the 12-byte header.
            EXPECT_EQ(entry.compressedSizeBytes, data.size() + 12);
        }
        const auto python = ReadWithPython(*NativePath(name), password, {kit_.path()});
        ASSERT_EQ(python.entries.size(), 1U) << python.output;
        EXPECT_EQ(python.entries[0].sameAsSource, "same");
    }
}

TEST_F(ZipWriterTest, ArchivesOfTheSameDataDifferInTheirHeaders) {
    Put("same.txt", testing::TextBytes(5000));
    std::vector<std::string> data;
    for (const char* name : {"one.zip", "two.zip"}) {
        // Made without a random source, unlike the fixture's writer, whose seed would make its
        // headers repeatable.
        ZipWriter writer;  // the system's random source
        writer.SetPassword(kPassword);
        writer.SetFileName(Kit(name));
        writer.SetBaseDirectory(kit_.kit());
        writer.AddFiles("same.txt", 63);
        writer.CloseArchive();
        const auto walked = Walk(ReadFile(Native(name)), kPassword);
        ASSERT_EQ(walked.size(), 1U);
        EXPECT_EQ(walked[0].plain, sources_["same.txt"]);
        data.push_back(walked[0].data);
    }
    // The first twelve bytes of an entry's data are its encryption header. Password and file time
    // are the same in both archives, so the difference comes from the random bytes.
    EXPECT_NE(data[0].substr(0, 12), data[1].substr(0, 12));
}

TEST_F(ZipWriterTest, SwapFilesGoToTheTempDirectoryAndVanish) {
    // Random data doesn't shrink, and the size is above that of the 300,000-byte log which the
    // archive test uses to get past the buffer's memory.
    Put("big.bin", testing::RandomBytes(400'000, 11));
    std::filesystem::create_directories(Native("swap"));
    writer_.SetTempDirectory(Kit("swap"));
    writer_.SetFileName(Kit("swapped.zip"));
    writer_.SetBaseDirectory(kit_.kit());
    writer_.AddFiles("big.bin", 63);
    writer_.CloseArchive();
    // Checked after the closing, when the writer has no more need of its swap files.
    EXPECT_TRUE(std::filesystem::is_empty(Native("swap")));
    const auto python = ReadWithPython(Native("swapped.zip"), "", {kit_.path()});
    ASSERT_EQ(python.entries.size(), 1U) << python.output;
    EXPECT_EQ(python.entries[0].sameAsSource, "same");
}

TEST_F(ZipWriterTest, AFullDiskIsAnInvalidStream) {
    // The image (under 100 KB) stays in memory; the archive file may grow
    // only to 20 KB.
    Put("data.bin", testing::RandomBytes(60'000, 4));
    writer_.SetFileName(Kit("full.zip"));
    writer_.SetBaseDirectory(kit_.kit());
    writer_.AddFiles("data.bin", 63);
    struct rlimit saved {};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    // Writing past the limit raises this signal, which would end the whole test program. With it
    // ignored, the write just fails and the writer can report it.
    const auto savedHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = saved;
    // Only the soft limit is lowered, so the process may raise it again afterwards.
    limited.rlim_cur = 20'000;
    ::setrlimit(RLIMIT_FSIZE, &limited);
    std::string message;
    // The error is caught and its text kept, so that the limit and the signal handler are put back
    // before any check is made.
    try {
        writer_.Save();
    } catch (const Error& error) {
        message = error.text();
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, savedHandler);
    // The text and its line break are 14 + 2 = 16 characters; what follows may vary.
    EXPECT_EQ(message.substr(0, 16), "Invalid Stream\r\n") << message;
    // The archive still counts as changed after the failure, and that is why the second Save
    // writes it again.
    EXPECT_TRUE(writer_.Archive()->IsDirty());
    // What was cut short is no archive: the end record never got written.
    const std::string cut = ReadFile(Native("full.zip"));
    // Confirms that the limit really took effect.
    EXPECT_LE(cut.size(), 20'000U);
    EXPECT_EQ(cut.find("PK\x05\x06"), std::string::npos);
    writer_.Save();  // with room again the same save succeeds
    writer_.CloseArchive();
    const auto python = ReadWithPython(Native("full.zip"), "", {kit_.path()});
    ASSERT_EQ(python.entries.size(), 1U) << python.output;
    EXPECT_EQ(python.entries[0].sameAsSource, "same");
}

TEST_F(ZipWriterTest, MoreThan65535EntriesIsAnError) {
    // Python writes the 65,535 entries an archive can hold; one more file
    // added to it must fail the save and leave the file as it was.
    const auto made = testing::Run(
        "python3 -c \"import zipfile,sys\nwith zipfile.ZipFile(sys.argv[1],'w') as z:\n"
        " [z.writestr('e%d' % i, b'') for i in range(65535)]\" " +
        testing::Quote(Native("full.zip").string()));
    ASSERT_EQ(made.exitCode, 0) << made.output;
    const std::string before = ReadFile(Native("full.zip"));
    Put("one-more.txt", "x");
    writer_.SetFileName(Kit("full.zip"));
    // 65,535 is the largest number the end record's 16-bit count can hold.
    EXPECT_EQ(writer_.Archive()->Entries().size(), 65535U);
    writer_.SetBaseDirectory(kit_.kit());
    writer_.AddFiles("one-more.txt", 63);
    try {
        writer_.Save();
        ADD_FAILURE() << "saved";
    } catch (const Error& error) {
        EXPECT_EQ(error.text(), "Archive too large - more than 65535 entries");
    }
    // The count has to be checked before the file is touched, as rewriting it first would lose the
    // old archive.
    EXPECT_EQ(ReadFile(Native("full.zip")), before);
}

// The archive is the same byte for byte whatever the number of threads that
// compress the entries, given the same random header bytes: entries larger
// than what one entry may hold in memory before its turn, and large enough
// to be deflated in pieces by threads of their own (one of them stored after
// deflating), two large enough to wait for their turn and then take every
// thread for their pieces, a small one stored after deflating from memory,
// an empty one and one dropped because its file went away.
TEST_F(ZipWriterTest, ThreadsChangeNoByteOfTheArchive) {
    for (int i = 0; i < 120; ++i) {
        // Sizes run from 40 to 40 + 119 * 97 = 11,583 bytes, so small entries finish at different
        // times on different threads.
        Put("実技用/many/f" + std::to_string(i) + ".txt",
            testing::TextBytes(static_cast<std::size_t>(40 + i * 97)));
    }
    std::filesystem::create_directories(Native("system"));
    Put("実技用/big.txt", testing::TextBytes(3'500'000));
    Put("実技用/noise.bin", testing::RandomBytes(2'300'000, 4));
    Put("実技用/half.bin", testing::TextBytes(4'300'000) + testing::RandomBytes(4'300'000, 6));
    Put("実技用/half2.bin", testing::RandomBytes(4'300'000, 7) + testing::TextBytes(4'300'000));
    Put("実技用/many/noise.bin", testing::RandomBytes(3'000, 5));
    Put("実技用/empty.txt", "");
    Put("実技用/gone.txt", "removed between AddFiles and Save");

    const auto build = [&](int threads, std::vector<ItemFailureRecord>& failures) {
        // Without this the archive of the run before would be opened again and its entries kept.
        std::filesystem::remove(ArchivePath());
        // The same seed for each run, so that the header bytes can't be the cause of a difference.
        SeededRandomSource random(99);
        ZipWriter writer(random);
        writer.ItemFailure = [&](const ItemFailureRecord& record) { failures.push_back(record); };
        writer.SetThreadCount(threads);
        writer.SetPassword("pw");
        writer.SetFileName(Kit("system/temp.zip"));
        writer.SetBaseDirectory(program_);
        // Files only: a folder's entry carries the time of the save.
        writer.AddFiles(Sjis("実技用\\*.*"), 63 & ~0x10);
        writer.AddFiles(Sjis("実技用\\many\\*.*"), 63 & ~0x10);
        // The entry is already listed, so Save finds its source gone and drops it while other
        // entries are being compressed.
        std::filesystem::remove(Native("実技用/gone.txt"));
        writer.Save();
        writer.CloseArchive();
        // Put back so that the next run finds and loses it in the same way.
        WriteFile(Native("実技用/gone.txt"), sources_.at("実技用/gone.txt"));
        return ReadFile(ArchivePath());
    };
    std::vector<ItemFailureRecord> oneThreadFailures;
    const std::string oneThread = build(1, oneThreadFailures);
    ASSERT_EQ(oneThreadFailures.size(), 1U);
    EXPECT_EQ(oneThreadFailures[0].kind, ItemFailureKind::kNotFound);
    for (const int threads : {2, 3, 8}) {
        std::vector<ItemFailureRecord> failures;
        const std::string archive = build(threads, failures);
        // Used for the message only; with both ends given it also copes with archives of different
        // length.
        const auto differs =
            std::mismatch(archive.begin(), archive.end(), oneThread.begin(), oneThread.end());
        // Compared inside EXPECT_TRUE so that a failure doesn't print megabytes of archive.
        EXPECT_TRUE(archive == oneThread)
            << threads << " threads: first difference at byte " << (differs.first - archive.begin())
            << " of " << archive.size();
        ASSERT_EQ(failures.size(), 1U);
        EXPECT_EQ(failures[0].storedName, oneThreadFailures[0].storedName);
    }
    // The file on disk is the one from the last run, with eight threads.
    testing::ExpectReadersAccept(ArchivePath(), "pw");
    // 120 numbered files, the small noise.bin beside them and five in the folder above: big,
    // noise, half, half2 and empty. The removed one is missing.
    EXPECT_EQ(Walk(oneThread, "pw").size(), 126U);
}

// An entry alone in its archive gets threads of its own for its pieces, and
// its bytes are those of one thread.
TEST_F(ZipWriterTest, ALargeEntryAloneIsTheSameOnOneThreadOrMany) {
    std::filesystem::create_directories(Native("system"));
    Put("実技用/big.txt", testing::TextBytes(4'000'000) + testing::RandomBytes(900'000, 8));
    const auto build = [&](int threads) {
        std::filesystem::remove(ArchivePath());
        // A fixed seed again, so that the two runs can be compared byte by byte.
        SeededRandomSource random(17);
        ZipWriter writer(random);
        writer.SetThreadCount(threads);
        writer.SetPassword("pw");
        writer.SetFileName(Kit("system/temp.zip"));
        writer.SetBaseDirectory(program_);
        writer.AddFiles(Sjis("実技用\\big.txt"), 63);
        writer.Save();
        writer.CloseArchive();
        return ReadFile(ArchivePath());
    };
    const std::string oneThread = build(1);
    // One thread sets the measure: what five threads produce from the same input and seed must not
    // differ in a byte.
    EXPECT_TRUE(build(5) == oneThread);
    testing::ExpectReadersAccept(ArchivePath(), "pw");
    const auto walked = Walk(oneThread, "pw");
    ASSERT_EQ(walked.size(), 1U);
    // The equality above would also hold if both runs were wrong in the same way, so the contents
    // are compared with the source too.
    EXPECT_TRUE(walked[0].plain == sources_.at("実技用/big.txt"));
}

// A display budgets a save from the sources' sizes: every source byte is
// read once and settled once, whether its deflated form is kept or it is
// read again to be stored, and the sync comes after both and counts the
// archive. The sums are complete when Save returns, with threads too.
TEST_F(ZipWriterTest, TheSaveReportsEachSourceReadOnceAndSettledOnceThenTheSync) {
    std::filesystem::create_directories(Native("system"));
    Put("実技用/text.txt", testing::TextBytes(300'000));        // deflated
    Put("実技用/photo.jpg", testing::RandomBytes(300'000, 9));  // read again, stored
    Put("実技用/small.jpg", testing::RandomBytes(20'000, 10));  // read whole, stored
    Put("実技用/tiny.txt", "tiny");
    // Comes to 620,004. A file that is read a second time to be stored must not be counted twice
    // in this sum.
    const std::uint64_t sourceBytes = 300'000 + 300'000 + 20'000 + 4;
    for (const int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        std::filesystem::remove(ArchivePath());
        ZipWriter writer(random_);
        writer.SetThreadCount(threads);
        writer.SetPassword("pw");
        std::map<SaveWork, std::uint64_t> bytes;
        std::vector<SaveWork> order;
        writer.SetSaveProgress([&](SaveWork work, std::uint64_t count) {
            // The callback changes the map and the list without a lock, so it counts on the writer
            // not making two calls at once, even with four threads.
            bytes[work] += count;
            // Notes a kind of work only when it differs from the last one, so the list shows the
            // order of the phases and stays short.
            if (order.empty() || order.back() != work) order.push_back(work);
        });
        writer.SetFileName(Kit("system/temp.zip"));
        writer.SetBaseDirectory(program_);
        writer.AddFiles(Sjis("実技用\\*.*"), 63);
        writer.Save();
        writer.CloseArchive();
        EXPECT_EQ(bytes[SaveWork::kRead], sourceBytes);
        EXPECT_EQ(bytes[SaveWork::kSettled], sourceBytes);
        // The sync is measured by the finished archive, not by the sources.
        EXPECT_EQ(bytes[SaveWork::kSynced], std::filesystem::file_size(ArchivePath()));
        const auto syncing = std::find(order.begin(), order.end(), SaveWork::kSyncing);
        ASSERT_NE(syncing, order.end());
        // From the first sync report on, nothing but sync reports may follow; reading or settling
        // after it would show that the sync began too early.
        for (auto after = syncing; after != order.end(); ++after) {
            EXPECT_TRUE(*after == SaveWork::kSyncing || *after == SaveWork::kSynced);
        }
        testing::ExpectReadersAccept(ArchivePath(), "pw");
    }
}

// An answer saved anew (by rename) while it is read is read again from the
// start, and one that changes on every reading is reported, never archived
// as a mix of two versions: a large one while its pieces are in flight on
// several threads, and a small one, which is read whole with one call.
TEST_F(ZipWriterTest, AFileChangedWhileItIsReadIsReadAgain) {
    std::filesystem::create_directories(Native("system"));
    for (const auto& [sizeBytes, changesEveryTime] :
         {std::pair<std::size_t, bool>{5'000'000, false},
          {5'000'000, true},
          {3'000, false},
          {3'000, true}}) {
        SCOPED_TRACE(sizeBytes);
        const std::string first = testing::TextBytes(sizeBytes);
        // Thirteen bytes longer than the first version, so a mix of the two, or the old version,
        // is told apart from the new one.
        const std::string second = "saved again\r\n" + first;
        WriteFile(Native("実技用/big.txt"), first);
        std::filesystem::remove(ArchivePath());
        SeededRandomSource random(5);
        ZipWriter writer(random);
        std::vector<ItemFailureRecord> failures;
        writer.ItemFailure = [&](const ItemFailureRecord& record) { failures.push_back(record); };
        writer.SetThreadCount(4);
        writer.SetPassword("pw");
        int saves = 0;
        std::uint64_t sinceSave = 0;
        writer.SetSaveProgress([&](SaveWork work, std::uint64_t bytes) {
            if (work != SaveWork::kRead) return;
            sinceSave += bytes;
            // Waits until three fifths of the size have been read since the last change: 3,000,000
            // of 5,000,000 bytes, or 1,800 of 3,000. The file is thus changed after reading has
            // begun. In the cases with one change, later calls do nothing.
            if (sinceSave < sizeBytes * 3 / 5 || (saves > 0 && !changesEveryTime)) return;
            // Alternates between the two versions, so each replacement differs from the file it
            // replaces.
            WriteFile(Native("実技用/big.new"), saves % 2 == 0 ? second : first);
            // A rename puts a new file under the name in one step, while a reader that has the old
            // file open goes on reading the old bytes.
            std::filesystem::rename(Native("実技用/big.new"), Native("実技用/big.txt"));
            ++saves;
            // Counting starts afresh, so the next change comes during the next reading.
            sinceSave = 0;
        });
        writer.SetFileName(Kit("system/temp.zip"));
        writer.SetBaseDirectory(program_);
        writer.AddFiles(Sjis("実技用\\big.txt"), 63);
        writer.Save();
        writer.CloseArchive();
        const auto walked = Walk(ReadFile(ArchivePath()), "pw");
        if (changesEveryTime) {
            // The writer has to try again more than once before it gives up and reports the file.
            EXPECT_GE(saves, 3);
            ASSERT_EQ(failures.size(), 1U);
            EXPECT_EQ(failures[0].kind, ItemFailureKind::kChanged);
            // Nothing of the file may be stored. Walk still checks the end record, so the archive
            // must be well formed without an entry.
            EXPECT_TRUE(walked.empty());
        } else {
            EXPECT_EQ(saves, 1);
            EXPECT_TRUE(failures.empty());
            ASSERT_EQ(walked.size(), 1U);
            // The whole second version, not the first and not a mixture.
            EXPECT_TRUE(walked[0].plain == second);
        }
    }
}

}  // namespace
}  // namespace teishutsu
