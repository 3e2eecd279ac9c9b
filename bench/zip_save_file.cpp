// bench_zip_save_file ARCHIVE FOLDER [FILE...]: one archive writer Save, as
// the package step drives it, for timing and peak-memory runs (zip-memory.sh).
// The files (default: every file below FOLDER) are added under their paths
// relative to FOLDER, then saved and closed. The password comes from the
// environment variable ZIP_SAVE_PASSWORD (unset or empty: no encryption), so
// it never shows on a command line. Prints the entry count, the archive size
// and the seconds taken; exits 1 when the save fails or leaves a file out.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/error.h"
#include "platform/cp932.h"
#include "platform/file_system.h"
#include "zip/zip_writer.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s ARCHIVE FOLDER [FILE...]\n", argv[0]);
        return 2;
    }
    const fs::path archive = fs::absolute(argv[1]);
    const fs::path folder = fs::absolute(argv[2]);
    std::vector<std::string> files;
    for (int i = 3; i < argc; ++i) files.emplace_back(argv[i]);
    if (files.empty()) {
        for (const auto& item : fs::recursive_directory_iterator(folder)) {
            if (item.is_regular_file()) files.push_back(fs::relative(item.path(), folder).string());
        }
    }
    const char* password = std::getenv("ZIP_SAVE_PASSWORD");
    const auto start = std::chrono::steady_clock::now();
    teishutsu::ZipWriter writer;
    try {
        writer.SetPassword(password != nullptr ? password : "");
        writer.SetFileName(teishutsu::KitPathFromNative(archive.string()).value());
        writer.SetBaseDirectory(teishutsu::KitPathFromNative(folder.string()).value());
        for (const std::string& file : files) {
            writer.AddFiles(teishutsu::KitPathFromNative(file).value());
        }
        writer.Save();
        const std::size_t entries = writer.Archive()->Entries().size();
        writer.CloseArchive();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("entries %zu  archive %llu bytes  %.3f s\n", entries,
                    static_cast<unsigned long long>(fs::file_size(archive)), seconds);
    } catch (const teishutsu::Error& error) {
        std::fprintf(stderr, "error: %s\n", teishutsu::Utf8ForDisplay(error.text()).c_str());
        return 1;
    }
    for (const auto& failed : writer.FailedItems()) {
        std::fprintf(stderr, "left out: %s (%s)\n",
                     teishutsu::Utf8ForDisplay(failed.sourcePath).c_str(),
                     teishutsu::Utf8ForDisplay(failed.reason).c_str());
    }
    return writer.FailedItems().empty() ? 0 : 1;
}
