// The Win32 implementations of the file services, under Wine: the native
// path form, the names Windows gives back, renames that never replace, the
// build lock, the attribute word and the times.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "common/kit_path.h"
#include "platform/file_handle.h"
#include "platform/file_lock.h"
#include "platform/file_system.h"
#include "platform/win32/native_path.h"

namespace teishutsu {
namespace {

// A fresh folder under the system's temporary folder, in kit form.
class Win32FilesTest : public ::testing::Test {
  protected:
    // Each test gets a folder named after itself, so tests do not meet each other's files. Old
    // files must go before the test writes, because Write() opens with kCreateNew.
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder_ = SystemTempFolder() + "teishutsu-" + info->name() + "\\";
        const auto native = NativePath(folder_);
        ASSERT_TRUE(native);
        const auto path = win32::SystemPath(*native);
        ASSERT_TRUE(path);
        RemoveAll();  // what a run that was stopped left
        CreateDirectoryW(path->c_str(), nullptr);
    }
    void TearDown() override { RemoveAll(); }
    // Clears the files directly in the folder and then the folder, since RemoveDirectoryW takes
    // only an empty one. It does not descend: a test that makes a subfolder has to empty and
    // remove it itself, as the long-path test does.
    void RemoveAll() {
        for (const auto& entry : ListDirectory(folder_)) {
            // Windows will not delete a read-only file, and the listing test leaves one, so the
            // attributes are cleared first.
            SetFileAttributeWord(folder_ + entry.name, 0);
            RemoveFile(folder_ + entry.name);
        }
        if (const auto native = NativePath(folder_)) {
            if (const auto path = win32::SystemPath(*native)) RemoveDirectoryW(path->c_str());
        }
    }
    // A failed ASSERT leaves only this helper; the calling test goes on with its next line.
    void Write(const Text& name, const std::string& bytes) {
        FileHandle file = FileHandle::Open(folder_ + name, FileHandle::Mode::kCreateNew);
        ASSERT_TRUE(file.IsOpen()) << name;
        ASSERT_TRUE(file.WriteAll(bytes.data(), bytes.size()));
    }
    // Ends in a backslash, so a file name can be appended as it is.
    Text folder_;
};

TEST(Win32NativePath, SystemFormsAreAbsoluteWideWithTheLongPathPrefix) {
    struct Case {
        const char* native;
        const wchar_t* system;
    };
    const Case cases[] = {
        {"C:/exam/site/a.txt", L"\\\\?\\C:\\exam\\site\\a.txt"},
        {"C:/exam/./site/../b.txt", L"\\\\?\\C:\\exam\\b.txt"},
        {"//server/share/kit/", L"\\\\?\\UNC\\server\\share\\kit\\"},
        {"C:\\exam\\site", L"\\\\?\\C:\\exam\\site"},
        {"C:/\xE7\xAD\x94\xE6\xA1\x88\xE3\x80\x9C.txt", L"\\\\?\\C:\\\u7B54\u6848\u301C.txt"},
    };
    for (const Case& c : cases) EXPECT_EQ(win32::SystemPath(c.native), c.system) << c.native;
    EXPECT_FALSE(win32::SystemPath("C:/\xFF.txt"));
}

TEST(Win32NativePath, NamesTheSystemGivesTakeTheSlashForm) {
    struct Case {
        const wchar_t* system;
        const char* native;
    };
    const Case cases[] = {
        {L"\\\\?\\C:\\exam\\site", "C:/exam/site"},
        {L"\\\\?\\UNC\\server\\share\\x", "//server/share/x"},
        {L"C:\\exam\\site", "C:/exam/site"},
    };
    for (const Case& c : cases) EXPECT_EQ(win32::NativeFromSystem(c.system), c.native);
}

TEST(Win32NativePath, TheProgramFolderOfABackslashPathIsItsKitForm) {
    // The folder gains a closing backslash that its input lacks.
    EXPECT_EQ(ProgramFolderFromNative("C:\\exam\\site").path, "C:\\exam\\site\\");
    EXPECT_EQ(NativePath("C:\\exam\\site\\system\\log.txt"), "C:/exam/site/system/log.txt");
}

TEST(Win32ErrorCodes, MapOntoTheKindsOfTheErrorTable) {
    struct Case {
        DWORD error;
        int errnoValue;
    };
    // A sharing violation becomes EBUSY, not EACCES, so a file open elsewhere is told apart from
    // one the user may not touch.
    const Case cases[] = {
        {ERROR_FILE_NOT_FOUND, ENOENT},
        {ERROR_PATH_NOT_FOUND, ENOENT},
        {ERROR_ACCESS_DENIED, EACCES},
        {ERROR_SHARING_VIOLATION, EBUSY},
        {ERROR_DISK_FULL, ENOSPC},
        {ERROR_WRITE_PROTECT, EROFS},
        {ERROR_FILENAME_EXCED_RANGE, ENAMETOOLONG},
        {ERROR_FILE_EXISTS, EEXIST},
        {ERROR_ALREADY_EXISTS, EEXIST},
        {ERROR_NOT_SAME_DEVICE, EXDEV},
    };
    for (const Case& c : cases) EXPECT_EQ(win32::ErrnoFromWindowsError(c.error), c.errnoValue);
}

TEST_F(Win32FilesTest, RenameNeverReplacesATakenName) {
    Write("from.txt", "new");
    Write("taken.txt", "old");
    // Cleared first, so that EEXIST can only come from the rename below.
    errno = 0;
    EXPECT_FALSE(RenameNoReplace(folder_ + "from.txt", folder_ + "taken.txt"));
    EXPECT_EQ(errno, EEXIST);
    // The refused source still has the three bytes of "new", and the next rename needs it in
    // place.
    EXPECT_EQ(FileSizeBytes(folder_ + "from.txt"), 3U);
    EXPECT_EQ(RenameNoReplace(folder_ + "from.txt", folder_ + "free.txt"), RenameWay::kAtomic);
    EXPECT_FALSE(FileExists(folder_ + "from.txt"));
    EXPECT_TRUE(FileExists(folder_ + "free.txt"));
    EXPECT_EQ(ProbeRenameWay(folder_, folder_), RenameWay::kAtomic);
}

TEST_F(Win32FilesTest, TheBuildLockIsHeldUntilItsHolderLetsGo) {
    {
        const FileLock first =
            FileLock::Acquire(folder_ + "build.lock", std::chrono::milliseconds(0));
        ASSERT_EQ(first.state(), FileLock::State::kAcquired);
        // Both locks are asked for in one process, so a holder must shut out a second try there
        // too. The wait of zero makes it answer at once.
        const FileLock second =
            FileLock::Acquire(folder_ + "build.lock", std::chrono::milliseconds(0));
        EXPECT_EQ(second.state(), FileLock::State::kHeldElsewhere);
    }
    // The block has ended and destroyed the first lock, so the same file can be locked again.
    const FileLock again = FileLock::Acquire(folder_ + "build.lock", std::chrono::milliseconds(0));
    EXPECT_EQ(again.state(), FileLock::State::kAcquired);
}

TEST_F(Win32FilesTest, ListingsCarryTheAttributeWordAndTheNames) {
    Write("plain.txt", "a");
    Write("hidden.txt", "bb");
    Write("\x93\x9A\x88\xC4.txt", "ccc");  // 答案.txt
    const auto native = NativePath(folder_);
    ASSERT_TRUE(native);
    const auto hidden = win32::SystemPath(*native + "hidden.txt");
    ASSERT_TRUE(hidden);
    // One file gets its attributes from Windows directly and the other through
    // SetFileAttributeWord, so reading is also checked apart from the project's own setter.
    ASSERT_NE(SetFileAttributesW(hidden->c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE),
              0);
    ASSERT_TRUE(SetFileAttributeWord(folder_ + "plain.txt", attr::kReadOnly));
    struct Expected {
        const char* name;
        std::uint32_t attributes;
        std::uint64_t size;
    };
    // plain.txt was given kReadOnly alone, yet the archive bit is expected beside it.
    const Expected expected[] = {
        {"plain.txt", attr::kReadOnly | attr::kArchive, 1},
        {"hidden.txt", attr::kHidden | attr::kArchive, 2},
        {"\x93\x9A\x88\xC4.txt", attr::kArchive, 3},
    };
    const DirectoryListing listing = ReadDirectory(*native);
    EXPECT_EQ(listing.systemError, 0);
    // Entries are looked up by name, so the order of the listing does not matter. A missing file
    // fails through `found`; an extra one would pass unnoticed.
    for (const Expected& e : expected) {
        bool found = false;
        for (const DirectoryEntry& entry : listing.entries) {
            if (entry.name != e.name) continue;
            found = true;
            EXPECT_EQ(entry.attributes, e.attributes) << e.name;
            EXPECT_EQ(entry.sizeBytes, e.size) << e.name;
            EXPECT_EQ(entry.kind, EntryKind::kFile) << e.name;
        }
        EXPECT_TRUE(found) << e.name;
        EXPECT_EQ(FileAttributes(folder_ + e.name), e.attributes) << e.name;
    }
}

TEST_F(Win32FilesTest, LastWriteTimesAreLocalAndInMsDosForm) {
    Write("dated.txt", "x");
    const auto native = NativePath(folder_ + "dated.txt");
    ASSERT_TRUE(native);
    const auto path = win32::SystemPath(*native);
    ASSERT_TRUE(path);
    // 2024-05-06 07:08:09 local, set through the system's own conversion.
    SYSTEMTIME local{2024, 5, 0, 6, 7, 8, 9, 0};
    FILETIME localTime{};
    FILETIME written{};
    ASSERT_NE(SystemTimeToFileTime(&local, &localTime), 0);
    ASSERT_NE(LocalFileTimeToFileTime(&localTime, &written), 0);
    {
        // Opened with share mode 0, which keeps others out, so the block ends the handle's life
        // before the time is read back.
        const win32::ScopedHandle file(CreateFileW(path->c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                                                   OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(file.IsValid());
        ASSERT_NE(SetFileTime(file.get(), nullptr, nullptr, &written), 0);
    }
    const auto dos = LastWriteDosTime(folder_ + "dated.txt");
    ASSERT_TRUE(dos);
    // Years since 1980 sit above bit 9, the month above bit 5 and the day below: 44 * 512 + 5 * 32
    // + 6 = 22694.
    EXPECT_EQ(dos->date, ((2024 - 1980) << 9) | (5 << 5) | 6);
    // MS-DOS time counts seconds in twos, so 9 is stored as 4: 7 * 2048 + 8 * 32 + 4 = 14596.
    EXPECT_EQ(dos->time, (7 << 11) | (8 << 5) | 4);
    const auto shown = LastWriteLocalTime(folder_ + "dated.txt");
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->year, 2024);
    EXPECT_EQ(shown->hour, 7);
    // The local time keeps the odd second that the MS-DOS form loses.
    EXPECT_EQ(shown->second, 9);
}

TEST_F(Win32FilesTest, APathLongerThanTheOldLimitIsWrittenAndRead) {
    // The name has 204 characters and the subfolder 120, each within the 255 a single name may
    // have; together they pass the old limit of 260 for a whole path.
    const Text name = Text(200, 'n') + ".txt";
    Text deep = folder_ + Text(120, 'd');
    const auto native = NativePath(deep);
    ASSERT_TRUE(native);
    const auto path = win32::SystemPath(*native);
    ASSERT_TRUE(path);
    ASSERT_NE(CreateDirectoryW(path->c_str(), nullptr), 0);
    const Text file = deep + "\\" + name;
    ASSERT_GT(file.size(), 300U);
    {
        FileHandle out = FileHandle::Open(file, FileHandle::Mode::kCreateNew);
        ASSERT_TRUE(out.IsOpen());
        ASSERT_TRUE(out.WriteAll("long", 4));
    }
    EXPECT_EQ(FileSizeBytes(file), 4U);
    // The file goes before its folder, and both go here because RemoveAll() does not look into
    // subfolders.
    EXPECT_TRUE(RemoveFile(file));
    EXPECT_NE(RemoveDirectoryW(path->c_str()), 0);
}

}  // namespace
}  // namespace teishutsu
