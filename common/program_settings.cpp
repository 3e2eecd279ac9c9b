#include "common/program_settings.h"

#include <string_view>

#include "common/error.h"
#include "common/ini_file.h"
#include "platform/cp932.h"
#include "platform/file_handle.h"
#include "platform/kit_file.h"
#include "platform/process_setup.h"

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

// Far above any settings file; a larger one is not a settings file.
constexpr std::uint64_t kMaxSettingsBytes = std::uint64_t{1} << 20;

// The settings file's bytes, without the UTF-8 byte order mark an editor may
// have put before its first section; empty when there is no file. Read as
// the kit's own files are (platform/kit_file.h): a FIFO, a device or an
// oversized file in its place is reported, never taken for no settings.
Text SettingsContents(const ProgramFolder& folder) {
    // The file holds the archive password: no core dump of this process may
    // show it from here on (a copy outlives every string that held it).
    KeepOutOfCoreDumps();
    const Text path = folder.Join(kProgramSettingsFile);
    KitFileContents file = ReadKitFile(folder.path, path, kMaxSettingsBytes);
    switch (file.state) {
        case KitFileState::kRead:
            if (file.bytes.starts_with("\xEF\xBB\xBF")) file.bytes.erase(0, 3);
            return std::move(file.bytes);
        case KitFileState::kMissing:
            return {};
        case KitFileState::kNotRegular:
            throw Error(path + Sjis(" を読み込めません。通常のファイルではありません。"));
        case KitFileState::kTooLarge:
            throw Error(path + Sjis(" を読み込めません。ファイルが大きすぎます（1 MiB まで）。"));
        case KitFileState::kUnreadable:
            break;
    }
    throw Error(path + Sjis(" を読み込めません。") + SystemErrorText(file.error));
}

// The list under `key` of [Office], or `defaults` when the key is missing.
std::vector<std::string> OfficeNameList(const ProgramFolder& folder, const Text& key,
                                        std::vector<std::string> defaults) {
    const Text contents = SettingsContents(folder);
    bool present = false;
    // Key names match without regard to ASCII case, as the reader matches them.
    for (const Text& listed : ListIniKeysFromBytes(contents, kOfficeSection)) {
        if (EqualsIgnoringAsciiCase(listed, key)) present = true;
    }
    if (key.empty() || !present) return defaults;
    const Text value = ReadIniValueFromBytes(contents, kOfficeSection, key);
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
        password = ReadIniValueFromBytes(SettingsContents(folder), "Archive", "Password");
    } catch (const Error& error) {
        // The reader's text names the file's full path and the reason.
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
