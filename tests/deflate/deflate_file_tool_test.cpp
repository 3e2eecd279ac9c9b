// The deflate-file tool as a program: its output, its CRC line, and that it
// loses nothing when it fails.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Adjacent string literals are joined by the compiler, so TEISHUTSU_BINARY_DIR must expand to a
// string literal.
const char* const kTool = TEISHUTSU_BINARY_DIR "/tools/deflate-file";

// A file that can't be opened gives an empty vector, the same as an empty file, so tests that need
// a file to be absent ask fs::exists instead.
Bytes ReadFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& path, const Bytes& bytes) {
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// The status stays -1 when fork fails or the child dies by a signal, which matches none of the
// exit codes 0, 1 and 2 that the tests expect.
struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the tool with `arguments`, under a file-size limit when one is given.
Outcome RunTool(const std::vector<std::string>& arguments, const fs::path& folder,
                rlim_t fileSizeLimit = RLIM_INFINITY) {
    // Each run truncates the same two files, so their contents must be read back before the next
    // run in this folder.
    const fs::path outPath = folder / "stdout.txt";
    const fs::path errPath = folder / "stderr.txt";
    // The redirections and the size limit are set in the child, which leaves the test process as
    // it was.
    const pid_t child = ::fork();
    if (child == 0) {
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // 126 marks a failed setup and 127 a failed exec, codes no test expects. _exit skips the
        // exit handlers and stdio buffers that fork copied from the test process.
        if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) ::_exit(126);
        if (fileSizeLimit != RLIM_INFINITY) {
            // The limit survives execv and holds for each file the tool writes. A write past it
            // raises SIGXFSZ, which by default kills the process, so a normal exit status needs
            // that signal ignored or handled.
            const rlimit limit{fileSizeLimit, fileSizeLimit};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
        }
        // The pointers borrow from `arguments`, which lives until execv replaces the process.
        // execv doesn't modify the strings, so casting away const is sound.
        std::vector<char*> argv{const_cast<char*>(kTool)};
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        ::execv(kTool, argv.data());
        ::_exit(127);
    }
    Outcome outcome;
    int status = 0;
    if (child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status)) {
        outcome.status = WEXITSTATUS(status);
    }
    const Bytes out = ReadFile(outPath);
    const Bytes err = ReadFile(errPath);
    outcome.out.assign(out.begin(), out.end());
    outcome.err.assign(err.begin(), err.end());
    return outcome;
}

// Gives each test its own temporary folder holding in.bin, with the same bytes kept in input_ to
// compare against after the tool has run.
class DeflateFileToolTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(kTool)) << kTool << " is not built";
        std::string pattern =
            (fs::temp_directory_path() / "teishutsu-deflate-file-XXXXXX").string();
        // mkdtemp overwrites the six X's in place, so the pattern must be a writable string and
        // folder_ is set only afterwards.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        // The fixed seed gives the same input on every run.
        std::mt19937 random(1);
        std::string text;
        while (text.size() < 300000) text += "answer " + std::to_string(random() % 1000) + "\r\n";
        input_.assign(text.begin(), text.end());
        // Noise barely compresses, so these 100000 bytes alone keep the output far above the
        // 4096-byte limit used for the failing write.
        for (int index = 0; index < 100000; ++index)
            input_.push_back(static_cast<std::uint8_t>(random()));
        WriteFile(folder_ / "in.bin", input_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    fs::path folder_;
    Bytes input_;
};

TEST_F(DeflateFileToolTest, WritesRawDeflateAndPrintsTheCrc) {
    const Outcome outcome =
        RunTool({(folder_ / "in.bin").string(), (folder_ / "out.raw").string()}, folder_);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    // Eight hex digits, a newline and the terminating null take 10 of the 16 bytes; %08lx keeps
    // leading zeros.
    char expected[16];
    std::snprintf(expected, sizeof expected, "%08lx\n",
                  crc32(0, input_.data(), static_cast<uInt>(input_.size())));
    EXPECT_EQ(outcome.out, expected);

    const Bytes compressed = ReadFile(folder_ / "out.raw");
    // The spare byte lets an output one byte too long show up as a size mismatch instead of being
    // cut to fit.
    Bytes back(input_.size() + 1);
    uLongf backSize = back.size();
    z_stream stream{};
    // Negative window bits select raw deflate with a 32 KiB window: a zlib or gzip header would
    // make inflate fail.
    ASSERT_EQ(inflateInit2(&stream, -15), Z_OK);
    stream.next_in = const_cast<Bytef*>(compressed.data());
    stream.avail_in = static_cast<uInt>(compressed.size());
    stream.next_out = back.data();
    stream.avail_out = static_cast<uInt>(backSize);
    // With Z_FINISH in a single call, Z_STREAM_END comes only if the final block was reached and
    // everything fitted in the buffer.
    EXPECT_EQ(inflate(&stream, Z_FINISH), Z_STREAM_END);
    back.resize(stream.total_out);
    inflateEnd(&stream);
    EXPECT_EQ(back, input_);
}

