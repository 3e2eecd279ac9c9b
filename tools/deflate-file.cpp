// deflate-file IN OUT: raw Deflate of IN with the archive writer's settings
// into OUT, and the CRC-32 of IN on standard output as 8 lower-case hex
// digits. Exit status 0 on success; 1 with a message on standard error when a
// file cannot be read or written (OUT is then removed); 2 for a wrong call.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

#include "package/deflate_encoder.h"

namespace {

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
    File in(std::fopen(inPath.c_str(), "rb"));
    if (!in) throw FileError("cannot open", inPath, errno);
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
    if (argc != 3) {
        std::fprintf(stderr, "usage: deflate-file IN OUT\n");
        return 2;
    }
    try {
        return Run(argv[1], argv[2]);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "deflate-file: %s\n", error.what());
        return 1;
    }
}
