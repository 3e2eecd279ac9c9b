#include "common/ini_file.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "common/error.h"
#include "platform/file_replace.h"
#include "platform/file_system.h"
#include "platform/kit_file.h"
#include "platform/system_error_text.h"

namespace teishutsu {
namespace {

// No kit's INI file comes near this; a larger one is not an INI file, and
// reading it whole could take the memory of a small exam PC.
constexpr std::uint64_t kMaxIniFileBytes = std::uint64_t{16} << 20;

[[noreturn]] void ThrowCannotWrite(const Text& fullPath) {
    throw Error(fullPath + Sjis(" に書き込めません"));
}

[[noreturn]] void ThrowCannotRead(const Text& fullPath, const Text& reason) {
    throw Error(fullPath + Sjis(" を読み込めません。") + reason);
}

// The file's bytes, or nothing when there is no file (a link out of the kit
// counts as none). Anything else that is not a readable regular file of a
// sane size is the kit's fault and is reported, never read as defaults: a
// FIFO would stop the program, a device would never end.
std::optional<Text> ReadIniFile(const ProgramFolder& folder, const Text& relativePath) {
    const Text fullPath = folder.Join(relativePath);
    KitFileContents file = ReadKitFile(folder.path, fullPath, kMaxIniFileBytes);
    switch (file.state) {
        case KitFileState::kRead:
            return std::move(file.bytes);
        case KitFileState::kMissing:
            return std::nullopt;
        case KitFileState::kNotRegular:
            ThrowCannotRead(fullPath, Sjis("通常のファイルではありません。"));
        case KitFileState::kTooLarge:
            ThrowCannotRead(fullPath, Sjis("ファイルが大きすぎます（") +
                                          std::to_string(kMaxIniFileBytes >> 20) +
                                          Sjis(" MiB まで）。"));
        case KitFileState::kUnreadable:
            break;
    }
    ThrowCannotRead(fullPath, SystemErrorText(file.error));
}

}  // namespace

std::optional<IniText> ReadIniText(const ProgramFolder& folder, const Text& relativePath) {
    std::optional<Text> contents = ReadIniFile(folder, relativePath);
    if (!contents) return std::nullopt;
    return IniText(std::move(*contents));
}

Text ReadIniValue(const ProgramFolder& folder, const Text& relativePath, const Text& section,
                  const Text& key, const Text& defaultValue) {
    const auto file = ReadIniText(folder, relativePath);
    if (!file) return defaultValue;
    return file->Value(section, key, defaultValue);
}

std::vector<Text> ListIniKeys(const ProgramFolder& folder, const Text& relativePath,
                              const Text& section) {
    const auto file = ReadIniText(folder, relativePath);
    if (!file) return {};
    return file->Keys(section);
}

std::vector<IniKeyValue> ReadIniSection(const ProgramFolder& folder, const Text& relativePath,
                                        const Text& section) {
    const auto file = ReadIniText(folder, relativePath);
    if (!file) return {};
    return file->Section(section);
}

void WriteIniValue(const ProgramFolder& folder, const Text& relativePath, const Text& section,
                   const Text& key, const Text& value) {
    const Text fullPath = folder.Join(relativePath);
    if (!CanStoreIniValue(section, key, value)) ThrowCannotWrite(fullPath);
    const auto native = NativePath(fullPath);
    if (!native) ThrowCannotWrite(fullPath);

    // A link is written through, as the platform writer does, so the link
    // stays a link; but only to a file of the kit: a link that leads out of
    // the kit folder must not let the examinee's entry replace another file.
    const std::optional<std::string> target = ResolveInsideKit(folder.path, fullPath);
    if (!target) ThrowCannotWrite(fullPath);

    Text contents;
    switch (CheckReplace(*target, kMaxIniFileBytes)) {
        case ReplaceCheck::kMissing:
            break;
        case ReplaceCheck::kRefused:
            // A FIFO, a device or a folder in the file's place is never replaced.
            ThrowCannotWrite(fullPath);
        case ReplaceCheck::kWritable: {
            const auto targetKitPath = KitPathFromNative(*target);
            if (!targetKitPath) ThrowCannotWrite(fullPath);
            KitFileContents read = ReadKitFile(folder.path, *targetKitPath, kMaxIniFileBytes);
            if (read.state != KitFileState::kRead) ThrowCannotWrite(fullPath);
            contents = std::move(read.bytes);
            break;
        }
    }

    const Text updated = IniText(std::move(contents)).WithValue(section, key, value);
    if (!ReplaceFileContents(*target, updated)) ThrowCannotWrite(fullPath);
}

}  // namespace teishutsu
