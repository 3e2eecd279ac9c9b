// deflate-file IN OUT: raw Deflate of IN with the archive writer's settings
// into OUT, and the CRC-32 of IN on standard output as 8 lower-case hex
// digits. Exit status 0 on success; 1 with a message on standard error when a
// file cannot be read or written (OUT is then removed) or when OUT is IN
// (nothing is touched); 2 for a wrong call.
#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

#include "package/deflate_encoder.h"
#include "tools/tool_cli.h"

namespace {

const teishutsu::tool::Usage kUsage = {
    "deflate-file", "IN OUT",
    "Writes the raw Deflate stream (RFC 1951) of IN into OUT with the archive\n"
    "writer's settings and prints the CRC-32 of IN as 8 lower-case hex digits.\n\n"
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

// Opening OUT for writing empties it: when it names IN, IN would be lost.
bool SameFile(std::FILE* in, const std::string& outPath) {
    struct stat inStat {};
    struct stat outStat {};
    return ::fstat(::fileno(in), &inStat) == 0 && ::stat(outPath.c_str(), &outStat) == 0 &&
           inStat.st_dev == outStat.st_dev && inStat.st_ino == outStat.st_ino;
}

int Run(const std::string& inPath, const std::string& outPath) {
    File in(std::fopen(inPath.c_str(), "rb"));
    if (!in) throw FileError("cannot open", inPath, errno);
    if (SameFile(in.get(), outPath)) {
        throw std::runtime_error("IN and OUT are the same file: " + outPath);
    }
    File out(std::fopen(outPath.c_str(), "wb"));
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
        std::remove(outPath.c_str());
        throw;
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Past a file-size limit, a write should fail like a full disk and not
    // end the process before OUT is removed.
    std::signal(SIGXFSZ, SIG_IGN);
    const teishutsu::tool::CommandLine line =
        teishutsu::tool::ParseCommandLine(argc, argv, kUsage, /*argumentCount=*/2);
    if (line.exitStatus) return *line.exitStatus;
    return teishutsu::tool::RunReportingErrors(
        kUsage, [&] { return Run(line.arguments[0], line.arguments[1]); });
}
