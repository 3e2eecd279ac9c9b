#include "platform/console_output.h"

#include <windows.h>

#include <cstdio>

namespace teishutsu {
namespace {

bool HasStream(DWORD which) {
    const HANDLE handle = GetStdHandle(which);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

}  // namespace

void ReachTheStartingConsole() {
    if (HasStream(STD_OUTPUT_HANDLE) && HasStream(STD_ERROR_HANDLE)) return;
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
    // The console's own output device, by its reserved name: no file of
    // that name is opened, whatever the current folder.
    if (!HasStream(STD_OUTPUT_HANDLE)) (void)_wfreopen(L"CONOUT$", L"w", stdout);
    if (!HasStream(STD_ERROR_HANDLE)) (void)_wfreopen(L"CONOUT$", L"w", stderr);
}

}  // namespace teishutsu
