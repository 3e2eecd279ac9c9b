#include "common/program_settings.h"

#include <string_view>

#include "common/error.h"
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

// The list under `key` of [Office], or `defaults` when the key is missing.
std::vector<std::string> OfficeNameList(const ProgramFolder& folder, const Text& key,
                                        std::vector<std::string> defaults) {
    bool present = false;
    // Key names match without regard to ASCII case, as the reader matches them.
    for (const Text& listed : ListIniKeys(folder, kProgramSettingsFile, kOfficeSection)) {
        if (EqualsIgnoringAsciiCase(listed, key)) present = true;
    }
    if (key.empty() || !present) return defaults;
    const Text value = ReadIniValue(folder, kProgramSettingsFile, kOfficeSection, key);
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

}  // namespace

ArchivePasswordSetting ReadArchivePassword(const ProgramFolder& folder) {
    Text password;
    try {
        password = ReadIniValue(folder, kProgramSettingsFile, "Archive", "Password");
    } catch (const Error& error) {
        // The reader's text names the file's full path and the system's reason.
        return {std::nullopt, Sjis("提出用ファイルのパスワード（プログラムの設定ファイル ") +
                                  kProgramSettingsFile +
                                  Sjis(" の [Archive] の Password）を読み込めません。") +
                                  error.text()};
    }
    if (!password.empty()) return {std::move(password), {}};
    return {std::nullopt,
            Sjis("提出用ファイルのパスワードが設定されていません。プログラムの設定ファイル ") +
                kProgramSettingsFile + Sjis(" の [Archive] に Password を設定してください。")};
}

std::optional<Text> ArchivePassword(const ProgramFolder& folder) {
    return ReadArchivePassword(folder).password;
}

std::optional<Text> ArchivePasswordProblem(const ProgramFolder& folder) {
    ArchivePasswordSetting setting = ReadArchivePassword(folder);
    if (setting.password) return std::nullopt;
    return std::move(setting.problem);
}

std::vector<std::string> DefaultOfficeProcessNames(const Text& app) {
    if (app == "Excel.Application") return {"soffice.bin", "soffice", "et", "EXCEL.EXE"};
    if (app == "Word.Application") return {"soffice.bin", "soffice", "wps", "WINWORD.EXE"};
    if (app == "PowerPoint.Application") return {"soffice.bin", "soffice", "wpp", "POWERPNT.EXE"};
    if (app == "Access.Application") return {"soffice.bin", "soffice", "MSACCESS.EXE"};
    return {};
}

std::vector<std::string> DefaultOfficeWindowClasses(const Text& app) {
    // LibreOffice's Start Center is the suite left running with no document,
    // as Excel is with no workbook; it counts for every application.
    if (app == "Excel.Application") {
        return {"libreoffice-calc", "libreoffice-startcenter", "et", "wpsoffice", "excel.exe"};
    }
    if (app == "Word.Application") {
        return {"libreoffice-writer", "libreoffice-startcenter", "wps", "wpsoffice", "winword.exe"};
    }
    if (app == "PowerPoint.Application") {
        return {"libreoffice-impress", "libreoffice-startcenter", "wpp", "wpsoffice",
                "powerpnt.exe"};
    }
    if (app == "Access.Application") {
        return {"libreoffice-base", "libreoffice-startcenter", "msaccess.exe"};
    }
    return {};
}

std::vector<std::string> OfficeProcessNames(const ProgramFolder& folder, const Text& app) {
    return OfficeNameList(folder, app, DefaultOfficeProcessNames(app));
}

std::vector<std::string> OfficeWindowClasses(const ProgramFolder& folder, const Text& app) {
    if (app.empty()) return {};
    return OfficeNameList(folder, app + kWindowClassesSuffix, DefaultOfficeWindowClasses(app));
}

}  // namespace teishutsu
