// The stand-in windows of tests/windows/office_window, started from a test
// under Wine: a copy of the program of a chosen name beside the test
// program, showing a window of a chosen class and title. Every wait is
// bounded, so a stand-in that never answers fails the test with what it
// did not say instead of hanging it.
#pragma once

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>

namespace teishutsu::test {

// How long a stand-in may take to answer: generous, since a loaded machine
// under Wine may be slow, and never waited for when the answer comes.
inline constexpr std::chrono::seconds kStandInPatience{30};

inline std::wstring WideOf(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end())).wstring();
}

class OfficeWindowProcess {
  public:
    // Starts `program` ("excel.exe") from the test program's folder with a
    // window of `className` titled `title` (UTF-8), and waits until it says
    // that its window is shown: check ready().
    OfficeWindowProcess(const std::string& program, const std::string& className,
                        const std::string& title) {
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
        std::wstring command = L"\"" + BesideThisProgram(program) + L"\" \"" + WideOf(className) +
                               L"\" \"" + WideOf(title) + L"\"";
        PROCESS_INFORMATION started{};
        if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                           &startup, &started) != 0) {
            process_ = started.hProcess;
            CloseHandle(started.hThread);
        }
        CloseHandle(childInput);
        CloseHandle(childOutput);
        if (process_ != nullptr) firstLine_ = ReadLine();
    }
    ~OfficeWindowProcess() {
        Quit();
        if (output_ != nullptr) CloseHandle(output_);
        if (process_ != nullptr) CloseHandle(process_);
    }
    OfficeWindowProcess(const OfficeWindowProcess&) = delete;
    OfficeWindowProcess& operator=(const OfficeWindowProcess&) = delete;

    bool ready() const { return firstLine_ == "ready"; }
    // "ready", or what the stand-in said instead ("no-window" without a
    // window system), or why it said nothing.
    const std::string& firstLine() const { return firstLine_; }

    // The next line the stand-in says, without its line end; "(nothing)"
    // once it has ended, "(no answer)" after kStandInPatience.
    std::string ReadLine() {
        std::string line;
        const auto deadline = std::chrono::steady_clock::now() + kStandInPatience;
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

    // Posts WM_APP to the stand-in's window (found by its title) and
    // returns the line it says next: "posted" when no close request had
    // been posted to that window before, else "WM_CLOSE". A window that
    // already went said why before it went.
    std::string NextAfterPost(const std::string& title) {
        const HWND window = FindWindowW(nullptr, WideOf(title).c_str());
        if (window != nullptr) PostMessageW(window, WM_APP, 0, 0);
        return ReadLine();
    }

    // Ends the stand-in's input, so that it quits without a close request,
    // and waits for its end. True once it has ended.
    bool Quit() {
        if (input_ != nullptr) CloseHandle(std::exchange(input_, nullptr));
        return WaitForEnd();
    }

    // True once the process has ended (within kStandInPatience).
    bool WaitForEnd() const {
        if (process_ == nullptr) return true;
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(kStandInPatience);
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
