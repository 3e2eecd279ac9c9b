/*
 * Checks the INI reader and writer first as functions from bytes to bytes, then on disk. Tables of
 * cases pin down the parsing rules and the exact bytes a write leaves behind. The disk tests share
 * a fixture that gives each one a scratch folder and two spellings of the same file: a kit path,
 * which goes to the functions under test and into the expected messages, and a native path, with
 * which the test prepares and inspects the file independently. Refusals are checked by message
 * text or exception type, and in most cases by the file's bytes staying as they were. The link,
 * FIFO and permission cases need POSIX calls, so they are built outside Windows.
 */
#include "common/ini_file.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "common/error.h"
#include "common/kit_path.h"
#include "platform/file_system.h"
#include "scratch_folder.h"
#ifndef _WIN32
#include "platform/refused_syscall.h"
#endif

namespace teishutsu {
namespace {

namespace fs = std::filesystem;

// The message the platform writer gives for a file it cannot write.
Text CannotWriteMessage(const Text& fullPath) {
    Text message = Sjis("%s に書き込めません");
    // The pattern is found before the path goes in, so a path that itself holds "%s" is left
    // alone.
    message.replace(message.find("%s"), 2, fullPath);
    return message;
}

// One question to the reader. Each row is asked with the default "(default)", so a row expecting
// that text means no value was found, while "" means that an empty value was.
struct ReadCase {
    const char* name;
    Text contents;
    Text section;
    Text key;
    Text expected;
};

TEST(IniReadTest, FollowsThePrivateProfileRules) {
    // One byte short of the longest value kept. With "w" it makes 2047 bytes and survives whole;
    // "wx" makes 2048 and loses the "x". The two bytes of 表 would be bytes 2047 and 2048, so the
    // character is dropped entirely and 2046 bytes remain.
    const Text long2046(2046, 'v');
    // Some rows differ only slightly: "k=" yields the empty value, but a bare "k" yields the
    // default and still counts as the first match, so a later "k=v" is not reached. The NUL rows
    // pass their length, 12, because a Text made from the literal alone would stop at the NUL.
    const ReadCase cases[] = {
        {"plain", "[a]\r\nk=v\r\n", "a", "k", "v"},
        {"lf only", "[a]\nk=v\n", "a", "k", "v"},
        {"no final line break", "[a]\r\nk=v", "a", "k", "v"},
        {"missing key", "[a]\r\nk=v\r\n", "a", "x", "(default)"},
        {"missing section", "[a]\r\nk=v\r\n", "b", "k", "(default)"},
        {"key outside any section", "k=v\r\n[a]\r\n", "a", "k", "(default)"},
        {"key of another section", "[a]\r\n[b]\r\nk=v\r\n", "a", "k", "(default)"},
        {"section case", "[Abc]\r\nk=v\r\n", "aBC", "k", "v"},
        {"key case", "[a]\r\nKey=v\r\n", "a", "kEY", "v"},
        {"value case kept", "[a]\r\nk=VaLuE\r\n", "a", "k", "VaLuE"},
        {"blanks around key and value", "[a]\r\n  k \t= \t v w \t\r\n", "a", "k", "v w"},
        {"blanks around section", "  [ a ]\r\nk=v\r\n", "a", "k", "v"},
        {"text after the bracket", "[a] ; note\r\nk=v\r\n", "a", "k", "v"},
        {"name runs to the last bracket", "[a]x]\r\nk=v\r\n", "a]x", "k", "v"},
        {"first equals splits", "[a]\r\nk=x=y\r\n", "a", "k", "x=y"},
        {"empty value", "[a]\r\nk=\r\n", "a", "k", ""},
        {"double quotes", "[a]\r\nk=\" v \"\r\n", "a", "k", " v "},
        {"single quotes", "[a]\r\nk=  'v'  \r\n", "a", "k", "v"},
        {"quotes of two kinds kept", "[a]\r\nk=\"v'\r\n", "a", "k", "\"v'"},
        {"lone quote kept", "[a]\r\nk=\"\r\n", "a", "k", "\""},
        {"only the outer pair", "[a]\r\nk=\"\"v\"\"\r\n", "a", "k", "\"v\""},
        {"comment is no key", "[a]\r\n;k=c\r\nk=v\r\n", "a", "k", "v"},
        {"indented comment", "[a]\r\n  ;k=c\r\n", "a", "k", "(default)"},
        {"first duplicate wins", "[a]\r\nk=1\r\nK=2\r\n", "a", "k", "1"},
        {"only the first of repeated sections", "[a]\r\nx=1\r\n[b]\r\n[A]\r\nk=2\r\n", "a", "k",
         "(default)"},
        {"keys before any header answer to no name", "k=v\r\n[a]\r\n", "", "k", "v"},
        {"an empty header is a repeat of that", "[]\r\nk=v\r\n", "", "k", "(default)"},
        {"line without equals ignored", "[a]\r\nnoise\r\nk=v\r\n", "a", "k", "v"},
        {"line without equals hides a later key", "[a]\r\nk\r\nk=v\r\n", "a", "k", "(default)"},
        {"unclosed bracket is a key line", "[a]\r\n[k=v\r\n", "a", "[k", "v"},
        {"lone CR ends a line", "[a]\rk=x\ry=2\r", "a", "y", "2"},
        {"lone CR ends the value", "[a]\r\nk=x\ry\r\n", "a", "k", "x"},
        {"Ctrl-Z is a blank", "[a]\r\nk=v\x1a\r\n", "a", "k", "v"},
        {"byte order mark skipped", "\xef\xbb\xbf[a]\r\nk=v\r\n", "a", "k", "v"},
        {"empty key", "[a]\r\n=v\r\n", "a", "", "v"},
        {"2047 bytes kept", "[a]\r\nk=" + long2046 + "w\r\n", "a", "k", long2046 + "w"},
        {"cut at 2047 bytes", "[a]\r\nk=" + long2046 + "wx\r\n", "a", "k", long2046 + "w"},
        {"cut never splits a character", "[a]\r\nk=" + long2046 + Sjis("表x") + "\r\n", "a", "k",
         long2046},
        {"Shift_JIS passes through", Sjis("[基本情報]\r\n冊子名称=表計算ソフト\r\n"),
         Sjis("基本情報"), Sjis("冊子名称"), Sjis("表計算ソフト")},
        // ゾ is 0x83 0x5D: its second byte is "]" and must not close the name.
        {"bracket as second byte", Sjis("[ゾーン]\r\nk=v\r\n"), Sjis("ゾーン"), "k", "v"},
        // ア is 0x83 0x41 and ヂ 0x83 0x61: folding the second byte would
        // make them one key.
        {"second bytes never folded", Sjis("[a]\r\nヂ=1\r\nア=2\r\n"), "a", Sjis("ア"), "2"},
        {"binary bytes", "[a]\r\nk=\x80\xff\x81\r\n", "a", "k", "\x80\xff\x81"},
        // Every other reader takes names and values for C strings.
        {"NUL ends the value", Text("[a]\r\nk=x\0y\r\n", 12), "a", "k", "x"},
        {"NUL ends the key", Text("[a]\r\nk\0z=x\r\n", 12), "a", "k", "x"},
    };
    for (const ReadCase& c : cases) {
        EXPECT_EQ(ReadIniValueFromBytes(c.contents, c.section, c.key, "(default)"), c.expected)
            << c.name;
    }
}

TEST(IniReadTest, ListsKeysInFileOrder) {
    // Only the first section of a name is read; every key line of it is
    // listed, repeats and empty names included, as the platform lists them.
    const Text contents = Sjis(
        "[年度]\r\n1868=明治\r\n;1900=comment\r\nnoise\r\n 1912 =大正\r\n=none\r\n"
        "1868=dup\r\n[other]\r\nx=1\r\n[年度]\r\n1926=昭和\r\n");
    // The comment and "noise", which has no "=", are not listed; " 1912 " loses its blanks,
    // "=none" gives the empty name and the second 1868 is kept. 1926 is absent because it stands
    // under the second 年度 header.
    const std::vector<Text> expected = {"1868", "1912", "", "1868"};
    EXPECT_EQ(ListIniKeysFromBytes(contents, Sjis("年度")), expected);
    // The same keys in one reading, each with the value its read gives: a
    // repeat reads as its first, a line without "=" hides a later key.
    std::vector<Text> values;
    for (const IniKeyValue& entry :
         ReadIniSectionFromBytes(contents + "[h]\r\nk\r\nK=1\r\n", Sjis("年度"))) {
        values.push_back(entry.value);
    }
    // The fourth value belongs to the repeated 1868 and is 明治 again: its own "dup" is not
    // reported, since a lookup by key stops at the first match.
    EXPECT_EQ(values, (std::vector<Text>{Sjis("明治"), Sjis("大正"), "none", Sjis("明治")}));
    // Asked as "H", the section still matches. The bare "k" is not listed as a key, yet it is the
    // first match for "K", so K is listed with an empty value instead of "1".
    const auto hidden = ReadIniSectionFromBytes("[h]\r\nk\r\nK=1\r\n", "H");
    ASSERT_EQ(hidden.size(), 1U);
    EXPECT_EQ(hidden[0].key, "K");
    EXPECT_EQ(hidden[0].value, "");
    EXPECT_TRUE(ListIniKeysFromBytes(contents, "missing").empty());
    EXPECT_TRUE(ListIniKeysFromBytes("", "a").empty());

    // No limit: the platform's 16 KB buffer is not imitated by dropping keys.
    Text many = "[a]\r\n";
    // The names key0 to key4999, each with a terminator, come to 38,890 bytes, more than twice
    // what a 16 KB buffer could return.
    for (int i = 0; i < 5000; ++i) many += "key" + std::to_string(i) + "=v\r\n";
    EXPECT_EQ(ListIniKeysFromBytes(many, "a").size(), 5000U);
}

// One write, with the whole file before and after. Comparing complete contents also catches
// changes to comments, blanks and line endings that the write had no reason to touch.
struct WriteCase {
    const char* name;
    Text before;
    Text section;
    Text key;
    Text value;
    Text after;
};

TEST(IniWriteTest, ChangesOnlyTheLineItMust) {
    // A replaced line keeps its indentation and the file's spelling of the key, but loses the
    // blanks around "=": "  k = old " becomes "  k=new". A new key goes after the section's last
    // key, ahead of the empty lines and comments that lead to the next header. New lines use the
    // file's own ending, and CR LF when the file is empty. Replacing a last line that has no break
    // adds none, while adding after it does.
    const WriteCase cases[] = {
        {"creates the file", "", "s", "k", "v", "[s]\r\nk=v\r\n"},
        {"replaces in place", "; head\r\n[s]\r\na=1\r\n  k = old \r\nb=2\r\n", "s", "k", "new",
         "; head\r\n[s]\r\na=1\r\n  k=new\r\nb=2\r\n"},
        {"keeps the file's spelling of the key", "[S]\r\nKey=1\r\n", "s", "kEY", "2",
         "[S]\r\nKey=2\r\n"},
        {"replaces the first duplicate", "[s]\r\nk=1\r\nk=2\r\n", "s", "k", "3",
         "[s]\r\nk=3\r\nk=2\r\n"},
        {"gives a line without equals its value", "[s]\r\n  k \r\nk=1\r\n", "s", "k", "v",
         "[s]\r\n  k=v\r\nk=1\r\n"},
        {"keeps LF endings", "[s]\nk=1\n[t]\n", "s", "k", "2", "[s]\nk=2\n[t]\n"},
        {"replaces a last line without break", "[s]\r\nk=1", "s", "k", "2", "[s]\r\nk=2"},
        {"adds after the last key of its section", "[s]\r\na=1\r\n\r\n; about t\r\n[t]\r\nb=2\r\n",
         "s", "k", "v", "[s]\r\na=1\r\nk=v\r\n\r\n; about t\r\n[t]\r\nb=2\r\n"},
        {"adds right after an empty section's header", "[s]\r\n\r\n[t]\r\n", "s", "k", "v",
         "[s]\r\nk=v\r\n\r\n[t]\r\n"},
        {"adds to the first of repeated sections", "[s]\r\na=1\r\n[t]\r\n[s]\r\nb=2\r\n", "s", "k",
         "v", "[s]\r\na=1\r\nk=v\r\n[t]\r\n[s]\r\nb=2\r\n"},
        {"adds after a last key without break", "[s]\r\na=1", "s", "k", "v",
         "[s]\r\na=1\r\nk=v\r\n"},
        {"adds the section at the end", "[s]\r\na=1\r\n", "t", "k", "v",
         "[s]\r\na=1\r\n[t]\r\nk=v\r\n"},
        {"adds the section after an empty line", "[s]\r\na=1\r\n\r\n", "t", "k", "v",
         "[s]\r\na=1\r\n\r\n[t]\r\nk=v\r\n"},
        {"adds the section to a file without break", "[s]\na=1", "t", "k", "v",
         "[s]\na=1\n[t]\nk=v\n"},
        {"keeps lone CR endings", "[s]\ra=1\r", "s", "k", "v", "[s]\ra=1\rk=v\r"},
        {"keeps the byte order mark", "\xef\xbb\xbf[s]\r\n", "t", "k", "v",
         "\xef\xbb\xbf[s]\r\n[t]\r\nk=v\r\n"},
        {"adds before the first header for no name", "; kit\r\n[s]\r\n", "", "k", "v",
         "k=v\r\n; kit\r\n[s]\r\n"},
        {"drops the value's leading blanks", "[s]\r\nk=1\r\n", "s", "k", " \t v ",
         "[s]\r\nk=v \r\n"},
        {"leaves the file when the value is the same", "[s]\r\n k = 1 \r\n", "s", "k", "1",
         "[s]\r\n k = 1 \r\n"},
        {"Shift_JIS passes through", Sjis("[受験者情報]\r\n姓=山田\r\n"), Sjis("受験者情報"),
         Sjis("名"), Sjis("表ソ"), Sjis("[受験者情報]\r\n姓=山田\r\n名=表ソ\r\n")},
    };
    for (const WriteCase& c : cases) {
        // The result is read again below and compared with a read of a plain line, not with the
        // value itself, because reading trims: " \t v " is stored as "v " and comes back as "v".
        const Text after = WriteIniValueToBytes(c.before, c.section, c.key, c.value);
        EXPECT_EQ(after, c.after) << c.name;
        // What is read back is what a plain line with that value reads as.
        EXPECT_EQ(ReadIniValueFromBytes(after, c.section, c.key),
                  ReadIniValueFromBytes("[x]\r\nk=" + c.value, "x", "k"))
            << c.name;
    }
}

TEST(IniWriteTest, RefusesEntriesThatWouldAddLines) {
    EXPECT_TRUE(CanStoreIniValue("s", "k", Sjis("山田 太郎")));
    // Stored as it stands, this value would end its own line, repeat the section header and add a
    // second key, k2.
    EXPECT_FALSE(CanStoreIniValue("s", "k", "a\r\n[s]\r\nk2=b"));
    EXPECT_FALSE(CanStoreIniValue("s", "k", "a\rb"));
    // The first "=" splits a line, so "k=x=v" would be read back as key "k" with value "x=v".
    EXPECT_FALSE(CanStoreIniValue("s", "k=x", "v"));
    // The line would begin with ";" and be passed over as a comment.
    EXPECT_FALSE(CanStoreIniValue("s", ";k", "v"));
    // With a value such as "a]" the line would be "[k=a]", which reads as a section header.
    EXPECT_FALSE(CanStoreIniValue("s", "[k", "v"));
    // Blanks around a key are trimmed, so this one would come back as the empty name.
    EXPECT_FALSE(CanStoreIniValue("s", " ", "v"));
    // Stricter than the reader, which accepts "[a]x]" as a section named "a]x".
    EXPECT_FALSE(CanStoreIniValue("s]x", "k", "v"));
    EXPECT_FALSE(CanStoreIniValue("s\n", "k", "v"));
    // Reading stops at a NUL, so only "a" would come back. The length 3 is given to keep the NUL
    // in the Text.
    EXPECT_FALSE(CanStoreIniValue("s", "k", Text("a\0b", 3)));
    // Found by fuzz/ini_roundtrip: written first in a file, the key's first
    // bytes were read back as a byte order mark.
    EXPECT_FALSE(CanStoreIniValue("", "\xef\xbb\xbfk", "v"));
    // Found by fuzz/ini_roundtrip: a lone first byte at the end of the name
    // took the closing "]" as its second byte.
    EXPECT_FALSE(CanStoreIniValue("s\x93", "k", "v"));
    // A blank after the lone first byte does not make the name acceptable either.
    EXPECT_FALSE(CanStoreIniValue("s\x93 ", "k", "v"));
    // 表 is 0x95 0x5C, a complete pair, so the closing "]" stays a bracket of its own. The refusal
    // is for an unpaired first byte, not for names that end in a two-byte character.
    EXPECT_TRUE(CanStoreIniValue(Sjis("表"), "k", "v"));
}

// Gives each disk test a kit folder of its own named 表ソ. In Shift_JIS both characters have 0x5C,
// the backslash, as their second byte, so every path used here would break if it were split
// bytewise at backslashes.
class IniFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = testing_support::MakeScratchFolder("teishutsu-ini-");
        ASSERT_FALSE(root_.empty());
        fs::create_directories(root_ / testing_support::Utf8Path("表ソ"));
        // The backslash at the end lets a name relative to the kit be appended directly, as is
        // done for path_ and for the missing-folder case.
        folder_ = *KitPathFromNative(
                      testing_support::NativeOf(root_ / testing_support::Utf8Path("表ソ"))) +
                  "\\";
        path_ = folder_ + "shiken.ini";
        kit_.path = folder_;
        // Must name the same file as path_: tests prepare and check through this one what the
        // functions did through the other.
        native_ = root_ / testing_support::Utf8Path("表ソ") / "shiken.ini";
    }
    // The order matters: while the immutable attribute is set, neither the mode change nor the
    // removal below can succeed. The error code swallows the failure for tests that leave no file
    // at this name.
    void TearDown() override {
        if (immutable_) SetImmutable(false);
        std::error_code ignored;
        // Windows removes no read-only file.
        fs::permissions(native_, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::permissions(root_, fs::perms::owner_all);
        fs::remove_all(root_);
    }

    // Replaces the whole contents. The temporary stream is closed at the end of the statement, so
    // the bytes are in the file before the next line of a test runs.
    void Put(const std::string& bytes) const { std::ofstream(native_, std::ios::binary) << bytes; }
    // Reads in binary, so line endings are compared exactly. A missing file and an empty one both
    // give the empty string.
    std::string Get() const {
        std::ifstream in(native_, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
    // Counts the entries of the kit folder itself. With shiken.ini alone the answer is 1, so a
    // temporary file that the writer forgot makes it 2.
    std::size_t EntriesInFolder() const {
        return static_cast<std::size_t>(
            std::distance(fs::directory_iterator(native_.parent_path()), fs::directory_iterator()));
    }
    // Returns whether the attribute was really changed. It cannot be on Windows, on file systems
    // without it, or for a user lacking the privilege, and callers skip their test then.
    bool SetImmutable(bool on) {
#ifdef _WIN32
        (void)on;
        return false;
#else
        const int fd = ::open(native_.c_str(), O_RDONLY);
        if (fd < 0) return false;
        // The current flags are read first and one bit is changed, so the file's other attributes
        // survive. If that read fails, ok is false and the short circuit keeps the zeroed flags
        // from being written.
        int flags = 0;
        bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        ::close(fd);
        // Set only when the attribute is really on, which tells TearDown whether it has something
        // to clear.
        immutable_ = on && ok;
        return ok;
#endif
    }
    // Expects a file already in place, alone in its folder, whose k is not "new": a write of the
    // value already there leaves the file as it is and would not show a refusal. It then checks
    // the message, the bytes and the folder.
    void ExpectRefused() const {
        const std::string before = Get();
        try {
            WriteIniValue(kit_, "shiken.ini", "s", "k", "new");
            ADD_FAILURE() << "the write was not refused";
        } catch (const Error& error) {
            EXPECT_EQ(error.text(), CannotWriteMessage(path_));
        }
        EXPECT_EQ(Get(), before);
        EXPECT_EQ(EntriesInFolder(), 1U) << "a temporary file was left behind";
    }

    fs::path root_;
    fs::path native_;
    Text folder_;
    Text path_;
    ProgramFolder kit_;
    bool immutable_ = false;
};

TEST_F(IniFileTest, ReadsAndWritesThroughTheDisk) {
    // No file exists yet. That is no error for a read: it gives the default, and the listing is
    // empty.
    EXPECT_EQ(ReadIniValue(kit_, "shiken.ini", "s", "k", "none"), "none");
    EXPECT_TRUE(ListIniKeys(kit_, "shiken.ini", "s").empty());

    WriteIniValue(kit_, "shiken.ini", "s", "k", Sjis("山田"));
    EXPECT_EQ(Get(), Sjis("[s]\r\nk=山田\r\n"));
    EXPECT_EQ(ReadIniValue(kit_, "shiken.ini", "s", "k"), Sjis("山田"));

    // z follows k so that the two writes below differ visibly: k must change in place, and the
    // added key must land after z.
    Put("; kit\r\n[s]\r\nk=1\r\nz=9\r\n");
#ifdef _WIN32
    // The file replaced keeps its attributes, as it keeps its mode on Linux.
    ASSERT_NE(SetFileAttributesW(native_.c_str(), FILE_ATTRIBUTE_HIDDEN), 0);
#else
    // A mode that a newly created file would not have under the usual umask, so a replacement that
    // failed to copy the mode shows up below.
    fs::permissions(native_, fs::perms(0640));
#endif
    WriteIniValue(kit_, "shiken.ini", "s", "k", "2");
    WriteIniValue(kit_, "shiken.ini", "s", "new", "3");
    EXPECT_EQ(Get(), "; kit\r\n[s]\r\nk=2\r\nz=9\r\nnew=3\r\n");
    EXPECT_EQ(ListIniKeys(kit_, "shiken.ini", "s"), (std::vector<Text>{"k", "z", "new"}));
#ifdef _WIN32
    EXPECT_NE(GetFileAttributesW(native_.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0U);
#else
    EXPECT_EQ(fs::status(native_).permissions(), fs::perms(0640));
#endif
    EXPECT_EQ(EntriesInFolder(), 1U) << "a temporary file was left behind";
}

#ifndef _WIN32
// Links, FIFOs and devices at a kit file's name: the Linux build's cases.
TEST_F(IniFileTest, WritesThroughALink) {
    Put("[s]\r\nk=1\r\n");
    // The link stands in the kit folder and points to a file in that same folder, which is what
    // separates it from the refused link in the next test.
    const fs::path link = native_.parent_path() / "link.ini";
    fs::create_symlink(native_, link);
    WriteIniValue(kit_, "link.ini", "s", "k", "2");
    // A rename onto the link's own name would have left a plain file here and the old bytes in the
    // target. Both checks together show that the write went to the target.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(Get(), "[s]\r\nk=2\r\n");
}

// 閉じる once rewrote a file outside the kit through a link at shiken.ini.
TEST_F(IniFileTest, ALinkOutOfTheKitIsNeitherReadNorWritten) {
    // One level above the kit folder, but still within the scratch root, so TearDown removes it.
    const fs::path outside = root_ / "outside.ini";
    std::ofstream(outside, std::ios::binary) << "[s]\r\nk=1\r\n";
    fs::create_symlink(outside, native_);
    // For a read, such a link counts as a missing file and gives the default; only the write below
    // reports an error.
    EXPECT_EQ(ReadIniValue(kit_, "shiken.ini", "s", "k", "none"), "none");
    try {
        WriteIniValue(kit_, "shiken.ini", "s", "k", "2");
        ADD_FAILURE() << "wrote through a link out of the kit";
    } catch (const Error& error) {
        EXPECT_EQ(error.text(), CannotWriteMessage(path_));
    }
    EXPECT_TRUE(fs::is_symlink(native_));
    // Read directly, since the outside file is what must not have changed; the link surviving
    // would not prove that.
    std::ifstream in(outside, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "[s]\r\nk=1\r\n");
}

// A FIFO at a kit file's name once held every read and write of it forever.
TEST_F(IniFileTest, AFifoOrADeviceIsReportedAndNeverReplaced) {
    for (const bool fifo : {true, false}) {
        // Clears what the previous round left. A link is removed itself, not its target, and in
        // the first round there is nothing to remove, which is not an error.
        fs::remove(native_);
        if (fifo) {
            // Opening a FIFO to read normally waits for a writer. None ever comes here, so a
            // reader that simply opened it would hang the test instead of failing it.
            ASSERT_EQ(::mkfifo(native_.c_str(), 0644), 0);
        } else {
            // Also a link out of the kit, but unlike the regular file in the test above it must be
            // reported on reading, not taken for missing. Its data never ends, so reading up to
            // the end would not return.
            fs::create_symlink("/dev/zero", native_);
        }
        try {
            ReadIniValue(kit_, "shiken.ini", "s", "k");
            ADD_FAILURE() << "read a file that is no file";
        } catch (const Error& error) {
            EXPECT_EQ(error.text(),
                      path_ + Sjis(" を読み込めません。通常のファイルではありません。"));
        }
        // A listing must report the problem too, not return an empty list as it does for a missing
        // file.
        EXPECT_THROW(ListIniKeys(kit_, "shiken.ini", "s"), Error);
        try {
            WriteIniValue(kit_, "shiken.ini", "s", "k", "2");
            ADD_FAILURE() << "replaced a file that is no file";
        } catch (const Error& error) {
            EXPECT_EQ(error.text(), CannotWriteMessage(path_));
        }
        EXPECT_TRUE(fifo ? fs::is_fifo(native_) : fs::is_symlink(native_));
    }
}

#endif

TEST_F(IniFileTest, AFileLargerThanAnyKitsIsReported) {
    {
        std::ofstream out(native_, std::ios::binary);
        out << "[s]\r\nk=1\r\n";
        // The position is 16,777,217, so the single byte written there makes the file 16,777,218
        // bytes long, two over 16 MiB. The gap reads as zeros. The block closes the stream, so the
        // full size is on disk before the read.
        out.seekp((std::streamoff{16} << 20) + 1);
        out << ';';
    }
    EXPECT_THROW(ReadIniValue(kit_, "shiken.ini", "s", "k"), Error);
    // The writer fails as well: it does not cut the file to the part that fits or replace it with
    // a new one.
    EXPECT_THROW(WriteIniValue(kit_, "shiken.ini", "s", "k", "2"), Error);
}

TEST_F(IniFileTest, FailsWithThePlatformMessage) {
    // A missing folder is not created.
    const Text missing = folder_ + "none\\shiken.ini";
    try {
        WriteIniValue(kit_, "none\\shiken.ini", "s", "k", "v");
        ADD_FAILURE() << "wrote into a missing folder";
    } catch (const Error& error) {
        EXPECT_EQ(error.text(), CannotWriteMessage(missing));
    }
    // An entry with a line break would add lines of its own.
    Put("[s]\r\nk=1\r\n");
    // Written out, this would end the line after "x" and add a section t with a key y.
    try {
        WriteIniValue(kit_, "shiken.ini", "s", "k", "x\r\n[t]\r\ny=1");
        ADD_FAILURE() << "stored a line break";
    } catch (const Error& error) {
        EXPECT_EQ(error.text(), CannotWriteMessage(path_));
    }
    EXPECT_EQ(Get(), "[s]\r\nk=1\r\n");
}

// The read-only attribute stops the writer, an administrator's included.
TEST_F(IniFileTest, ReadOnlyFileIsNeverReplaced) {
    Put("[s]\r\nk=old\r\n");
    // Root may open a 0444 file for writing, and a rename asks for rights on the folder, not the
    // file. Neither would stop the write when the tests run as root, yet the refusal is expected
    // there too.
    fs::permissions(native_, fs::perms(0444));
    ExpectRefused();
}

#ifdef _WIN32
// A program that holds the file without sharing it (an editor saving it)
// stops the writer, as it stops the platform's own writer.
TEST_F(IniFileTest, AFileHeldWithoutSharingIsNeverReplaced) {
    Put("[s]\r\nk=old\r\n");
    {
        // A share mode of 0 makes other opens of the file fail for as long as this handle is open,
        // so it must be held across the write.
        const HANDLE held = CreateFileW(native_.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        // A non-fatal check, so that the handle is closed even when it fails; Get and TearDown
        // need the file released.
        EXPECT_THROW(WriteIniValue(kit_, "shiken.ini", "s", "k", "new"), Error);
        CloseHandle(held);
    }
    EXPECT_EQ(Get(), "[s]\r\nk=old\r\n");
    EXPECT_EQ(EntriesInFolder(), 1U) << "a temporary file was left behind";
}
#else
TEST_F(IniFileTest, ImmutableFileIsNeverReplaced) {
    Put("[s]\r\nk=old\r\n");
    // The contents must be written first, because an immutable file takes no changes, not even
    // from root.
    if (!SetImmutable(true)) GTEST_SKIP() << "cannot set the immutable attribute here";
    ExpectRefused();
}

// A user who may not write the file must not get it replaced by a rename in
// a folder that he may write.
TEST_F(IniFileTest, OtherUsersFileIsNeverReplaced) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the write as another user";
    Put("[s]\r\nk=old\r\n");
    // The file belongs to root and others may only read it, while both folders are opened to
    // everyone. A rename would therefore succeed, and the file's own mode is the one thing that
    // can cause the refusal.
    fs::permissions(native_, fs::perms(0644));
    fs::permissions(root_, fs::perms(0777));
    fs::permissions(native_.parent_path(), fs::perms(0777));
    // Giving up root cannot be undone, so it happens in a child. The child reports through its
    // exit code, and the parent keeps the rights it needs to check and clean up.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int code = 3;
        // The group goes first: once the user has changed, the process may no longer change its
        // group. If either call fails, code stays 3.
        if (::setgid(65534) == 0 && ::setuid(65534) == 0) {
            try {
                WriteIniValue(kit_, "shiken.ini", "s", "k", "new");
                code = 1;
            } catch (const Error& error) {
                code = error.text() == CannotWriteMessage(path_) ? 0 : 2;
            }
        }
        ::_exit(code);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child killed by a signal has no exit code, so this is settled before the code is read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: written, 2: wrong message, 3: no user switch";
    EXPECT_EQ(Get(), "[s]\r\nk=old\r\n");
    EXPECT_EQ(EntriesInFolder(), 1U);
}

// The INI writer had a write loop of its own, which asked for ever when a
// write took nothing; it uses the platform's, which fails with EIO, and the
// file stays as it was.
TEST_F(IniFileTest, AWriteThatTakesNothingIsRefusedAndChangesNothing) {
    Put("[s]\r\nk=old\r\n");
    // The block runs in a child process, so the refused system call ends with it. Its exit code
    // names the step that failed: 9 and 10 the preparation, 11 a write that went through, 12 a
    // wrong message, 13 changed contents, 14 a file left behind.
    EXPECT_EXIT(
        {
            // The writer's file takes the lowest free descriptor, as the
            // probe does; an "error" of 0 has its writes return 0.
            const int probe = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            if (probe < 0 || ::close(probe) != 0) std::_Exit(9);
            if (!RefuseSystemCallOn(SYS_write, probe, 0)) std::_Exit(10);
            try {
                WriteIniValue(kit_, "shiken.ini", "s", "k", "new");
                std::_Exit(11);
            } catch (const Error& error) {
                if (error.text() != CannotWriteMessage(path_)) std::_Exit(12);
            }
            if (Get() != "[s]\r\nk=old\r\n") std::_Exit(13);
            std::_Exit(EntriesInFolder() == 1U ? 0 : 14);
        },
        ::testing::ExitedWithCode(0), "");
}
#endif

}  // namespace
}  // namespace teishutsu
