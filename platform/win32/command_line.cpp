#include "platform/command_line.h"

#include <windows.h>
// windows.h first: shellapi.h uses its types.
#include <shellapi.h>

#include "platform/win32/wide_text.h"

namespace teishutsu {

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
    std::vector<std::string> arguments(argv, argv + argc);
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) return arguments;
    // The C run-time splits the command line by the same rules; should the
    // two ever disagree on the count, the narrow arguments are all there is.
    if (count == argc) {
        for (int i = 0; i < count; ++i) {
            if (auto utf8 = win32::Utf8FromWide(wide[i])) {
                arguments[static_cast<std::size_t>(i)] = std::move(*utf8);
            }
        }
    }
    LocalFree(wide);
    return arguments;
}

}  // namespace teishutsu
