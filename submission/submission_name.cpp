/*
 * Builds the submission file's name from the kit's settings and the examinee's entry, and finds a
 * counter under which that name is free. The key is worked out first and handed in by the caller;
 * the search then builds the whole name anew for each counter and looks on the disk. Values are
 * checked one by one before they are joined, and the joined name once more as a whole. Nothing is
 * created or reserved here, so a name found free can be taken before the caller uses it.
 */
#include "submission/submission_name.h"

#include <string>
#include <string_view>

#include "common/error.h"
#include "common/int_or_default.h"
#include "common/kit_path.h"
#include "platform/file_system.h"

namespace teishutsu {
namespace {

const char* const kSystemIni = "system\\system.ini";
const char* const kShikenIni = "system\\shiken.ini";

// The longest name a directory entry may have on the file systems a kit
// lives on (ext4, XFS, Btrfs: 255 bytes of the UTF-8 form).
constexpr std::size_t kMaxNativeNameBytes = 255;

// True when `value` could make the name another path, or a name the file
// system refuses: a real separator, "/", ":" (a drive or stream on the kit's
// home system), "..", or a control byte. Trail bytes of double-byte
// characters take any value from 0x40 on and are skipped.
bool ChangesPath(std::string_view value) {
    // A plain byte search is enough here: "." is 0x2E, below the range of trail bytes.
    if (value.find("..") != std::string_view::npos) return true;
    // Stepping by whole characters keeps 表 (0x95 0x5C) from being refused for its second byte,
    // which equals "\".
    for (std::size_t i = 0; i < value.size(); i += CharacterWidthAt(value, i)) {
        const auto byte = static_cast<unsigned char>(value[i]);
        if (byte == '\\' || byte == '/' || byte == ':' || byte < 0x20 || byte == 0x7F) return true;
    }
    return false;
}

void CheckComponent(const Text& value, const char* utf8Label) {
    if (!ChangesPath(value)) return;
    throw Error(Sjis("提出用ファイル名の「") + Sjis(utf8Label) +
                Sjis("」に、ファイル名に使えない文字（\\ / : .. または制御文字）があります。"));
}

Text Checked(const Text& value, const char* utf8Label) {
    CheckComponent(value, utf8Label);
    return value;
}

// The setting's key doubles as the label in the error text, so the message names the setting to
// correct.
Text SystemValue(KitIniReader& ini, const char* utf8Key) {
    return Checked(ini.Read(kSystemIni, Sjis("基本情報"), Sjis(utf8Key)), utf8Key);
}

}  // namespace

Text MarkAddedTime(const Text& key) {
    if (key.empty()) return "T";
    // "K7Q2M9" loses its "K", the rest is cut to "7Q2M", and the result is "T7Q2M", one character
    // shorter than the key.
    const std::size_t first = CharacterWidthAt(key, 0);
    return "T" + Text(CutAtBytes(std::string_view(key).substr(first), 4));
}

Text SubmissionKey(const ProgramFolder& folder, std::int32_t partCount) {
    KitIniReader ini(folder);
    return SubmissionKey(ini, partCount);
}

Text SubmissionKey(KitIniReader& ini, std::int32_t partCount) {
    const Text key = ini.Read(kSystemIni, Sjis("基本情報"), Sjis("固有キー"));
    for (std::int32_t n = 1; n <= partCount; ++n) {
        const Text setup = "system\\" + std::to_string(n) + "\\setup.ini";
        // One part with added time is enough, and later parts are not read. With a part count of 0
        // the key comes back unmarked.
        if (IntOrDefault(ini.Read(setup, Sjis("試験時間"), "add"), 0) >= 1) {
            return MarkAddedTime(key);
        }
    }
    return key;
}

Text SubmissionFileName(const ProgramFolder& folder, const Text& venueCode,
                        const Text& examineeNumber, const Text& key, std::int32_t counter) {
    KitIniReader ini(folder);
    return SubmissionFileName(ini, venueCode, examineeNumber, key, counter);
}

Text SubmissionFileName(KitIniReader& ini, const Text& venueCode, const Text& examineeNumber,
                        const Text& key, std::int32_t counter) {
    Text name = Checked(venueCode, "会場コード");
    name += "_" + SystemValue(ini, "試験コード");
    name += "_" + SystemValue(ini, "級コード");
    name += "_" + SystemValue(ini, "バージョン");
    name += "_" + SystemValue(ini, "OS");
    name += "_" + SystemValue(ini, "パターン");
    name += "_" + Checked(ini.Read(kShikenIni, Sjis("試験情報"), Sjis("試験日")), "試験日");
    name += "_" + Checked(examineeNumber, "受験番号");
    name += Sjis("［") + Checked(key, "固有キー") + Sjis("］(") + std::to_string(counter) + ").jkp";

    const auto native = NativePath(name);
    if (!native) {
        throw Error(
            Sjis("提出用ファイル名に、Shift_JIS として正しくない文字があります（会場コード、"
                 "受験番号または試験の設定）。"));
    }
    // Measured on the native form because a kanji takes two bytes in Shift_JIS but usually three
    // in UTF-8: 100 of them are 200 bytes in the kit's form and 300 on disk.
    if (native->size() > kMaxNativeNameBytes) {
        throw Error(Sjis("提出用ファイル名が長すぎます（") + std::to_string(native->size()) +
                    Sjis(" バイト、最大 ") + std::to_string(kMaxNativeNameBytes) +
                    Sjis(" バイト）。"));
    }
    return name;
}

ChosenName ChooseSubmissionFileName(const ProgramFolder& folder, const Text& venueCode,
                                    const Text& examineeNumber, const Text& key,
                                    std::int32_t firstCounter) {
    KitIniReader ini(folder);
    return ChooseSubmissionFileName(ini, venueCode, examineeNumber, key, firstCounter);
}

ChosenName ChooseSubmissionFileName(KitIniReader& ini, const Text& venueCode,
                                    const Text& examineeNumber, const Text& key,
                                    std::int32_t firstCounter) {
    // A bad value raises at the first counter tried. A start above the maximum skips the loop and
    // ends in the error below.
    for (std::int32_t counter = firstCounter; counter <= kMaxSubmissionCounter; ++counter) {
        Text name = SubmissionFileName(ini, venueCode, examineeNumber, key, counter);
        const Text path = ini.folder().Join(name);
        // A folder of that name blocks it as a file does. With (1) and (2) present, a search from
        // 1 returns 3.
        if (!FileExists(path) && !DirectoryExists(path) && !FileAttributes(path)) {
            // The counter goes back with the name so that a caller who loses the name to another
            // file can resume at the next number.
            return {std::move(name), counter};
        }
    }
    throw Error(Sjis("提出用ファイル名の番号が上限の ") + std::to_string(kMaxSubmissionCounter) +
                Sjis(" に達しました。プログラムのフォルダーにある以前の提出用ファイルを、"
                     "別の場所に移してください。"));
}

}  // namespace teishutsu
