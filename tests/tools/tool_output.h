// What the tool tests read in a tool's output and in the demo kit.
#pragma once

#include <fstream>
#include <string>
#include <vector>

namespace teishutsu::tool_test {

// The lines of `out` that begin with `prefix`, without their line breaks.
inline std::vector<std::string> LinesBeginningWith(const std::string& out,
                                                   const std::string& prefix) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < out.size()) {
        std::size_t end = out.find('\n', start);
        if (end == std::string::npos) end = out.size();
        std::string line = out.substr(start, end - start);
        if (line.rfind(prefix, 0) == 0) lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

// The demo kit's shipped password, read from kit/teishutsu.ini (ASCII).
inline std::string ShippedPassword() {
    std::ifstream settings(TEISHUTSU_SOURCE_DIR "/kit/teishutsu.ini");
    std::string line;
    while (std::getline(settings, line)) {
        if (line.rfind("Password=", 0) == 0) {
            line = line.substr(9);
            while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
            return line;
        }
    }
    return {};
}

}  // namespace teishutsu::tool_test
