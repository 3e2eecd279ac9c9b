// A stand-in for another program's main window in the tests of the office
// check and of the folder windows' close requests. It registers the window
// class it is given, shows a top-level window with the title it is given and
// runs until its input ends or its window is asked to close:
//   office_window CLASS TITLE
// On its output it says "ready" once the window is shown, "WM_CLOSE" when a
// close request arrived (the window then goes and the program ends), and
// "posted" for each WM_APP posted to it. Since the messages posted to one
// window arrive in the order they were posted, a test that posts WM_APP
// after whatever else may have posted WM_CLOSE learns from the next line
// whether that close request came.
// The build copies it under the names of the programs it stands for.
#include <windows.h>

#include <shellapi.h>

namespace {

HWND g_window = nullptr;
constexpr UINT kInputEnded = WM_APP + 1;

void Say(const char* line) {
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), line, static_cast<DWORD>(lstrlenA(line)), &written,
              nullptr);
}

// The test ends the program by closing its input: a thread reads it to its
// end and then tells the window, which goes without a close request.
DWORD WINAPI WatchInput(void*) {
    char byte = 0;
    DWORD read = 0;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), &byte, 1, &read, nullptr) != 0 && read != 0) {
    }
    PostMessageW(g_window, kInputEnded, 0, 0);
    return 0;
}

LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CLOSE:
            Say("WM_CLOSE\n");
            DestroyWindow(window);
            return 0;
        case WM_APP:
            Say("posted\n");
            return 0;
        case kInputEnded:
            DestroyWindow(window);
            return 0;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcW(window, message, wParam, lParam);
    }
}

}  // namespace

int main() {
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (arguments == nullptr || count != 3) {
        Say("usage: office_window CLASS TITLE\n");
        return 2;
    }
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = WindowProcedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = arguments[1];
    if (RegisterClassW(&windowClass) == 0) {
        Say("no-class\n");
        return 3;
    }
    g_window = CreateWindowExW(0, arguments[1], arguments[2], WS_OVERLAPPEDWINDOW, 0, 0, 320, 200,
                               nullptr, nullptr, windowClass.hInstance, nullptr);
    if (g_window == nullptr) {
        Say("no-window\n");
        return 3;
    }
    ShowWindow(g_window, SW_SHOWNORMAL);
    const HANDLE watcher = CreateThread(nullptr, 0, WatchInput, nullptr, 0, nullptr);
    if (watcher == nullptr) return 4;
    Say("ready\n");
    MSG message{};
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    // The watcher may still wait for input that never ends: the process's
    // end takes it along.
    CloseHandle(watcher);
    LocalFree(arguments);
    return 0;
}
