/*
 * Runs CollectPracticalFiles on a real temporary kit and compares what it returns with what it
 * logs. A test writes files or links below 実技用, calls Collect(), and checks the kit paths, the
 * problems and the names LoggedNames() reads back from system/log.txt. Collect() has to come
 * before LoggedNames(), because the collection is what writes the log. The expected order comes
 * from ExpectedOrder, a separate walk of the same folder, while the other tests sort their results
 * and compare contents.
 */
#include "submission/practical_files.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/file_tree.h"
#include "common/kit_path.h"
#include "platform/cp932.h"
#include "platform/file_system.h"
#include "zip/zip_test_support.h"

namespace teishutsu {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::TempFolder;
using testing::WriteFile;

// Given to the collection through clock_, so a log line can be matched to the millisecond: these
// fields print as 2024/06/01, a tab, then 10:15:30.250.
const LocalTime kNow{2024, 6, 1, 10, 15, 30, 250};

// The files below `folder` in the order NTFS lists them, a folder's files
// where the folder stands, links to folders not entered: the order
// CollectPracticalFiles must keep, found with the standard library.
void ExpectedOrder(const fs::path& folder, std::vector<fs::path>& files) {
    // directory_iterator promises no order, so the entries are gathered first and sorted before
    // use.
    std::vector<fs::directory_entry> entries(fs::directory_iterator(folder), {});
    // Compares bare names within one folder: site/index.html takes its place by "site", not by its
    // own name.
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return NtfsNameLess(a.path().filename().string(), b.path().filename().string());
    });
    for (const fs::directory_entry& entry : entries) {
        // is_directory() follows links, so a link to a folder would be entered below without this
        // test. A link to a file passes on and is listed.
        if (entry.is_symlink() && entry.is_directory()) continue;
        if (entry.is_directory()) {
            // Appending to the same vector at this point puts the sub-folder's files where the
            // folder stands.
            ExpectedOrder(entry.path(), files);
        } else {
            files.push_back(entry.path());
        }
    }
}

class PracticalFilesTest : public ::testing::Test {
  protected:
    // Creates system, where the log goes, but not 実技用, so a test that writes nothing there runs
    // with the folder missing.
    PracticalFilesTest() {
        kit_.path = temp_.kit();
        AddTrailingBackslash(kit_.path);
        fs::create_directories(temp_.path() / "system");
    }

    fs::path Practical() const { return temp_.path() / "実技用"; }

    // The kit paths of the files collected; what cannot be stored goes to
    // `problems` as native paths.
    std::vector<Text> Collect(std::vector<std::string>* problems = nullptr) {
        PracticalCollection collection;
        CollectPracticalFiles(kit_, collection, clock_);
        std::vector<Text> files;
        for (const PracticalFile& file : collection.files) {
            files.push_back(kit_.Join(Sjis("実技用") + "\\" + file.relativePath));
        }
        // A caller that passes no list also asserts that there were no problems.
        if (problems != nullptr) {
            for (const TreeItem& item : collection.problems) problems->push_back(item.nativePath);
        } else {
            EXPECT_TRUE(collection.problems.empty());
        }
        return files;
    }

    // The names logged, in order, without the date and time.
    std::vector<std::string> LoggedNames() const {
        // The log is CP932 and the marker below UTF-8, so the log is converted before the search.
        const std::string log = Utf8ForDisplay(ReadFile(temp_.path() / "system" / "log.txt"));
        const std::string marker = "TSMain：実技フォルダファイル名：";
        std::vector<std::string> names;
        std::size_t at = 0;
        while ((at = log.find(marker, at)) != std::string::npos) {
            // Moving past the marker first gives the start of the name and lets the next search go
            // forward.
            at += marker.size();
            names.push_back(log.substr(at, log.find("\r\n", at) - at));
        }
        return names;
    }

    TempFolder temp_;
    ProgramFolder kit_;
    FixedClock clock_{kNow};
};

TEST_F(PracticalFilesTest, KeepsTheListingOrderWithSubFolderFilesWhereTheFolderStands) {
    // ソ and 表 have 0x5C, the backslash, as their second CP932 byte, so splitting a kit path byte
    // by byte would break these names.
    const char* const names[] = {"b.xlsx",
                                 "a.csv",
                                 "site/index.html",
                                 "site/css/style.css",
                                 "site/js/app.js",
                                 "問題2/ソート結果.xlsx",
                                 "z.txt",
                                 "表/ソ.txt",
                                 "material/データ.xlsx"};
    for (const char* name : names) WriteFile(Practical() / name, name);

    std::vector<fs::path> expected;
    ExpectedOrder(Practical(), expected);
    std::vector<Text> wanted;
    std::vector<std::string> wantedLog;
    for (const fs::path& file : expected) {
        // The result is dereferenced unchecked, so names added to the list above need a CP932
        // form.
        wanted.push_back(*KitPathFromNative(file.string()));
        // The log holds the file name without its folders: site/css/style.css is logged as
        // style.css.
        wantedLog.push_back(file.filename().string());
    }
    EXPECT_EQ(Collect(), wanted);
    EXPECT_EQ(LoggedNames(), wantedLog);
    // Both sides above could agree while missing the same file; the count rules that out.
    EXPECT_EQ(wanted.size(), std::size(names));
}

