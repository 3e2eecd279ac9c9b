#include "common/app_log.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/messages.h"
#include "platform/file_system.h"
#include "platform/refused_syscall.h"

namespace teishutsu {
namespace {

namespace fs = std::filesystem;

class AppLogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "teishutsu-log-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        fs::create_directories(root_ / "system");
        folder_.path = *KitPathFromNative(root_.string()) + "\\";
        log_ = root_ / "system" / "log.txt";
    }
    void TearDown() override {
        fs::permissions(log_, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(root_);
    }
    static std::string Get(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }

    fs::path root_;
    fs::path log_;
    ProgramFolder folder_;
    FixedClock clock_{LocalTime{2024, 3, 5, 9, 7, 2, 45}};
};

TEST_F(AppLogTest, NewLogStartsWithTheHeader) {
    AppendLog(folder_, log_lines::TSMainStart(), {}, "log.txt", clock_);
    clock_.Set(LocalTime{2024, 12, 31, 23, 59, 59, 999});
    AppendLog(folder_, log_lines::TSMainNext(), {}, "log.txt", clock_);
    EXPECT_EQ(Get(log_), Sjis("以下のログを検出しました。\r\n\r\n"
                              "2024/03/05\t09:07:02.045\tTSMain：開始\r\n"
                              "2024/12/31\t23:59:59.999\tTSMain：次へ\r\n"));
}

TEST_F(AppLogTest, AppendsToAnExistingLogAndItsSubFolder) {
    std::ofstream(log_, std::ios::binary) << "old\r\n";
    AppendLog(folder_, Sjis("表ソ"), {}, "log.txt", clock_);
    EXPECT_EQ(Get(log_), Sjis("old\r\n2024/03/05\t09:07:02.045\t表ソ\r\n"));

    fs::create_directories(root_ / "system" / "2");
    AppendLog(folder_, "x", "2", "cpu.txt", clock_);
    EXPECT_EQ(Get(root_ / "system" / "2" / "cpu.txt"),
              Sjis("以下のログを検出しました。\r\n\r\n2024/03/05\t09:07:02.045\tx\r\n"));
}

// Processes that find the log missing at the same moment: one of them
// creates it, the header is written once and comes first (creating the file
// and writing it are two steps, and a line of another writer once landed in
// between), and every line arrives.
TEST_F(AppLogTest, WritersRacingOnAMissingLogPutTheHeaderFirstOnce) {
    constexpr int kWriters = 8;
    const std::string header = Sjis("以下のログを検出しました。") + "\r\n\r\n";
    for (int round = 0; round < 30; ++round) {
        fs::remove(log_);
        int gate[2];
        ASSERT_EQ(::pipe(gate), 0);
        std::vector<pid_t> writers;
        for (int i = 0; i < kWriters; ++i) {
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                ::close(gate[1]);
                char go = 0;
                // All start when the gate closes.
                while (::read(gate[0], &go, 1) > 0) {
                }
                AppendLog(folder_, "line " + std::to_string(i));
                ::_exit(0);
            }
            writers.push_back(child);
        }
        ::close(gate[0]);
        ::close(gate[1]);
        for (const pid_t child : writers) {
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
        }
        const std::string log = Get(log_);
        EXPECT_EQ(log.substr(0, header.size()), header) << round;
        EXPECT_EQ(log.find(header, 1), std::string::npos) << round;
        for (int i = 0; i < kWriters; ++i) {
            EXPECT_NE(log.find("\tline " + std::to_string(i) + "\r\n"), std::string::npos) << round;
        }
    }
}

// A run of lines through one KitLog: each reaches the log as it is then. A
// log removed in between is made again with its header, and the same log
// moved out of the kit, a link left at its name, gets nothing more.
TEST_F(AppLogTest, AKitLogWritesEachLineToTheLogAsItIsThen) {
    KitLog log(folder_, {}, "log.txt", clock_);
    log.Append("a");
    log.Append("b");
    const std::string header = Sjis("以下のログを検出しました。") + "\r\n\r\n";
    const std::string stamp = "2024/03/05\t09:07:02.045\t";
    EXPECT_EQ(Get(log_), header + stamp + "a\r\n" + stamp + "b\r\n");

    fs::remove(log_);
    log.Append("c");
    EXPECT_EQ(Get(log_), header + stamp + "c\r\n");

    const fs::path outside = root_.parent_path() / (root_.filename().string() + "-outside.txt");
    fs::rename(log_, outside);
    fs::create_symlink(outside, log_);
    log.Append("d");
    EXPECT_EQ(Get(outside), header + stamp + "c\r\n");
    fs::remove(outside);
    fs::remove(log_);
    std::ofstream(log_, std::ios::binary) << "";
}

