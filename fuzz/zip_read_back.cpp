// Reading arbitrary bytes back as a finished submission file: the check
// must refuse them with one of its errors or read them, never read outside
// the file, loop, or leave a thread behind. The seeds are small encrypted
// archives (password "pw") of several writers.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "common/error.h"
#include "platform/file_system.h"
#include "readback/submission_verify.h"

namespace {

struct Scratch {
    Scratch() {
        const char* shm = "/dev/shm";
        std::string pattern =
            std::string(::access(shm, W_OK) == 0 ? shm : "/tmp") + "/zip-read-back-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        native = pattern;
        archive = *teishutsu::KitPathFromNative(native + "/input.zip");
    }
    ~Scratch() {
        std::remove((native + "/input.zip").c_str());
        ::rmdir(native.c_str());
    }
    std::string native;
    teishutsu::Text archive;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Scratch scratch;
    {
        std::ofstream out(scratch.native + "/input.zip", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    try {
        teishutsu::ReadBackArchive(scratch.archive, "pw");
    } catch (const teishutsu::Error&) {
        // Refused with a message: what the check does with a damaged file.
    }
    return 0;
}
