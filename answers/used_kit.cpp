/*
 * Searches a kit for three independent traces of an earlier sitting and words each as a line of
 * Japanese text. Each search returns its finished line, or nothing when its trace is absent, and
 * the entry point at the end passes on what it gets. The searches share no state; they have in
 * common only the path display and the closing advice. The first needs just a folder listing, the
 * second the saved entry, the third the exam start and the answer files' times.
 */
#include "answers/used_kit.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <unordered_set>

#include "answers/answer_survey.h"
#include "common/candidate_entry.h"
#include "common/kit_ini_reader.h"
#include "common/kit_path.h"
#include "common/part_count.h"
#include "platform/cp932.h"
#include "platform/file_system.h"

namespace teishutsu {
namespace {

const char* const kFreshCopy =
    "次の受験者には、キットの配布物から新しいコピーを用意してください (このキットを"
    "元に戻して使うと、前の受験者の解答を失うか混ぜてしまいます)。このキットは、受け取る側が"
    "提出用ファイルを確かめるまで残してください。";

// A path without a native form falls back to its display text, so a sign can still name the place.
std::string Shown(const Text& kitPath) {
    return SystemPathFromNative(NativePath(kitPath).value_or(Utf8ForDisplay(kitPath)));
}

bool EndsWithJkp(const std::string& name) {
    // A bare ".jkp" has four characters and does not count; "a.jkp" does.
    if (name.size() <= 4) return false;
    std::string extension = name.substr(name.size() - 4);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".jkp";
}

std::optional<std::string> SubmissionFilesSign(const ProgramFolder& folder) {
    std::vector<std::string> names;
    for (const DirectoryEntry& entry : ListDirectory(ExtractFileDir(folder.path))) {
        if ((entry.attributes & attr::kDirectory) == 0 && EndsWithJkp(entry.nativeName)) {
            names.push_back(entry.nativeName);
        }
    }
    if (names.empty()) return std::nullopt;
    // Sorted so that the file named in the message does not depend on the listing order.
    std::sort(names.begin(), names.end());
    std::string text = Shown(ExtractFileDir(folder.path)) + ": 提出用ファイル " + names.front();
    if (names.size() > 1) text += " ほか " + std::to_string(names.size() - 1) + " 個";
    return text + " があり、このキットは使用済みです。" + kFreshCopy;
}

std::optional<std::string> SavedEntrySign(const ProgramFolder& folder) {
    const CandidateEntry entry = ReadSavedEntry(folder);
    // One filled field is enough, so a half-typed entry also marks the kit as used.
    const bool saved = !entry.venueCode.empty() || !entry.examineeNumber.empty() ||
                       !entry.surname.empty() || !entry.givenName.empty() ||
                       !entry.birthYear.empty() || !entry.birthMonth.empty() ||
                       !entry.birthDay.empty() || entry.gender != Gender::kNone;
    if (!saved) return std::nullopt;
    // The entry itself is the examinee's: it is not printed.
    return Shown(folder.Join(EntryIniPath())) + ": [" + Utf8ForDisplay(EntrySection()) +
           "] に受験者の入力が保存されていて、このキットは使用済みです (次の受験者の画面に"
           "前の受験者の名前と生年月日が出ます)。" +
           kFreshCopy;
}

// The survey's own rule: an answer file is one of the practical folder,
// not excluded for its part, whose update time is after the exam start.
std::optional<std::string> SavedAnswersSign(const ProgramFolder& folder,
                                            const AnswerServices& services) {
    KitIniReader ini(folder);
    const Text start = ini.Read(EntryIniPath(), Sjis("試験情報"), Sjis("試験時間"));
    // Without a start time there is nothing to compare with: every non-empty time text would sort
    // after an empty one.
    if (start.empty()) return std::nullopt;
    const int partCount = std::min(ReadPartCountSetting(ini).parts, kPartSlots);
    std::unordered_set<std::string> seen;
    std::vector<AnswerFile> candidates;
    for (int n = 1; n <= partCount; ++n) {
        if (ReadPartConfig(ini, n).kind == "1") continue;
        for (AnswerFile& file : ListAnswerCandidates(folder, n)) {
            // A file can be a candidate of several parts; its native path lets it count once,
            // under the first part that lists it.
            if (seen.insert(file.nativePath).second) candidates.push_back(std::move(file));
        }
    }
    std::vector<std::string> paths;
    paths.reserve(candidates.size());
    for (const AnswerFile& file : candidates) paths.push_back(file.nativePath);
    // The times come back by position: times[i] belongs to candidates[i], so neither list may be
    // reordered or filtered in between.
    const std::vector<AnswerFileTime> times = ReadAnswerFileTimes(
        paths, services.openFiles, OfficeSuiteRunning(folder, services.runningApps));
    std::size_t saved = 0;
    std::string first;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        // Files without a time are passed over, and a time text equal to the start does not count.
        if (!times[i] || !(FormatUpdateTime(*times[i]) > start)) continue;
        // Counts each late file but lets only the first go on to be named: with three, the test
        // sees 0, 1 and 2, and saved ends at 3.
        if (saved++ > 0) continue;
        first = Utf8ForDisplay(candidates[i].relativePath);
        std::replace(first.begin(), first.end(), '\\', '/');
    }
    if (saved == 0) return std::nullopt;
    std::string text = Shown(PracticalFolder(folder)) + ": 試験開始 (" + Utf8ForDisplay(start) +
                       ") より後に保存された解答ファイルが " + std::to_string(saved) + " 個あり (" +
                       first + (saved > 1 ? " など" : "") + ")、このキットは使用済みです。";
    return text + kFreshCopy;
}

}  // namespace

// A sign found does not end the search, so one kit can give up to three lines.
void ReportUsedKitSigns(const ProgramFolder& folder, const AnswerServices& services,
                        const std::function<void(const std::string&)>& onSign) {
    if (const std::optional<std::string> sign = SubmissionFilesSign(folder)) onSign(*sign);
    if (const std::optional<std::string> sign = SavedEntrySign(folder)) onSign(*sign);
    if (const std::optional<std::string> sign = SavedAnswersSign(folder, services)) onSign(*sign);
}

}  // namespace teishutsu
