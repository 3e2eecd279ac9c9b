#include "platform/program_path.h"

#include <windows.h>

#include <string>

#include "platform/win32/native_path.h"

namespace teishutsu {

std::optional<std::string> RunningProgramPath() {
    // The call cuts a long path to the buffer without failing: a full buffer
    // is tried again twice the size, up to the longest path there is.
    std::wstring buffer(MAX_PATH, L'\0');
    while (buffer.size() <= 32768) {
        const DWORD length =
            GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return std::nullopt;
        if (length < buffer.size()) {
            buffer.resize(length);
            return win32::NativeFromSystem(buffer);
        }
        buffer.resize(buffer.size() * 2);
    }
    return std::nullopt;
}

}  // namespace teishutsu
