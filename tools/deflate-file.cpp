// deflate-file IN OUT: raw Deflate of IN with the archive writer's settings
// into OUT, and the CRC-32 of IN on standard output as 8 lower-case hex
// digits. Exit status 0 on success; 1 with a message on standard error when a
// file cannot be read or written (OUT is then removed) or when OUT is IN
// (nothing is touched); 2 for a wrong call.
//
// deflate-file --batch LIST does the same for every "IN<TAB>OUT" line of the
// UTF-8 file LIST in one process, one output line per pair (the CRC, or "-"
// after its message on standard error), exit status 1 when any pair failed:
// a comparison of many files, under Wine for one, starts one process.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "deflate/deflate_encoder.h"
#include "platform/command_line.h"
#include "platform/process_setup.h"
#include "platform/stdio_file.h"
#include "tools/tool_cli.h"

namespace {

const teishutsu::tool::Usage kUsage = {
    "deflate-file", "IN OUT | --batch LIST",
    "Writes the raw Deflate stream (RFC 1951) of IN into OUT with the archive\n"
    "writer's settings and prints the CRC-32 of IN as 8 lower-case hex digits.\n"
    "With --batch, does so for every line \"IN<TAB>OUT\" of the UTF-8 file LIST,\n"
    "printing one line per pair: the CRC-32, or \"-\" when the pair failed.\n\n"
    "Exit status: 0 written; 1 a file cannot be read or written (OUT is then\n"
    "removed) or OUT is IN (nothing is touched); 2 a wrong command line.\n"};

std::runtime_error FileError(const char* what, const std::string& path, int errorNumber) {
    return std::runtime_error(std::string(what) + " " + path + ": " + std::strerror(errorNumber));
}

class FileSource final : public teishutsu::ByteSource {
  public:
    FileSource(std::FILE* file, std::string path) : file_(file), path_(std::move(path)) {}
    std::size_t Read(std::uint8_t* buffer, std::size_t capacityBytes) override {
        const std::size_t got = std::fread(buffer, 1, capacityBytes, file_);
        if (got == 0 && std::ferror(file_) != 0) throw FileError("cannot read", path_, errno);
        return got;
    }

  private:
    std::FILE* file_;
    std::string path_;
};

class FileSink final : public teishutsu::ByteSink {
  public:
    FileSink(std::FILE* file, std::string path) : file_(file), path_(std::move(path)) {}
    void Write(const std::uint8_t* data, std::size_t sizeBytes) override {
        if (std::fwrite(data, 1, sizeBytes, file_) != sizeBytes) {
            throw FileError("cannot write", path_, errno);
        }
    }

  private:
    std::FILE* file_;
    std::string path_;
};

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

int Run(const std::string& inPath, const std::string& outPath) {
    File in(teishutsu::OpenStdioFile(inPath, "rb"));
    if (!in) throw FileError("cannot open", inPath, errno);
    // Opening OUT for writing empties it: when it names IN, IN would be lost.
    if (teishutsu::IsSameFile(in.get(), outPath)) {
        throw std::runtime_error("IN and OUT are the same file: " + outPath);
    }
    File out(teishutsu::OpenStdioFile(outPath, "wb"));
    if (!out) throw FileError("cannot create", outPath, errno);
    try {
        FileSource source(in.get(), inPath);
        FileSink sink(out.get(), outPath);
        const teishutsu::DeflateResult result = teishutsu::DeflateStream(source, sink);
        if (std::fclose(out.release()) != 0) throw FileError("cannot write", outPath, errno);
        std::printf("%08x\n", static_cast<unsigned>(result.crc32));
        return 0;
    } catch (...) {
        out.reset();
        teishutsu::RemoveStdioFile(outPath);
        throw;
    }
}

std::vector<std::string> ListLines(const std::string& listPath) {
    File list(teishutsu::OpenStdioFile(listPath, "rb"));
    if (!list) throw FileError("cannot open", listPath, errno);
    std::vector<std::string> lines;
    std::string line;
    for (int c = 0; (c = std::fgetc(list.get())) != EOF;) {
        if (c == '\n') {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(std::move(line));
            line.clear();
        } else {
            line += static_cast<char>(c);
        }
    }
    if (std::ferror(list.get()) != 0) throw FileError("cannot read", listPath, errno);
    if (!line.empty()) lines.push_back(std::move(line));
    return lines;
}

int RunBatch(const std::string& listPath) {
    int status = teishutsu::tool::kSuccess;
    for (const std::string& line : ListLines(listPath)) {
        const std::size_t tab = line.find('\t');
        const int pairStatus = teishutsu::tool::RunReportingErrors(kUsage, [&] {
            if (tab == std::string::npos) {
                std::string problem = "a line of " + listPath;
                problem += " without a tab: ";
                throw std::runtime_error(problem + line);
            }
            return Run(line.substr(0, tab), line.substr(tab + 1));
        });
        if (pairStatus != teishutsu::tool::kSuccess) {
            std::printf("-\n");
            status = pairStatus;
        }
        // Line by line, so that a run cut short shows how far it came.
        std::fflush(stdout);
    }
    return status;
}

bool AsksForBatch(const std::vector<std::string>& arguments) {
    for (std::size_t i = 1; i < arguments.size() && arguments[i] != "--"; ++i) {
        if (arguments[i] == "--batch") return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    // Past a file-size limit, a write should fail like a full disk and not
    // end the process before OUT is removed.
    teishutsu::PrepareProcessForBuilds();
    std::vector<std::string> arguments = teishutsu::Utf8Arguments(argc, argv);
    std::vector<char*> utf8Argv(arguments.size() + 1, nullptr);
    std::transform(arguments.begin(), arguments.end(), utf8Argv.begin(),
                   [](std::string& argument) { return argument.data(); });
    const bool batch = AsksForBatch(arguments);
    const teishutsu::tool::CommandLine line = teishutsu::tool::ParseCommandLine(
        argc, utf8Argv.data(), kUsage, /*argumentCount=*/batch ? 1 : 2, {"--batch"});
    if (line.exitStatus) return *line.exitStatus;
    if (batch) {
        return teishutsu::tool::RunReportingErrors(kUsage,
                                                   [&] { return RunBatch(line.arguments[0]); });
    }
    return teishutsu::tool::RunReportingErrors(
        kUsage, [&] { return Run(line.arguments[0], line.arguments[1]); });
}