// Held lines keep the time they were taken and their order among the
// lines appended directly; they are in the log once a run of them fills,
// at the next Append or Flush, and when the KitLog goes.
TEST_F(AppLogTest, HeldLinesReachTheLogInTheirOrderWithTheirOwnTimes) {
    const std::string header = Sjis("以下のログを検出しました。") + "\r\n\r\n";
    const std::string first = "2024/03/05\t09:07:02.045\t";
    const std::string second = "2024/03/05\t09:07:03.500\t";
    {
        KitLog log(folder_, {}, "log.txt", clock_);
        log.Hold("a");
        clock_.Set(LocalTime{2024, 3, 5, 9, 7, 3, 500});
        log.Hold("b");
        EXPECT_FALSE(fs::exists(log_));
        log.Append("c");
        EXPECT_EQ(Get(log_), header + first + "a\r\n" + second + "b\r\n" + second + "c\r\n");
        log.Hold("d");
        log.Flush();
        log.Flush();
        EXPECT_EQ(Get(log_), header + first + "a\r\n" + second + "b\r\n" + second + "c\r\n" +
                                 second + "d\r\n");
        log.Hold("e");
    }
    const std::string written = header + first + "a\r\n" + second + "b\r\n" + second + "c\r\n" +
                                second + "d\r\n" + second + "e\r\n";
    EXPECT_EQ(Get(log_), written);

    // A run is written as soon as it fills, without waiting for a flush.
    KitLog log(folder_, {}, "log.txt", clock_);
    const std::string line(100, 'x');
    std::string expected = written;
    std::size_t heldBytes = 0;
    while (heldBytes < KitLog::kHeldBytes) {
        EXPECT_EQ(Get(log_).size(), written.size());
        log.Hold(line);
        heldBytes += second.size() + line.size() + 2;
        expected += second + line + "\r\n";
    }
    EXPECT_EQ(Get(log_), expected);
}

