// The program's command line: its own options answered, Qt's passed to
// QApplication as Qt takes them, anything else a wrong call.
#include "app/program_command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace teishutsu {
namespace {

// One command line with the reading expected of it. `arguments` leaves out the program name, which
// the test puts in front.
struct Case {
    // Printed when a check fails, to tell which row it was; it plays no part in the reading.
    const char* what;
    std::vector<const char*> arguments;
    ProgramCall call;
    // Compared as a whole, so a change to the message's wording or to the argument it ends with
    // has to be made here too.
    const char* problem;
};

// Some rows pin down which finding wins. An unknown option ahead of --help is a wrong call, yet a
// stray argument ahead of it still gives help: {"--bogus", "--help"} is kWrongCall, {"kit",
// "--help"} is kHelp. After "--" even --help counts as a plain argument.
const Case kCases[] = {
    {"nothing starts the exam", {}, ProgramCall::kRun, ""},
    {"--help", {"--help"}, ProgramCall::kHelp, ""},
    {"-h", {"-h"}, ProgramCall::kHelp, ""},
    {"--version", {"--version"}, ProgramCall::kVersion, ""},
    {"--version after a Qt option",
     {"-platform", "offscreen", "--version"},
     ProgramCall::kVersion,
     ""},
    {"a Qt option with its value", {"-platform", "offscreen"}, ProgramCall::kRun, ""},
    // Qt takes the next argument whatever it looks like.
    {"a Qt option's value beginning with a dash", {"-name", "-x"}, ProgramCall::kRun, ""},
    {"Qt options with two dashes", {"--platform", "xcb", "--reverse"}, ProgramCall::kRun, ""},
    {"the X11 options",
     {"-display", ":0", "-name", "exam", "-title", "t", "-geometry", "800x600+0+0", "-visual", "33",
      "-sync", "-nograb", "-dograb"},
     ProgramCall::kRun,
     ""},
    {"the window and style options",
     {"-qwindowgeometry", "800x600", "-qwindowtitle", "t", "-qwindowicon", "i.png", "-icon",
      "i.png", "-style", "Fusion", "-style=Fusion", "-stylesheet", "a.qss", "-stylesheet=a.qss",
      "-widgetcount", "-reverse"},
     ProgramCall::kRun,
     ""},
    {"the plugin, session and debugger options",
     {"-plugin", "evdevtouch", "-platformpluginpath", "/p", "-platformtheme", "gtk3", "-session",
      "1234", "-qmljsdebugger=port:3768", "-qmljsdebugger", "port:3768", "-testability", "-qdevel",
      "-qdebug"},
     ProgramCall::kRun,
     ""},
    {"an unknown option", {"--bogus"}, ProgramCall::kWrongCall, "unknown option: --bogus"},
    {"an unknown option before --help",
     {"--bogus", "--help"},
     ProgramCall::kWrongCall,
     "unknown option: --bogus"},
    // Qt takes no "=" form of -platform: it would open the exam on its default.
    {"-platform=NAME",
     {"-platform=offscreen"},
     ProgramCall::kWrongCall,
     "unknown option: -platform=offscreen"},
    {"a Qt option without its value",
     {"-platform"},
     ProgramCall::kWrongCall,
     "the option needs a value: -platform"},
    {"an argument", {"kit"}, ProgramCall::kWrongCall, "unexpected argument: kit"},
    {"an argument after --",
     {"--", "--help"},
     ProgramCall::kWrongCall,
     "unexpected argument: --help"},
    {"--help after an argument", {"kit", "--help"}, ProgramCall::kHelp, ""},
    {"the first of two arguments",
     {"a", "-reverse", "b"},
     ProgramCall::kWrongCall,
     "unexpected argument: a"},
    {"-- alone", {"--"}, ProgramCall::kRun, ""},
    {"a lone dash", {"-"}, ProgramCall::kWrongCall, "unknown option: -"},
};

TEST(ProgramCommandLine, TakesItsOwnOptionsAndQtsAndRefusesTheRest) {
    for (const Case& test : kCases) {
        // Element 0 stands for the program name, as in main, so a row without arguments is read
        // with a count of 1. No null pointer closes the array, so the reader has to stop at the
        // count.
        std::vector<const char*> argv = {"teishutsu"};
        argv.insert(argv.end(), test.arguments.begin(), test.arguments.end());
        const ProgramCommandLine line =
            ReadProgramCommandLine(static_cast<int>(argv.size()), argv.data());
        // EXPECT rather than ASSERT: a failing row doesn't keep the later ones from being tried.
        EXPECT_EQ(line.call, test.call) << test.what;
        EXPECT_EQ(line.problem, test.problem) << test.what;
    }
}

TEST(ProgramCommandLine, KeepsThePlatformAndDisplayQtWillOpen) {
    // -platform comes twice and the later value must win: xcb is replaced by offscreen. --display
    // is there with two dashes, to be read like -display.
    const char* argv[] = {"teishutsu", "-platform", "xcb",      "--display",
                          ":1",        "-platform", "offscreen"};
    // The count is written by hand and must follow the array's length.
    const ProgramCommandLine line = ReadProgramCommandLine(7, argv);
    EXPECT_EQ(line.call, ProgramCall::kRun);
    EXPECT_EQ(line.platform, "offscreen");
    EXPECT_EQ(line.display, ":1");
    // Here "-platform" is the value of -name, so it must neither set a platform nor ask for a
    // value of its own.
    const char* none[] = {"teishutsu", "-name", "-platform"};
    EXPECT_EQ(ReadProgramCommandLine(3, none).platform, std::nullopt);
}

}  // namespace
}  // namespace teishutsu
