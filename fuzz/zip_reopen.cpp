// Reopening arbitrary bytes as an archive: the writer must refuse them with
// one of its errors or read them, never read outside the file or loop. An
// archive it accepts must also survive a save that carries its entries over
// (every local header and data range is checked against the file), and what
// that save writes must open again.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "common/error.h"
#include "platform/file_system.h"
#include "zip/random_source.h"
#include "zip/zip_writer.h"

namespace {

struct Scratch {
    Scratch() {
        const char* shm = "/dev/shm";
        std::string pattern =
            std::string(::access(shm, W_OK) == 0 ? shm : "/tmp") + "/zip-reopen-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        native = pattern;
        kit = *teishutsu::KitPathFromNative(native);
        std::ofstream(native + "/added.txt") << "a small file added to the reopened archive";
    }
    ~Scratch() {
        std::remove((native + "/added.txt").c_str());
        std::remove((native + "/input.zip").c_str());
        ::rmdir(native.c_str());
    }
    std::string native;
    teishutsu::Text kit;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Scratch scratch;
    const std::string archive = scratch.native + "/input.zip";
    {
        std::ofstream out(archive, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    teishutsu::SeededRandomSource random(size);
    std::size_t entries = 0;
    bool saved = false;
    {
        teishutsu::ZipWriter writer(random);
        writer.SetPassword("pw");
        writer.SetBaseDirectory(scratch.kit);
        try {
            writer.SetFileName(scratch.kit + "\\input.zip");
            entries = writer.Archive()->Entries().size();
            writer.AddFiles("added.txt");
            writer.Save();
            saved = true;
        } catch (const teishutsu::Error&) {
        }
    }
    if (saved) {
        teishutsu::ZipWriter reader(random);
        try {
            reader.SetFileName(scratch.kit + "\\input.zip");
        } catch (const teishutsu::Error& error) {
            std::fprintf(stderr, "a saved archive does not open: %s\n", error.what());
            std::abort();
        }
        if (reader.Archive()->Entries().size() < entries) std::abort();
    }
    std::remove(archive.c_str());
    return 0;
}