// The log is only ever a file of its own: a link at its name, wherever it
// leads inside the kit (an answer file of the practical folder once got the
// build's lines and was archived so), and a second name of another file
// take no line, whichever way the log is opened; the file stays as it was.
TEST_F(AppLogTest, ALinkOrASecondNameAtTheLogTakesNoLine) {
    const fs::path answer = root_ / "実技用" / "問題2" / "メモ.txt";
    fs::create_directories(answer.parent_path());
    struct Case {
        const char* name;
        std::function<void()> place;
    };
    const Case cases[] = {
        {"a relative link", [&] { fs::create_symlink("../実技用/問題2/メモ.txt", log_); }},
        {"an absolute link", [&] { fs::create_symlink(answer, log_); }},
        {"a hard link", [&] { fs::create_hard_link(answer, log_); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(answer, std::ios::binary) << "answer\r\n";
        fs::remove(log_);
        c.place();
        KitLog log(folder_, {}, "log.txt", clock_);
        log.Append("a");
        AppendLog(folder_, "b", {}, "log.txt", clock_);
        log.Hold("c");
        log.Flush();
        EXPECT_EQ(Get(answer), "answer\r\n");
    }
    fs::remove(log_);
    std::ofstream(log_, std::ios::binary) << "";
}

TEST_F(AppLogTest, FailuresAreSilentAndCreateNothing) {
    fs::remove_all(root_ / "system");
    AppendLog(folder_, "x", {}, "log.txt", clock_);
    AppendLog(folder_, "x", "9", "log.txt", clock_);
    {
        KitLog held(folder_, {}, "log.txt", clock_);
        held.Hold("x");
    }
    EXPECT_TRUE(fs::is_empty(root_));

    // A log that may not be written is left as it is.
    fs::create_directories(root_ / "system");
    std::ofstream(log_, std::ios::binary) << "kept\r\n";
    fs::permissions(log_, fs::perms(0444));
    if (::geteuid() != 0) {
        AppendLog(folder_, "x", {}, "log.txt", clock_);
        EXPECT_EQ(Get(log_), "kept\r\n");
    }
    // A folder in the way of the file.
    fs::create_directories(root_ / "system" / "dir.txt");
    AppendLog(folder_, "x", {}, "dir.txt", clock_);
    EXPECT_TRUE(fs::is_directory(root_ / "system" / "dir.txt"));
}

// A full disk costs the line, never the log: the file-size limit stands in
// for it.
TEST_F(AppLogTest, FullDiskNeverEmptiesTheLog) {
    const std::string old(4096, 'o');
    std::ofstream(log_, std::ios::binary) << old;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4100, 4100};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        AppendLog(folder_, std::string(100, 'x'), {}, "log.txt", clock_);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(Get(log_).substr(0, old.size()), old);
}

// However the log is opened and examined (below the kit folder or by its
// name and place, by statx or by fstat, as older kernels and sandboxes
// leave it), the lines arrive, a link out of the kit takes none, and
// neither does a FIFO that a reader holds open.
TEST_F(AppLogTest, EveryWayOfOpeningTheLogTakesOnlyARegularFileInsideTheKit) {
    struct Case {
        const char* name;
        long refusedCall;  // -1 for none
        int refusal;
    };
    const Case cases[] = {{"every call there", -1, 0},
                          {"no openat2", SYS_openat2, ENOSYS},
                          {"openat2 refused", SYS_openat2, EPERM},
                          {"no statx", SYS_statx, ENOSYS}};
    const fs::path outside = root_.parent_path() / (root_.filename().string() + "-outside.txt");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(log_);
        std::ofstream(outside, std::ios::binary) << "kept\r\n";
        EXPECT_EXIT(
            {
                if (c.refusedCall >= 0 && !RefuseSystemCall(c.refusedCall, c.refusal)) {
                    std::_Exit(1);
                }
                KitLog log(folder_, {}, "log.txt", clock_);
                log.Append("a");
                log.Append("b");
                const std::string stamp = "2024/03/05\t09:07:02.045\t";
                std::string expected = log_lines::Header();
                expected += "\r\n\r\n" + stamp + "a\r\n";
                expected += stamp + "b\r\n";
                if (Get(log_) != expected) std::_Exit(2);

                fs::remove(log_);
                fs::create_symlink(outside, log_);
                log.Append("c");
                if (Get(outside) != "kept\r\n") std::_Exit(3);

                fs::remove(log_);
                if (::mkfifo(log_.c_str(), 0644) != 0) std::_Exit(4);
                const int reader = ::open(log_.c_str(), O_RDONLY | O_NONBLOCK);
                log.Append("d");
                char byte = 0;
                if (reader < 0 || ::read(reader, &byte, 1) > 0) std::_Exit(5);
                std::_Exit(0);
            },
            ::testing::ExitedWithCode(0), "");
    }
    fs::remove(outside);
    fs::remove(log_);
    std::ofstream(log_, std::ios::binary) << "";
}

// A FIFO at the log's name once held the program before its first window,
// and a link out of the kit took the kit's log lines elsewhere.
TEST_F(AppLogTest, OnlyARegularLogInsideTheKitIsAppendedTo) {
    ASSERT_EQ(::mkfifo(log_.c_str(), 0644), 0);
    AppendLog(folder_, log_lines::TSMainStart(), {}, "log.txt", clock_);
    EXPECT_TRUE(fs::is_fifo(log_));

    fs::remove(log_);
    const fs::path outside = root_.parent_path() / (root_.filename().string() + "-outside.txt");
    std::ofstream(outside, std::ios::binary) << "kept\r\n";
    fs::create_symlink(outside, log_);
    AppendLog(folder_, log_lines::TSMainStart(), {}, "log.txt", clock_);
    EXPECT_EQ(Get(outside), "kept\r\n");
    fs::remove(outside);
    fs::remove(log_);
    std::ofstream(log_, std::ios::binary) << "";

    // A part's folder linked out of the kit gets no new log either.
    const fs::path away = root_.parent_path() / (root_.filename().string() + "-away");
    fs::create_directories(away);
    fs::create_directory_symlink(away, root_ / "system" / "1");
    AppendLog(folder_, log_lines::TSMainStart(), "1", "log.txt", clock_);
    EXPECT_TRUE(fs::is_empty(away));
    fs::remove_all(away);
}

}  // namespace
}  // namespace teishutsu
