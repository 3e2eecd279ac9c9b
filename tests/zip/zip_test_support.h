// Shared by the archive tests: a temporary folder, files in it, and the
// independent readers (Python's zipfile, Info-ZIP unzip, 7-Zip) run on an
// archive.
#pragma once

#include <stdlib.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include "common/kit_path.h"
#include "platform/file_system.h"
#include "reference_cipher.h"

namespace teishutsu::testing {

namespace fs = std::filesystem;

// Owns a new folder under the system's temporary directory and removes it, with all it holds, when
// the object goes.
class TempFolder {
  public:
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "teishutsu-zip-XXXXXX").string();
        // mkdtemp writes the name it chose over the X's, so it needs a writable string, and
        // pattern holds the real path afterwards.
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
        path_ = pattern;
    }
    ~TempFolder() {
        // The overload with an error code reports a failure instead of throwing it, which matters
        // in a destructor.
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    // Not copied, because two owners would both remove the same folder.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const fs::path& path() const { return path_; }
    // The folder as a kit path, without a trailing "\".
    Text kit() const { return *KitPathFromNative(path_.string()); }
    // The conversion's result is used without a check, so the path must be one that has a kit
    // form.
    Text kit(const std::string& utf8Relative) const {
        return *KitPathFromNative((path_ / utf8Relative).string());
    }

  private:
    fs::path path_;
};

inline void WriteFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    // The stream is a temporary, so the file is closed at the end of this statement and can be
    // read at once. A file already there is replaced.
    std::ofstream(path, std::ios::binary) << bytes;
}

// A file that can't be opened reads as an empty string, so a test that must tell the two apart has
// to check that the file exists.
inline std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Little-endian fields of an archive held as bytes.
inline std::uint32_t Get16(const std::string& b, std::size_t at) {
    // The casts to an unsigned byte come first, because a char of 0x80 or more may be negative and
    // would set the upper bits. The bytes 50 4B give 0x4B50. Both bytes must lie inside the
    // string.
    return static_cast<std::uint8_t>(b[at]) |
           (static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 1])) << 8);
}
inline std::uint32_t Get32(const std::string& b, std::size_t at) {
    // The low half comes first: 50 4B 03 04 gives 0x4B50 and 0x0403, together 0x04034B50.
    return Get16(b, at) | (Get16(b, at + 2) << 16);
}

// The same seed gives the same bytes on each run, and they hardly compress, which is what the
// tests of stored entries need.
inline std::string RandomBytes(std::size_t sizeBytes, std::uint32_t seed) {
    std::string bytes(sizeBytes, '\0');
    std::uint32_t state = seed;
    for (char& c : bytes) {
        state = state * 1664525U + 1013904223U;
        // Takes the top byte of the state, since the low bits of such a generator repeat after
        // short periods.
        c = static_cast<char>(state >> 24);
    }
    return bytes;
}

inline std::string TextBytes(std::size_t sizeBytes) {
    std::string text;
    for (int line = 0; text.size() < sizeBytes; ++line) {
        text +=
            "line " + std::to_string(line) + ": the quick brown fox jumps over the lazy dog\r\n";
    }
    // Cuts the last line where needed so that the size is exact. The text is repetitive and so
    // compresses well.
    text.resize(sizeBytes);
    return text;
}

