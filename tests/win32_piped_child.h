// A program of the Windows tests' own, started beside the test program with
// pipes for its input and output: it says a line when it is ready, and ends
// when its input is closed. Every wait is bounded, so a child that never
// answers fails the test with what it did not say instead of hanging it.
#pragma once

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace teishutsu::test {

// How long a child may take to answer: generous, since a loaded machine
// under Wine may be slow, and never waited for when the answer comes.
inline constexpr std::chrono::seconds kChildPatience{30};

inline std::wstring WideOf(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end())).wstring();
}

class PipedChild {
  public:
    // Starts `program` from the test program's folder with `arguments`
    // (UTF-8, each quoted), and reads its first line: check ready().
    PipedChild(const std::string& program, const std::vector<std::string>& arguments) {
        SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        HANDLE childInput = nullptr;
        HANDLE childOutput = nullptr;
        if (CreatePipe(&childInput, &input_, &inherited, 0) == 0 ||
            CreatePipe(&output_, &childOutput, &inherited, 0) == 0) {
            return;
        }
        SetHandleInformation(input_, HANDLE_FLAG_INHERIT, 0);
        SetHandleInformation(output_, HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = childInput;
        startup.hStdOutput = childOutput;
        startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
        std::wstring command = L"\"" + BesideThisProgram(program) + L"\"";
        for (const std::string& argument : arguments) command += L" \"" + WideOf(argument) + L"\"";
        PROCESS_INFORMATION started{};
        if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                           &startup, &started) != 0) {
            process_ = started.hProcess;
            CloseHandle(started.hThread);
        }
        CloseHandle(childInput);
        CloseHandle(childOutput);
        firstLine_ = process_ != nullptr ? ReadLine() : "(not started)";
    }
    ~PipedChild() {
        Quit();
        if (output_ != nullptr) CloseHandle(output_);
        if (process_ != nullptr) CloseHandle(process_);
    }
    PipedChild(const PipedChild&) = delete;
    PipedChild& operator=(const PipedChild&) = delete;

    bool ready() const { return firstLine_ == "ready"; }
    // "ready", or what the child said instead ("no-window" without a
    // window system), or why it said nothing.
    const std::string& firstLine() const { return firstLine_; }

    // The next line the child says, without its line end; "(nothing)" once
    // it has ended, "(no answer)" after kChildPatience.
    std::string ReadLine() {
        std::string line;
        const auto deadline = std::chrono::steady_clock::now() + kChildPatience;
        while (std::chrono::steady_clock::now() < deadline) {
            DWORD available = 0;
            if (PeekNamedPipe(output_, nullptr, 0, nullptr, &available, nullptr) == 0) {
                return line.empty() ? "(nothing)" : line;
            }
            if (available == 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            char c = 0;
            DWORD read = 0;
            if (ReadFile(output_, &c, 1, &read, nullptr) == 0 || read == 0) return line;
            if (c == '\n') return line;
            if (c != '\r') line += c;
        }
        return "(no answer)";
    }

    // Ends the child's input, so that it quits, and waits for its end. True
    // once it has ended.
    bool Quit() {
        if (input_ != nullptr) CloseHandle(std::exchange(input_, nullptr));
        return WaitForEnd();
    }

    // True once the process has ended (within kChildPatience).
    bool WaitForEnd() const {
        if (process_ == nullptr) return true;
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(kChildPatience);
        return WaitForSingleObject(process_, static_cast<DWORD>(wait.count())) == WAIT_OBJECT_0;
    }

  private:
    static std::wstring BesideThisProgram(const std::string& program) {
        wchar_t self[MAX_PATH] = {};
        const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
        return (std::filesystem::path(std::wstring(self, length)).parent_path() / WideOf(program))
            .wstring();
    }

    HANDLE process_ = nullptr;
    HANDLE input_ = nullptr;
    HANDLE output_ = nullptr;
    std::string firstLine_;
};

}  // namespace teishutsu::test
