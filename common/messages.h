// The system's own texts: the coded messages it shows and the lines it logs.
// Every screen takes them from here, so each text has one definition. They
// are CP932 at run time; the sources hold them in UTF-8.
#pragma once

#include <cstdint>
#include <string>

#include "platform/text.h"

namespace teishutsu {

namespace messages {

// Registration screen: validation of the entry, in the order it is checked.
inline Text VenueCodeEmpty() {
    return Sjis("E11会場コードを入力してください。");
}
inline Text VenueCodeNotFiveHalfWidth() {
    return Sjis("E11会場コードは半角で5文字としてください。");
}
inline Text ExamineeNumberEmpty() {
    return Sjis("E11受験番号を入力してください。");
}
inline Text ExamineeNumberNotNumeric() {
    return Sjis("E11受験番号は数値で入力してください。");
}
inline Text SurnameEmpty() {
    return Sjis("E11姓を入力してください。");
}
inline Text GivenNameEmpty() {
    return Sjis("E11名を入力してください。");
}
// The surname or the given name holds a character with no Shift_JIS form, or
// a control character.
inline Text SurnameWithoutSjis() {
    return Sjis("E11姓に使用できない文字が含まれています。");
}
inline Text GivenNameWithoutSjis() {
    return Sjis("E11名に使用できない文字が含まれています。");
}
inline Text BirthDateIncomplete() {
    return Sjis("E11生年月日を選択してください。");
}
inline Text GenderNotChosen() {
    return Sjis("E11性別を選択してください。");
}

// Saving the entry to system\shiken.ini failed; the write error's message is
// the detail.
inline Text EntryWriteFailed() {
    return Sjis("E11システム情報の書き込みに失敗しました。");
}
// The detail when a value to save has no Shift_JIS form; `key` is the
// entry's key ("姓", "名", ...).
inline Text EntryValueWithoutSjis(const Text& key) {
    return Sjis("「") + key + Sjis("」に Shift_JIS で保存できない文字が含まれています。");
}

// The birth-year list could not be made (ReadBirthYearList threw). Its
// detail names the setting of `iniPath` (the kit's system\system.ini) that is
// not a whole number, so that whoever prepares the kit knows what to mend: an
// era's first year (a key of section 年度), or the list's first or last year.
inline Text BirthYearListFailed() {
    return Sjis("E11生年月日の一覧を作成できませんでした。");
}
inline Text EraYearNotWhole(const Text& iniPath, const Text& key) {
    return iniPath + Sjis(" の [年度] のキー '") + key + Sjis("' は有効な整数値ではありません。");
}
inline Text FirstBirthYearNotWhole(const Text& iniPath, const Text& value) {
    return iniPath + Sjis(" の [生年月日] 開始 の値 '") + value +
           Sjis("' は有効な整数値ではありません。");
}
inline Text LastBirthYearNotWhole(const Text& iniPath, const Text& value) {
    return iniPath + Sjis(" の [生年月日] 終了 の値 '") + value +
           Sjis("' は有効な整数値ではありません。");
}

// `key` is 開始 or 終了.
inline Text BirthYearOutOfRange(const Text& iniPath, const Text& key, const Text& value) {
    return iniPath + Sjis(" の [生年月日] ") + key + Sjis(" の値 '") + value +
           Sjis("' は 1 から 9999 までの年ではありません。");
}
inline Text BirthYearRangeTooLong(const Text& iniPath, const Text& first, const Text& last,
                                  int maxYears) {
    return iniPath + Sjis(" の [生年月日] 開始 '") + first + Sjis("' から 終了 '") + last +
           Sjis("' までは長すぎます（") + std::to_string(maxYears) + Sjis(" 年まで）。");
}

// Pre-submission checks.
inline Text AnswerFileOpen() {
    return Sjis(
        "E11開いているファイルがあります。\r\n"
        "ファイルを保存して閉じてから、[提出用ファイル作成]ボタンを\r\n"
        "クリックしてください。");
}

// A file or folder below the practical folder has a name the kit cannot
// hold (no Shift_JIS form, a character or a name Windows refuses, one name
// with another there): it must be renamed before the hand-over. The lines
// of the confirmation screen say which and why.
inline Text AnswerNameWithoutSjis() {
    return Sjis(
        "E11名前を変更しなければ提出できないファイルまたはフォルダーがあります。\r\n"
        "画面の表示に従って名前を変更してから、[提出用ファイル作成]ボタンを\r\n"
        "クリックしてください。");
}

// Something below the practical folder cannot go into the submission file
// as it is: a link that leads out of the kit, a folder that cannot be
// listed, a path too long to open, a FIFO, a socket or a device. The
// confirmation screen shows what and why.
inline Text AnswerNotStorable() {
    return Sjis(
        "E11「実技用」フォルダーに、提出用ファイルに入れられないものがあります。\r\n"
        "画面の表示に従って直してから、[提出用ファイル作成]ボタンを\r\n"
        "クリックしてください。");
}

// The practical folder holds more than the submission file can: too many
// files, or one too large. The detail says which and what to do.
inline Text ArchiveLimitPassed() {
    return Sjis(
        "E11「実技用」フォルダーのファイルを提出用ファイルに入れられません。\r\n"
        "下の説明のとおりに直してから、[提出用ファイル作成]ボタンを\r\n"
        "クリックしてください。");
}

// The exam's office application is still running. `displayName` is "Excel",
// "Word", "PowerPoint", "Access" or empty; Word's message goes on with the
// advice to close its documents first.
inline Text OfficeApplicationRunning(const Text& displayName) {
    Text message = "E11" + displayName +
                   Sjis(" を終了してから、[提出用ファイル作成]ボタンを\r\nクリックしてください。");
    if (displayName == "Word") {
        message += Sjis(
            "\r\nなお、開いているファイルがある場合は閉じてか\r\nら Word を終了してください。");
    }
    return message;
}

// Building the submission file failed; the archive error's message is the
// detail.
inline Text CompressionError() {
    return Sjis("E11圧縮エラー");
}

// The close button of the registration and the confirmation screen; Yes ends.
inline Text ConfirmQuit() {
    return Sjis(
        "Q22受験プログラムを終了します。\r\n"
        "本当に終了する場合は「はい」を\r\n"
        "前の画面に戻る場合は「いいえ」を押してください。");
}

}  // namespace messages

// Lines of system\log.txt. The text before "：" names the screen.
namespace log_lines {

// The first line of a new log file (an empty line follows it).
inline Text Header() {
    return Sjis("以下のログを検出しました。");
}

inline Text TSMainStart() {
    return Sjis("TSMain：開始");
}
// The first line of a run, before the registration screen's first
// "TSMain：開始", so that a log tells which build wrote it.
inline Text TSMainVersion(const char* version) {
    return Sjis("TSMain：teishutsu ") + version;
}
inline Text TSMainNext() {
    return Sjis("TSMain：次へ");
}
inline Text TSMainBuildSubmission() {
    return Sjis("TSMain：提出用ファイル作成");
}
// Followed directly by the write error's message.
inline Text TSMainEntryWriteFailed(const Text& errorText) {
    return Sjis("TSMain：E11システム情報の書き込みに失敗しました。") + errorText;
}
// A failed build and its detail on one line: the detail's line breaks
// become blanks, so the log keeps one entry per line.
inline Text TSMainBuildFailed(const Text& errorText) {
    Text line = Sjis("TSMain：E11圧縮エラー：");
    for (std::size_t i = 0; i < errorText.size(); ++i) {
        const char c = errorText[i];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < errorText.size() && errorText[i + 1] == '\n') ++i;
            line += ' ';
        } else {
            line += c;
        }
    }
    return line;
}
inline Text TSMainPartCountCapped(std::int32_t partCount, std::int32_t maxParts) {
    return Sjis("TSMain：部数 ") + std::to_string(partCount) + Sjis(" は多すぎるため、") +
           std::to_string(maxParts) + Sjis(" 部として扱います");
}
// Followed directly by the bare name of a file of the practical folder.
inline Text TSMainPracticalFileName(const Text& fileName) {
    return Sjis("TSMain：実技フォルダファイル名：") + fileName;
}
// The program settings will stop the build: said at start, followed by the
// problem (common/program_settings.h).
inline Text TSMainSettingsProblem(const Text& problem) {
    return Sjis("TSMain：E11") + problem;
}
// Said once at start in a Wayland session: the window questions that cannot
// be answered there. With XWayland only the native Wayland clients are out
// of sight; without it, every other program's windows are.
inline Text TSMainWaylandSession(bool xServerReachable) {
    if (xServerReachable) {
        return Sjis(
            "TSMain：Wayland のセッションです。Wayland "
            "で直接動くプログラムのウィンドウは見えないため、"
            "Office の確認は実行中のプロセスだけで行い、そのようなファイルマネージャーの"
            "ウィンドウには閉じるよう求められません。");
    }
    return Sjis(
        "TSMain：X サーバーがないため Wayland で起動しました。ほかのプログラムのウィンドウが"
        "見えないため、Office の確認は実行中のプロセスだけで行い、実技用フォルダを開いている"
        "ファイルマネージャーのウィンドウには閉じるよう求められません。画面の位置と最前面表示は"
        "コンポジタに任されます。");
}
// A link below the practical folder that leads nowhere: nothing to store.
inline Text TSMainDanglingLinkSkipped(const Text& relativePath) {
    return Sjis("TSMain：リンク先がないため除外：") + relativePath;
}
inline Text TSIF0050Start() {
    return Sjis("TSIF0050：開始");
}
inline Text TSIF0050Recheck() {
    return Sjis("TSIF0050：再確認");
}
inline Text TSIF0050BuildSubmission() {
    return Sjis("TSIF0050：提出用ファイル作成");
}

}  // namespace log_lines

}  // namespace teishutsu
