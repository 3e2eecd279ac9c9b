#include "platform/font_families.h"

#include <windows.h>

#include <algorithm>

#include "platform/win32/wide_text.h"

namespace teishutsu {
namespace {

int CALLBACK CollectFamily(const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM context) {
    auto& families = *reinterpret_cast<std::vector<std::string>*>(context);
    if (auto name = win32::Utf8FromWide(font->lfFaceName)) {
        if (std::find(families.begin(), families.end(), *name) == families.end()) {
            families.push_back(std::move(*name));
        }
    }
    return 1;
}

}  // namespace

// The families GDI lists for the screen, every character set.
std::vector<std::string> InstalledFontFamilies() {
    std::vector<std::string> families;
    const HDC screen = GetDC(nullptr);
    if (screen == nullptr) return families;
    LOGFONTW wanted{};
    wanted.lfCharSet = DEFAULT_CHARSET;
    EnumFontFamiliesExW(screen, &wanted, CollectFamily, reinterpret_cast<LPARAM>(&families), 0);
    ReleaseDC(nullptr, screen);
    return families;
}

}  // namespace teishutsu