TEST_F(PracticalFilesTest, HiddenFilesAreLoggedButLeftOutAndHiddenFoldersAreEntered) {
    WriteFile(Practical() / ".~lock.売上.xlsx#", "lock");
    WriteFile(Practical() / ".hidden" / "kept.txt", "kept");
    const std::vector<Text> files = Collect();
    ASSERT_EQ(files.size(), 1U);
    EXPECT_EQ(files[0], kit_.Join(Sjis("実技用\\.hidden\\kept.txt")));
    std::vector<std::string> logged = LoggedNames();
    std::sort(logged.begin(), logged.end());
    EXPECT_EQ(logged, (std::vector<std::string>{".~lock.売上.xlsx#", "kept.txt"}));

    // Searched as raw bytes, so the CP932 encoding, the tab and the CRLF are checked as well.
    const std::string log = ReadFile(temp_.path() / "system" / "log.txt");
    EXPECT_NE(
        log.find(Sjis("2024/06/01\t10:15:30.250\tTSMain：実技フォルダファイル名：kept.txt\r\n")),
        std::string::npos);
}

TEST_F(PracticalFilesTest, LinksAreFollowedInsideTheKitOnlyAndNeverInALoop) {
    WriteFile(Practical() / "site" / "index.html", "<html>");
    WriteFile(temp_.path() / "system" / "shared" / "common.css", "body");
    WriteFile(temp_.path() / "inside.txt", "inside");
    // Points back to its own ancestor: following it would lead through site/loop/site/loop without
    // end.
    fs::create_directory_symlink(Practical(), Practical() / "site" / "loop");
    // The target is outside 実技用 but inside the kit, so its file is collected under the link's
    // path, shared\common.css.
    fs::create_directory_symlink(temp_.path() / "system" / "shared", Practical() / "shared");
    fs::create_symlink(temp_.path() / "inside.txt", Practical() / "link.txt");
    fs::create_symlink("/etc/hostname", Practical() / "passwd.txt");
    fs::create_directory_symlink("/etc", Practical() / "etc");
    // The target is never created. Such a link is in neither list below and shows up in the log
    // alone.
    fs::create_symlink(temp_.path() / "gone.txt", Practical() / "dangling.txt");
    std::vector<std::string> problems;
    std::vector<Text> files = Collect(&problems);
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<Text>{kit_.Join(Sjis("実技用\\link.txt")),
                                        kit_.Join(Sjis("実技用\\shared\\common.css")),
                                        kit_.Join(Sjis("実技用\\site\\index.html"))}));
    std::sort(problems.begin(), problems.end());
    const std::string root = Practical().string() + "/";
    // The paths are those of the links, not of their targets, and the linked folder etc is one
    // entry however much it holds.
    EXPECT_EQ(problems,
              (std::vector<std::string>{root + "etc", root + "passwd.txt", root + "site/loop"}));
    const std::string log = Utf8ForDisplay(ReadFile(temp_.path() / "system" / "log.txt"));
    EXPECT_NE(log.find("TSMain：リンク先がないため除外：dangling.txt"), std::string::npos) << log;
}

// Collect() without a list also checks that a missing folder is not reported as a problem.
TEST_F(PracticalFilesTest, AMissingFolderGivesNothingAndLogsNothing) {
    EXPECT_TRUE(Collect().empty());
    EXPECT_FALSE(fs::exists(temp_.path() / "system" / "log.txt"));
}

TEST_F(PracticalFilesTest, NamesTheKitCannotHoldAreReportedNotCollected) {
    WriteFile(Practical() / "café.xlsx", "1");  // é has no CP932 form
    WriteFile(Practical() / "a\\b.txt", "2");   // a real "\" would split the name
    // The folder itself is the problem reported; inside.txt is neither reported nor logged.
    WriteFile(Practical() / "naïve" / "inside.txt", "3");
    WriteFile(Practical() / ".ünsichtbar", "4");  // hidden: never collected anyway
    WriteFile(Practical() / "ok.txt", "5");
    WriteFile(Practical() / "10:30メモ.txt", "6");
    WriteFile(Practical() / "*.txt", "7");
    std::vector<std::string> problems;
    const std::vector<Text> files = Collect(&problems);
    EXPECT_EQ(files, (std::vector<Text>{kit_.Join(Sjis("実技用\\ok.txt"))}));
    std::sort(problems.begin(), problems.end());
    const std::string root = Practical().string() + "/";
    // Sorted by byte value, so "*" (0x2A) comes before "1" (0x31) and the letters.
    EXPECT_EQ(problems,
              (std::vector<std::string>{root + "*.txt", root + "10:30メモ.txt", root + "a\\b.txt",
                                        root + "café.xlsx", root + "naïve"}));
    // Still logged, each character without a CP932 form as "?".
    std::vector<std::string> logged = LoggedNames();
    std::sort(logged.begin(), logged.end());
    EXPECT_EQ(logged, (std::vector<std::string>{"*.txt", ".?nsichtbar", "10:30メモ.txt", "a\\b.txt",
                                                "caf?.xlsx", "ok.txt"}));
}

}  // namespace
}  // namespace teishutsu
