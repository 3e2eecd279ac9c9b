// The command-line conventions every headless tool keeps, so that a proctor
// and a script can rely on them:
//   --help     the usage on standard output, exit 0
//   --version  "NAME VERSION" on standard output, exit 0
//   a wrong call: the usage line on standard error, exit 2
//   a missing folder, or one that is not a kit's: the message, exit 1
//   any error of the work: the message, exit 1
#pragma once

#include <cstdio>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "common/error.h"
#include "common/kit_folder.h"
#include "platform/cp932.h"
#include "teishutsu/version.h"

namespace teishutsu::tool {

inline constexpr int kSuccess = 0;
inline constexpr int kFailure = 1;
inline constexpr int kWrongCall = 2;

struct Usage {
    const char* name;      // "jkp-pack"
    const char* synopsis;  // "KIT_FOLDER VENUE_CODE EXAMINEE_NUMBER"
    const char* details;   // what it does, its output and exit status
};

// When an argument is --help or --version: prints what it asks for and gives
// the exit status. Otherwise nothing, and the tool reads its arguments.
inline std::optional<int> StandardOption(int argc, char** argv, const Usage& usage) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--help") {
            std::printf("usage: %s %s\n\n%s", usage.name, usage.synopsis, usage.details);
            return std::fflush(stdout) == 0 ? kSuccess : kFailure;
        }
        if (argument == "--version") {
            std::printf("%s %s\n", usage.name, kVersion);
            return std::fflush(stdout) == 0 ? kSuccess : kFailure;
        }
    }
    return std::nullopt;
}

inline int WrongCall(const Usage& usage) {
    std::fprintf(stderr, "usage: %s %s\n(%s --help for more)\n", usage.name, usage.synopsis,
                 usage.name);
    return kWrongCall;
}

// A text with CR LF line breaks (the kit's and the messages') with the
// terminal's LF.
inline std::string WithLfLineBreaks(std::string_view text) {
    std::string lines;
    lines.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        lines += text[i];
    }
    return lines;
}

// The kit folder of the command line, or nothing after the message.
inline std::optional<ProgramFolder> KitFolderOrReport(const Usage& usage, const char* argument,
                                                      bool requireSystemFolder = true) {
    KitFolderArgument kit = KitFolderFromArgument(argument, requireSystemFolder);
    if (!kit.folder) std::fprintf(stderr, "%s: %s\n", usage.name, kit.problem.c_str());
    return kit.folder;
}

// `body()`'s exit status; whatever it raises ends the tool with exit status
// 1 and "NAME: <text>" (UTF-8) on standard error, never with an abort.
template <typename Body>
int RunReportingErrors(const Usage& usage, Body body) {
    try {
        return body();
    } catch (const Error& error) {
        std::fprintf(stderr, "%s: %s\n", usage.name, Utf8ForDisplay(error.text()).c_str());
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "%s: out of memory\n", usage.name);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", usage.name, error.what());
    } catch (...) {
        std::fprintf(stderr, "%s: unexpected error\n", usage.name);
    }
    return kFailure;
}

}  // namespace teishutsu::tool
