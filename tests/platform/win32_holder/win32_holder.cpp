// A second Windows process for the tests of the Win32 services: it holds
// what it is told to, says "ready" on its output, and lets go when its input
// ends (or, with a window, when the window is asked to close).
//   win32_holder file PATH          the file open with no sharing at all
//   win32_holder mutex NAME         the named mutex created and taken
//   win32_holder handle NAME        the named mutex created, never taken
//   win32_holder window CLASS TITLE a shown top-level window
#include <windows.h>

#include <shellapi.h>

#include <string>

namespace {

void Say(const char* line) {
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), line, static_cast<DWORD>(lstrlenA(line)), &written,
              nullptr);
}

void WaitForEndOfInput() {
    char byte = 0;
    DWORD read = 0;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), &byte, 1, &read, nullptr) != 0 && read != 0) {
    }
}

LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

int ShowWindowUntilClosed(const wchar_t* className, const wchar_t* title) {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = WindowProcedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = className;
    if (RegisterClassW(&windowClass) == 0) return 3;
    const HWND window = CreateWindowExW(0, className, title, WS_OVERLAPPEDWINDOW, 0, 0, 200, 100,
                                        nullptr, nullptr, windowClass.hInstance, nullptr);
    if (window == nullptr) {
        Say("no-window\n");
        return 3;
    }
    ShowWindow(window, SW_SHOWNORMAL);
    Say("ready\n");
    MSG message{};
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    Say("closed\n");
    return 0;
}

}  // namespace

int main() {
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (arguments == nullptr || count < 3) return 2;
    const std::wstring mode = arguments[1];
    if (mode == L"window" && count == 4) return ShowWindowUntilClosed(arguments[2], arguments[3]);
    HANDLE held = nullptr;
    if (mode == L"file") {
        held = CreateFileW(arguments[2], GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
        if (held == INVALID_HANDLE_VALUE) return 4;
    } else if (mode == L"mutex" || mode == L"handle") {
        held = CreateMutexW(nullptr, FALSE, arguments[2]);
        if (held == nullptr) return 4;
        if (mode == L"mutex" && WaitForSingleObject(held, 0) != WAIT_OBJECT_0) return 5;
    } else {
        return 2;
    }
    Say("ready\n");
    WaitForEndOfInput();
    // The mutex is not released: a holder that ends so leaves it abandoned.
    CloseHandle(held);
    return 0;
}
