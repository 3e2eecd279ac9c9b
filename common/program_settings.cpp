#include "common/program_settings.h"

#include <string_view>

#include "common/ini_file.h"
#include "platform/cp932.h"

namespace teishutsu {
namespace {

const char* const kOfficeSection = "Office";

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

}  // namespace

std::optional<Text> ArchivePassword(const ProgramFolder& folder) {
    Text password = ReadIniValue(folder, kProgramSettingsFile, "Archive", "Password");
    if (password.empty()) return std::nullopt;
    return password;
}

std::vector<std::string> DefaultOfficeProcessNames(const Text& app) {
    if (app == "Excel.Application") return {"soffice.bin", "soffice", "et", "EXCEL.EXE"};
    if (app == "Word.Application") return {"soffice.bin", "soffice", "wps", "WINWORD.EXE"};
    if (app == "PowerPoint.Application") return {"soffice.bin", "soffice", "wpp", "POWERPNT.EXE"};
    if (app == "Access.Application") return {"soffice.bin", "soffice", "MSACCESS.EXE"};
    return {};
}

std::vector<std::string> OfficeProcessNames(const ProgramFolder& folder, const Text& app) {
    bool present = false;
    // Key names match without regard to ASCII case, as the reader matches them.
    for (const Text& key : ListIniKeys(folder, kProgramSettingsFile, kOfficeSection)) {
        if (EqualsIgnoringAsciiCase(key, app)) present = true;
    }
    if (app.empty() || !present) return DefaultOfficeProcessNames(app);
    const Text value = ReadIniValue(folder, kProgramSettingsFile, kOfficeSection, app);
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start <= value.size()) {
        std::size_t end = value.find(';', start);
        if (end == Text::npos) end = value.size();
        std::size_t first = start;
        std::size_t last = end;
        while (first < last && IsBlank(value[first])) ++first;
        while (last > first && IsBlank(value[last - 1])) --last;
        if (last > first) {
            if (auto native = Utf8FromCp932(std::string_view(value).substr(first, last - first))) {
                names.push_back(std::move(*native));
            }
        }
        start = end + 1;
    }
    return names;
}

}  // namespace teishutsu