TEST_F(DeflateFileToolTest, FailuresLoseNothing) {
    const std::string in = (folder_ / "in.bin").string();
    // OUT naming IN, directly or through a link: IN stays as it was.
    fs::create_symlink(folder_ / "in.bin", folder_ / "link.bin");
    for (const std::string& out : {in, (folder_ / "link.bin").string()}) {
        const Outcome outcome = RunTool({in, out}, folder_);
        EXPECT_EQ(outcome.status, 1);
        EXPECT_NE(outcome.err.find("same file"), std::string::npos) << outcome.err;
        EXPECT_EQ(ReadFile(in), input_);
    }
    // A missing source: a message, and no output file.
    const Outcome missing =
        RunTool({(folder_ / "missing.bin").string(), (folder_ / "out.raw").string()}, folder_);
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("cannot open"), std::string::npos) << missing.err;
    // This check, like the one after the limited run, relies on no earlier run in this test having
    // succeeded in writing out.raw.
    EXPECT_FALSE(fs::exists(folder_ / "out.raw"));
    // A full disk part-way: a message, and the partial output removed.
    const Outcome full = RunTool({in, (folder_ / "out.raw").string()}, folder_, 4096);
    EXPECT_EQ(full.status, 1);
    EXPECT_NE(full.err.find("cannot write"), std::string::npos) << full.err;
    EXPECT_FALSE(fs::exists(folder_ / "out.raw"));
    // A wrong call.
    EXPECT_EQ(RunTool({in}, folder_).status, 2);
}

// One process for many pairs: every pair is done as the two-argument call
// does it, a failed one is marked and loses nothing, and the rest go on.
TEST_F(DeflateFileToolTest, BatchDoesEveryPairAndMarksTheFailedOnes) {
    const std::string in = (folder_ / "in.bin").string();
    ASSERT_EQ(RunTool({in, (folder_ / "single.raw").string()}, folder_).status, 0);
    // The two-argument result is the reference for every batch output below.
    const Bytes single = ReadFile(folder_ / "single.raw");
    char crc[16];
    std::snprintf(crc, sizeof crc, "%08lx",
                  crc32(0, input_.data(), static_cast<uInt>(input_.size())));
    struct Pair {
        const char* what;
        std::string line;
        std::string printed;  // the CRC, or "-"
        const char* message;  // on standard error, for a failed pair
        std::string output;   // the file the pair must leave, or ""
    };
    // The failing lines stand between two good ones, so last.raw proves that the batch went on.
    // Were the CR kept as part of the name, last.raw would be missing and read back as empty.
    const Pair pairs[] = {
        {"a pair", in + "\t" + (folder_ / "first.raw").string(), crc, nullptr,
         (folder_ / "first.raw").string()},
        {"a missing source",
         (folder_ / "missing.bin").string() + "\t" + (folder_ / "no.raw").string(), "-",
         "cannot open", ""},
        {"a line without a tab", in, "-", "without a tab", ""},
        {"OUT naming IN", in + "\t" + in, "-", "same file", ""},
        {"a pair after the failures, CR LF", in + "\t" + (folder_ / "last.raw").string() + "\r",
         crc, nullptr, (folder_ / "last.raw").string()},
    };
    std::string list;
    std::string expectedOut;
    for (const Pair& pair : pairs) {
        list += pair.line + "\n";
        // Standard output has one line per pair in list order, here CRC, "-", "-", "-", CRC, so a
        // caller can match lines to pairs.
        expectedOut += pair.printed + "\n";
    }
    WriteFile(folder_ / "pairs.list", Bytes(list.begin(), list.end()));
    const Outcome outcome = RunTool({"--batch", (folder_ / "pairs.list").string()}, folder_);
    // One failed pair is enough for status 1, even though others succeeded.
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, expectedOut);
    for (const Pair& pair : pairs) {
        SCOPED_TRACE(pair.what);
        if (pair.message != nullptr) {
            // The message is sought in the whole batch's standard error, so its position among the
            // others isn't checked.
            EXPECT_NE(outcome.err.find(pair.message), std::string::npos) << outcome.err;
        }
        if (!pair.output.empty()) {
            EXPECT_EQ(ReadFile(pair.output), single);
        }
    }
    EXPECT_FALSE(fs::exists(folder_ / "no.raw"));
    EXPECT_EQ(ReadFile(in), input_);

    // Every pair done: exit status 0. The list itself missing: a failure.
    const std::string good = in + "\t" + (folder_ / "again.raw").string() + "\n";
    WriteFile(folder_ / "good.list", Bytes(good.begin(), good.end()));
    const Outcome allDone = RunTool({"--batch", (folder_ / "good.list").string()}, folder_);
    EXPECT_EQ(allDone.status, 0) << allDone.err;
    EXPECT_EQ(allDone.out, std::string(crc) + "\n");
    EXPECT_EQ(ReadFile(folder_ / "again.raw"), single);
    const Outcome noList = RunTool({"--batch", (folder_ / "none.list").string()}, folder_);
    EXPECT_EQ(noList.status, 1);
    EXPECT_NE(noList.err.find("cannot open"), std::string::npos) << noList.err;
    // --batch takes the list and nothing else.
    EXPECT_EQ(RunTool({"--batch"}, folder_).status, 2);
    // Status 2 tells a wrong call apart from the 1 given for a list that can't be opened.
    EXPECT_EQ(RunTool({"--batch", "a.list", "b"}, folder_).status, 2);
}

}  // namespace
