// The command-line conventions every headless tool keeps, so that a proctor
// and a script can rely on them:
//   --help, -h  the usage on standard output, exit 0
//   --version   "NAME VERSION" on standard output, exit 0
//   a wrong call (an option the tool does not know, an argument missing or
//   one too many): what is wrong and the usage line on standard error, exit 2
//   a missing folder, or one that is not a kit's: the message, exit 1
//   any error of the work: the message, exit 1
// Options and arguments may come in any order; "--" ends the options, so
// that a folder whose name begins with "-" can still be named.
#pragma once

#include <algorithm>
#include <cstdio>
#include <exception>
#include <initializer_list>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.h"
#include "common/kit_folder.h"
#include "platform/command_line.h"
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

inline int WrongCall(const Usage& usage) {
    std::fprintf(stderr, "usage: %s %s\n(%s --help for more)\n", usage.name, usage.synopsis,
                 usage.name);
    return kWrongCall;
}

inline int WrongCall(const Usage& usage, const std::string& problem) {
    std::fprintf(stderr, "%s: %s\n", usage.name, problem.c_str());
    return WrongCall(usage);
}

struct CommandLine {
    // Set when the call ends here: after --help or --version, or a wrong call.
    std::optional<int> exitStatus;
    std::vector<std::string_view> options;  // the tool's own options given
    std::vector<const char*> arguments;     // UTF-8, held by `utf8Arguments`
    std::shared_ptr<const std::vector<std::string>> utf8Arguments;

    bool Has(std::string_view option) const {
        for (const std::string_view given : options) {
            if (given == option) return true;
        }
        return false;
    }
};

// Reads the command line of a tool that takes the options `ownOptions`
// (none of which takes a value) and exactly `argumentCount` arguments.
// --help, -h and --version are answered here, in the order given: an unknown
// option before --help is a wrong call, as it is for the GNU tools.
inline CommandLine ParseCommandLine(int argc, char** argv, const Usage& usage,
                                    std::size_t argumentCount,
                                    std::initializer_list<std::string_view> ownOptions = {}) {
    CommandLine line;
    // On Windows the narrow argv went through the ANSI code page; the
    // arguments come from the wide command line (platform/command_line.h).
    const auto utf8 = std::make_shared<const std::vector<std::string>>(Utf8Arguments(argc, argv));
    line.utf8Arguments = utf8;
    bool optionsEnded = false;
    for (std::size_t i = 1; i < utf8->size(); ++i) {
        const std::string_view given = (*utf8)[i];
        if (optionsEnded || given.empty() || given[0] != '-') {
            line.arguments.push_back((*utf8)[i].c_str());
            continue;
        }
        if (given == "--") {
            optionsEnded = true;
        } else if (given == "--help" || given == "-h") {
            std::printf("usage: %s %s\n\n%s", usage.name, usage.synopsis, usage.details);
            line.exitStatus = std::fflush(stdout) == 0 ? kSuccess : kFailure;
            return line;
        } else if (given == "--version") {
            std::printf("%s %s\n", usage.name, kVersion);
            line.exitStatus = std::fflush(stdout) == 0 ? kSuccess : kFailure;
            return line;
        } else if (std::find(ownOptions.begin(), ownOptions.end(), given) != ownOptions.end()) {
            line.options.push_back(given);
        } else {
            // "-" too: none of the tools reads standard input.
            line.exitStatus = WrongCall(usage, "unknown option: " + std::string(given));
            return line;
        }
    }
    if (line.arguments.size() < argumentCount) {
        line.exitStatus = WrongCall(usage, "an argument is missing");
    } else if (line.arguments.size() > argumentCount) {
        line.exitStatus =
            WrongCall(usage, "unexpected argument: " + std::string(line.arguments[argumentCount]));
    }
    return line;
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
