// A test's own folder under the system's temporary folder, and the native
// form of the paths below it, the same way on Linux and Windows.
#pragma once

#include <filesystem>
#include <random>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace teishutsu::testing_support {

// A new empty folder named `prefix` and random letters; empty on failure
// (the test then fails).
inline std::filesystem::path MakeScratchFolder(std::string_view prefix) {
    std::random_device random;
    std::error_code error;
    const std::filesystem::path temp = std::filesystem::temp_directory_path(error);
    for (int attempt = 0; attempt < 100 && !error; ++attempt) {
        std::string name(prefix);
        for (int i = 0; i < 8; ++i) name += static_cast<char>('a' + random() % 26);
        const std::filesystem::path folder = temp / name;
        if (std::filesystem::create_directory(folder, error)) return folder;
    }
    ADD_FAILURE() << "no scratch folder under the temporary folder: " << error.message();
    return {};
}

// A path of UTF-8 bytes: std::filesystem reads a narrow text in the ANSI
// code page on Windows, which would make "表ソ" another name.
inline std::filesystem::path Utf8Path(std::string_view utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// The path in the native form of platform/file_system.h: UTF-8 with "/"
// (on Windows "C:/users/…"), as the system's own form is not on Windows.
inline std::string NativeOf(const std::filesystem::path& path) {
#ifdef _WIN32
    const std::u8string utf8 = path.generic_u8string();
    return std::string(utf8.begin(), utf8.end());
#else
    return path.string();
#endif
}

}  // namespace teishutsu::testing_support