// Makes one shell word in which characters such as $ and ! stand for themselves. A quote inside
// closes the word, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
inline std::string Quote(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

struct CommandResult {
    // Stays -1 if the command could not be started, and is set to -1 if it did not exit normally,
    // for example when a signal ended it.
    int exitCode = -1;
    std::string output;
};

inline CommandResult Run(const std::string& command) {
    CommandResult result;
    // Error output is joined to the normal output so that a failing test can print both.
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return result;
    char buffer[4096];
    std::size_t count = 0;
    // Reads to the end before pclose, so a command with much output is not left waiting on a full
    // pipe.
    while ((count = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        result.output.append(buffer, count);
    const int status = ::pclose(pipe);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// 7-Zip's program: "7z" where the full package installs it, "7zz" otherwise.
inline std::string SevenZip() {
    for (const char* name : {"7z", "7zz", "7za"}) {
        if (Run(std::string("command -v ") + name).exitCode == 0) return name;
    }
    // Nothing was found; running this name then fails, and the shell's message lands in the test's
    // output.
    return "7z";
}

// zlib's raw inflate of a whole Deflate stream, or nothing when it is not one.
inline std::optional<std::string> Inflate(const std::string& deflated) {
    z_stream stream{};
    // Minus 15 asks for a bare Deflate stream with a 32 KB window, without zlib's header and
    // checksum, which is the form an archive entry holds.
    if (inflateInit2(&stream, -15) != Z_OK) return std::nullopt;
    std::string out;
    std::string buffer(65536, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(deflated.data()));
    stream.avail_in = static_cast<uInt>(deflated.size());
    int status = Z_OK;
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
        stream.avail_out = static_cast<uInt>(buffer.size());
        status = inflate(&stream, Z_NO_FLUSH);
        // Appended before the status is looked at, because the call that reports the end of the
        // stream can deliver bytes too.
        out.append(buffer.data(), buffer.size() - stream.avail_out);
        if (status == Z_BUF_ERROR && stream.avail_in == 0) break;
    }
    // Both conditions count: a stream that breaks off never reaches its end, and bytes left after
    // the end mean that the entry's data is not just one stream.
    const bool complete = status == Z_STREAM_END && stream.avail_in == 0;
    inflateEnd(&stream);
    if (!complete) return std::nullopt;
    return out;
}

// What Python's zipfile reads back for one entry.
struct PythonEntry {
    std::string name;  // UTF-8
    unsigned flags = 0, method = 0, createVersion = 0, createSystem = 0, extractVersion = 0;
    std::uint32_t externalAttributes = 0, crc = 0;
    std::uint64_t compressedSize = 0, fileSize = 0;
    std::string sameAsSource;  // "same", "differs" or "-"
};

// Keeps the whole output beside the parsed entries, so a test can print it when the entries are
// not what it expected.
struct PythonReading {
    int exitCode = -1;
    std::vector<PythonEntry> entries;
    std::string testzip;
    std::string output;
};

inline PythonReading ReadWithPython(const fs::path& archive, const std::string& password,
                                    const std::vector<fs::path>& sources = {}) {
    std::string command = "python3 " +
                          Quote(std::string(TEISHUTSU_SOURCE_DIR) + "/tests/zip/zip_check.py") +
                          " " + Quote(archive.string());
    if (!password.empty()) command += " --password " + Quote(password);
    // The option is repeated for each folder in which the script may look for an entry's source
    // file.
    for (const fs::path& folder : sources) command += " --sources " + Quote(folder.string());
    const CommandResult run = Run(command);
    PythonReading reading;
    reading.exitCode = run.exitCode;
    reading.output = run.output;
    std::istringstream lines(run.output);
    std::string line;
    while (std::getline(lines, line)) {
        // Finding the prefix at position 0 means the line starts with it; the value begins after
        // its eight characters.
        if (line.rfind("testzip=", 0) == 0) {
            reading.testzip = line.substr(8);
            continue;
        }
        std::vector<std::string> fields;
        std::istringstream cells(line);
        std::string cell;
        while (std::getline(cells, cell, '\t')) fields.push_back(cell);
        // An entry's line has eleven cells. Other lines, such as error messages, are passed over
        // here but remain in reading.output. An empty last cell would not be counted, so the last
        // column needs a value.
        if (fields.size() != 11) continue;
        PythonEntry entry;
        entry.name = fields[0];
        entry.flags = static_cast<unsigned>(std::stoul(fields[1]));
        entry.method = static_cast<unsigned>(std::stoul(fields[2]));
        entry.createVersion = static_cast<unsigned>(std::stoul(fields[3]));
        entry.createSystem = static_cast<unsigned>(std::stoul(fields[4]));
        entry.extractVersion = static_cast<unsigned>(std::stoul(fields[5]));
        entry.externalAttributes = static_cast<std::uint32_t>(std::stoul(fields[6]));
        entry.crc = static_cast<std::uint32_t>(std::stoul(fields[7]));
        entry.compressedSize = std::stoull(fields[8]);
        entry.fileSize = std::stoull(fields[9]);
        entry.sameAsSource = fields[10];
        reading.entries.push_back(entry);
    }
    return reading;
}

// Info-ZIP's and 7-Zip's full tests of every entry, with the password.
inline void ExpectReadersAccept(const fs::path& archive, const std::string& password) {
    const std::string file = Quote(archive.string());
    const CommandResult unzip = Run(
        "unzip -t " + (password.empty() ? std::string() : "-P " + Quote(password) + " ") + file);
    EXPECT_EQ(unzip.exitCode, 0) << unzip.output;
    const CommandResult sevenZip = Run(SevenZip() + " t -p" + Quote(password) + " " + file);
    EXPECT_EQ(sevenZip.exitCode, 0) << sevenZip.output;
}

}  // namespace teishutsu::testing
