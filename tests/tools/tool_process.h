// Runs a built tool as a program and keeps what it printed and how it ended.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace teishutsu::tool_test {

// Starts a program with its output going to two files in a fresh scratch folder, waits for it to
// end, then reads the files back and removes the folder. Because files take the output instead of
// pipes, a tool that prints a lot cannot block while the parent is waiting. A run that could not
// be started keeps the initial status of -1.
struct ToolResult {
    int status = -1;  // the exit status, -1 when it did not exit normally
    std::string out;
    std::string err;
};

// A file that cannot be opened gives an empty string; binary mode keeps line breaks as written.
inline std::string Slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// `program` is a path; `environment` replaces the environment when not empty.
inline ToolResult RunTool(const std::string& program, std::vector<std::string> arguments,
                          const std::vector<std::string>& environment = {}) {
    namespace fs = std::filesystem;
    // mkdtemp overwrites the six X in place, so the name must be a writable string ending in them.
    std::string scratch = (fs::temp_directory_path() / "teishutsu-tool-XXXXXX").string();
    if (::mkdtemp(scratch.data()) == nullptr) return {};
    const std::string outPath = scratch + "/out";
    const std::string errPath = scratch + "/err";

    // The program goes in before the pointers are taken, since inserting moves the strings that
    // argv points into.
    arguments.insert(arguments.begin(), program);
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<std::string> envCopy = environment;
    std::vector<char*> envp;
    for (std::string& variable : envCopy) envp.push_back(variable.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT, 0600);
    ::posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT, 0600);
    ToolResult result;
    pid_t pid = 0;
    if (::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(),
                      environment.empty() ? environ : envp.data()) == 0) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        // A tool killed by a signal gives -1, which no normal exit status can equal.
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    ::posix_spawn_file_actions_destroy(&actions);
    // Both files must be read before remove_all deletes them.
    result.out = Slurp(outPath);
    result.err = Slurp(errPath);
    fs::remove_all(scratch);
    return result;
}

inline std::string BuiltTool(const std::string& name) {
    return std::string(TEISHUTSU_BINARY_DIR "/tools/") + name;
}

}  // namespace teishutsu::tool_test
