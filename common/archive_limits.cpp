/*
 * Adds up what the kit would put into the archive and words the message when a format limit is
 * certainly passed. MeasureKitArchive fills one ArchiveMeasure from the fixed system files, the
 * files of each part and a walk of the practical folder. CertainArchiveLimitText then turns that
 * measure into a CP932 text, or an empty one. Names of too-large files are gathered with "/"
 * between folders, and are converted for display only when the message is built.
 */
#include "common/archive_limits.h"

#include <string_view>

#include "common/native_name.h"
#include "platform/cp932.h"
#include "platform/file_system.h"

namespace teishutsu {
namespace {

// The system files the package step adds when they exist, the general ones
// first and then those of each part.
const char* const kSystemFiles[] = {"system.ini", "shiken.ini", "log.txt"};
const char* const kPartFiles[] = {"log.txt", "cpu.txt"};

// A file that does not exist adds nothing; one whose size cannot be read still counts as an entry,
// with 0 bytes.
void CountKitFile(const ProgramFolder& folder, const Text& relativePath, ArchiveMeasure& measure) {
    const Text path = folder.Join(relativePath);
    if (!FileExists(path)) return;
    ++measure.entryCount;
    const std::uint64_t sizeBytes = FileSizeBytes(path).value_or(0);
    measure.fileBytes += sizeBytes;
    if (IsTooLargeToArchive(sizeBytes)) {
        std::string shown = Utf8ForDisplay(relativePath);
        // Replaced only after the conversion: in CP932 the byte of "\" can also be the second half
        // of a double-byte character.
        for (char& c : shown) c = c == '\\' ? '/' : c;
        measure.tooLargeFiles.push_back(shown);
    }
}

Text Bullet(const std::string& nativePath) {
    return Sjis("・") + DisplayFormsOf(nativePath).cp932;
}

}  // namespace

bool IsArchivedPracticalItem(const TreeItem& item) {
    return !item.isFolder && item.state == TreeItemState::kFile &&
           (item.attributes & attr::kHidden) == 0;
}

ArchiveMeasure MeasureKitArchive(const ProgramFolder& folder, int partCount) {
    ArchiveMeasure measure;
    for (const char* name : kSystemFiles) CountKitFile(folder, Text("system\\") + name, measure);
    bool practical = false;
    for (int n = 1; n <= partCount; ++n) {
        const Text part = "system\\" + std::to_string(n) + "\\";
        const Text kind =
            ReadIniString(folder, part + "setup.ini", Sjis("基本情報"), Sjis("試験区分"));
        // Any kind other than "1" makes the part a practical one.
        if (kind == "1") {
            CountKitFile(folder, part + "a.csv", measure);
        } else {
            practical = true;
        }
        for (const char* name : kPartFiles) CountKitFile(folder, part + name, measure);
    }
    // The practical folder is walked once, after the loop, so several practical parts do not count
    // its files twice.
    if (!practical) return measure;
    const auto root = NativePath(folder.Join(Sjis("実技用")));
    const auto kit = NativePath(folder.path);
    if (!root || !kit) return measure;
    const std::string practicalName = Utf8FromCp932(Sjis("実技用")).value_or("");
    WalkFileTree(*root, *kit, [&](TreeItem& item) {
        if (!IsArchivedPracticalItem(item)) return;
        ++measure.entryCount;
        measure.fileBytes += item.sizeBytes;
        if (IsTooLargeToArchive(item.sizeBytes)) {
            measure.tooLargeFiles.push_back(practicalName + "/" + item.nativeRelativePath);
        }
    });
    return measure;
}

std::string GroupedDigits(std::uint64_t value) {
    std::string digits = std::to_string(value);
    // Working from the right keeps the positions still to come valid: "1234567" becomes
    // "1234,567", then "1,234,567". Stopping at 3 leaves "123" without a leading comma.
    for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
    return digits;
}

Text TooManyEntriesText(std::uint64_t entryCount) {
    return Sjis("提出用ファイルに入れるファイルが多すぎます（") + GroupedDigits(entryCount) +
           Sjis(" 個。入れられるのは ") + GroupedDigits(kMaxArchiveEntries) +
           Sjis(
               " 個までです）。「実技用」フォルダーの要らないファイルを削除するか、"
               "まとめるなどしてファイルの数を減らしてから、もう一度作成してください。");
}

Text FilesTooLargeText(const std::vector<std::string>& nativeRelativePaths) {
    Text text = Sjis(
        "次のファイルは 4 GB 以上あるため、提出用ファイルに入れられません。"
        "分割して小さくするか、要らないファイルなら削除してから、もう一度作成してください。");
    for (const std::string& path : nativeRelativePaths) text += "\r\n" + Bullet(path);
    return text;
}

Text ArchiveTooLargeText() {
    return Sjis(
        "提出用ファイルが 4 GB を超えるため、作成できません。「実技用」フォルダーの"
        "大きなファイルを分割するか、要らないファイルを削除してから、もう一度作成してください。");
}

Text CertainArchiveLimitText(const ArchiveMeasure& measure) {
    // Too-large files are reported first, even when the count is passed too. Exactly 65,535
    // entries still fit; 65,536 do not.
    if (!measure.tooLargeFiles.empty()) return FilesTooLargeText(measure.tooLargeFiles);
    if (measure.entryCount > kMaxArchiveEntries) return TooManyEntriesText(measure.entryCount);
    return {};
}

}  // namespace teishutsu
