// The program's own command line, read before anything else happens: no
// display, no single-instance lock and no QApplication are needed to answer
// --help or --version or to refuse a wrong call. The program takes no
// arguments of its own; Qt's options pass through to QApplication, which
// takes them out of argv, so a launcher or a session manager that adds them
// still starts the exam.
#pragma once

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace teishutsu {

enum class ProgramCall { kRun, kHelp, kVersion, kWrongCall };

struct ProgramCommandLine {
    ProgramCall call = ProgramCall::kRun;
    std::string problem;  // for kWrongCall: what is wrong, in English as the tools say it
    // The values of -platform and -display, the last of each as with Qt:
    // they, not QT_QPA_PLATFORM and DISPLAY, are what Qt opens.
    std::optional<std::string> platform;
    std::optional<std::string> display;
};

inline constexpr const char* kProgramSynopsis = "[QT_OPTION...]";

inline constexpr const char* kProgramHelp =
    "The exam's submission program (提出用ファイルの作成). It runs from the kit's\n"
    "folder (KIT_FOLDER/teishutsu, put there by teishutsu-install-kit; it finds\n"
    "the kit from its own file), registers the examinee (受験者登録), has the\n"
    "answer files confirmed and writes the password-protected submission file\n"
    "(.jkp) into the kit. One copy runs per desktop session; a second start\n"
    "ends at once. Check a kit first with \"jkp-check KIT_FOLDER\".\n\n"
    "Qt's own options are taken as Qt takes them, among them -platform NAME,\n"
    "-display DISPLAY, -style NAME, -geometry WxH+X+Y, -reverse and -session ID.\n\n"
    "Exit status: 0 ended normally, or a copy already runs on this desktop\n"
    "session; 1 no display, not started from a kit's folder, or a folder name\n"
    "without a Shift_JIS form; 2 a wrong command line.\n";

namespace program_command_line_detail {

struct QtOption {
    std::string_view name;  // without its leading "-"
    bool takesValue;        // the next argument is its value
};

// The options Qt 6 takes out of argv (QCoreApplication, QGuiApplication,
// QApplication and the X11 platform plugin); each is also taken with two
// dashes, as Qt does.
inline constexpr std::array<QtOption, 25> kQtOptions = {{
    {"platform", true},        {"platformpluginpath", true},
    {"platformtheme", true},   {"plugin", true},
    {"qwindowgeometry", true}, {"geometry", true},
    {"qwindowtitle", true},    {"title", true},
    {"qwindowicon", true},     {"icon", true},
    {"session", true},         {"style", true},
    {"stylesheet", true},      {"qmljsdebugger", true},
    {"display", true},         {"name", true},
    {"visual", true},          {"reverse", false},
    {"testability", false},    {"widgetcount", false},
    {"sync", false},           {"nograb", false},
    {"dograb", false},         {"qdevel", false},
    {"qdebug", false},
}};

// Qt's options that also take their value after "=" in the same argument.
inline constexpr std::array<std::string_view, 3> kQtOptionsWithEquals = {
    "style=", "stylesheet=", "qmljsdebugger="};

}  // namespace program_command_line_detail

// What the command line asks for. The first of --help, -h, --version or an
// unknown option decides, in the order given, as for the tools; an argument,
// which the program never takes, is a wrong call unless one of them comes.
inline ProgramCommandLine ReadProgramCommandLine(int argc, const char* const* argv) {
    using namespace program_command_line_detail;
    ProgramCommandLine line;
    std::optional<std::string_view> argument;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view given = argv[i];
        if (optionsEnded || given.empty() || given[0] != '-') {
            if (!argument) argument = given;
            continue;
        }
        if (given == "--") {
            optionsEnded = true;
            continue;
        }
        if (given == "--help" || given == "-h") {
            line.call = ProgramCall::kHelp;
            return line;
        }
        if (given == "--version") {
            line.call = ProgramCall::kVersion;
            return line;
        }
        const std::string_view name = given.substr(given.rfind("--", 0) == 0 ? 2 : 1);
        const auto option = std::find_if(kQtOptions.begin(), kQtOptions.end(),
                                         [&](const QtOption& qt) { return qt.name == name; });
        if (option != kQtOptions.end()) {
            if (!option->takesValue) continue;
            if (i + 1 < argc) {
                ++i;
                if (name == "platform") line.platform = argv[i];
                if (name == "display") line.display = argv[i];
                continue;
            }
            line.call = ProgramCall::kWrongCall;
            line.problem = "the option needs a value: " + std::string(given);
            return line;
        }
        const bool withEquals =
            std::any_of(kQtOptionsWithEquals.begin(), kQtOptionsWithEquals.end(),
                        [&](std::string_view prefix) { return name.rfind(prefix, 0) == 0; });
        if (withEquals) continue;
        line.call = ProgramCall::kWrongCall;
        line.problem = "unknown option: " + std::string(given);
        return line;
    }
    if (argument) {
        line.call = ProgramCall::kWrongCall;
        line.problem = "unexpected argument: " + std::string(*argument);
    }
    return line;
}

}  // namespace teishutsu
