/*
 * Works out, for the five part slots, which lines the confirmation screen shows and whether a part
 * has to be confirmed. SurveyAnswerFiles is the way in: it reads the part count, then the settings
 * of the shown parts, and hands practical parts to SurveyPracticalPart. There the folder listing
 * loses the excluded files, the rest get an update time, and a time is held against the exam
 * start. The practical parts share one PracticalRun, which keeps the listing, the file times and
 * the exam start once learned. Each part's lines begin with an empty one, and the heading is later
 * placed by relying on it.
 */
#include "answers/answer_survey.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "common/ini_file.h"
#include "common/kit_ini_reader.h"
#include "common/list_files.h"
#include "common/native_name.h"
#include "common/part_count.h"
#include "common/program_settings.h"
#include "platform/cp932.h"
#include "platform/file_system.h"

namespace teishutsu {
namespace {

Text PartIniPath(int partNumber, const char* fileName) {
    return "system\\" + std::to_string(partNumber) + "\\" + fileName;
}

SurveyLine Line(Text text, const char* colour = kBlack) {
    return SurveyLine{std::move(text), colour, {}};
}

// ---------------------------------------------------------------------------
// The lines of a practical part

const char* const kStateHeldOpen = "ファイルを保存して閉じてください";
const char* const kStateUpdated = "更新日時：";

// The fixed pieces are converted to CP932 on the first call and kept, so a long listing does not
// convert them again for each file.
Text FileLine(const Text& relativePath, const Text& state) {
    static const Text bullet = Sjis("　・");
    static const Text open = Sjis(" （");
    static const Text close = Sjis("）");
    return bullet + relativePath + open + state + close;
}

// What one run has learned so far; the practical parts share it, since they
// all list the same folder.
struct PracticalRun {
    // The first three members are borrowed, so the folder, the reader and the probe must outlive
    // the run.
    const ProgramFolder& folder;
    KitIniReader& ini;
    const OpenFileProbe& probe;
    OfficeRunningQuestion officeRunning;
    std::optional<PracticalFolderListing> listing;
    std::unordered_map<std::string, AnswerFileTime> times;
    std::optional<Text> examStart;

    // The walk happens at the first call. The reference handed out stays good for the life of the
    // run, since the listing is not replaced once set.
    const PracticalFolderListing& Listing() {
        if (!listing) listing = ListPracticalFolder(folder);
        return *listing;
    }

    // 試験時間 of system\shiken.ini, read once per run.
    const Text& ExamStart() {
        // The optional tells "not asked yet" from "asked and empty": a kit without the setting is
        // not asked again.
        if (!examStart)
            examStart = ini.Read("system\\shiken.ini", Sjis("試験情報"), Sjis("試験時間"));
        return *examStart;
    }

    // Each file is probed once per run, however many parts list it.
    void LearnTimes(const std::vector<AnswerFile>& files) {
        // Paths already in `times` are left out, so a second part that lists the same files adds
        // nothing here.
        std::vector<std::string> unknown;
        for (const AnswerFile& file : files) {
            if (!times.contains(file.nativePath)) unknown.push_back(file.nativePath);
        }
        // The answers are matched to the paths by index, which holds because ReadAnswerFileTimes
        // keeps the order. A file without a readable time is stored too, as an empty optional, and
        // so is not probed again.
        const auto learned = ReadAnswerFileTimes(unknown, probe, officeRunning);
        for (std::size_t i = 0; i < unknown.size(); ++i) times.emplace(unknown[i], learned[i]);
    }
};

// The line of something that cannot be stored as it is. Where the CP932
// line would not show the name as it is on disk (a "?" for a character
// without a Shift_JIS form; 〜 U+301C and ～ U+FF5E both as ～, so that two
// names said to be one would read alike), it is drawn from the native form.
SurveyLine ProblemLine(const TreeItem& item) {
    Text relative = item.relativePath;
    // A folder is marked by a closing backslash. The native form below gets the same mark, or the
    // comparison would fail for folders whose names are the same in both forms.
    if (item.isFolder && !relative.empty()) relative += '\\';
    const Text state = ProblemText(item.state);
    SurveyLine line = Line(FileLine(relative, state));
    std::string native = DisplayFormsOf(item.nativeRelativePath).utf8;
    // Native paths separate with "/", kit paths with "\". Once "a/b" has become "a\b", a
    // difference between the two texts can come from the names alone.
    for (char& c : native) {
        if (c == '/') c = '\\';
    }
    if (item.isFolder && !native.empty()) native += '\\';
    if (Utf8FromCp932(relative) != native) {
        line.nativeText = "　・" + native + " （" + Utf8ForDisplay(state) + "）";
    }
    return line;
}

// Expects `part.lines` to hold its empty first line already. Adds a line for a file that is held
// open or was saved after the start, then the problems, and last either the heading or the
// "nothing saved" state.
void SurveyPracticalPart(PracticalRun& run, const PartConfig& config, PartSurvey& part) {
    // The file list is passed by value, so excluding files for this part leaves the shared listing
    // whole for the next one.
    const std::vector<AnswerFile> candidates =
        WithoutExcludedFiles(run.folder, part.number, run.Listing().files);
    run.LearnTimes(candidates);
    for (const AnswerFile& file : candidates) {
        // `at` cannot throw here: LearnTimes has just entered all the candidates.
        const AnswerFileTime& time = run.times.at(file.nativePath);
        Text state;
        if (!time) {
            // Without a time there is nothing to compare with the start, so the file is listed
            // whatever the start is, and it counts as a file of the part.
            state = Sjis(kStateHeldOpen);
        } else {
            const Text formatted = FormatUpdateTime(*time);
            // Plain byte-wise comparison: only files saved strictly after the
            // start are the examinee's answers, and an empty start lists none.
            const Text& start = run.ExamStart();
            // Byte order is time order because the fields are zero-padded and run from year to
            // second. Seconds are cut to even before this: with a start of 10:00:00, a file saved
            // at 10:00:01 reads 10:00:00 and is skipped, one saved at 10:00:02 is listed.
            if (start.empty() || !(formatted > start)) continue;
            static const Text updated = Sjis(kStateUpdated);
            state = updated + formatted;
        }
        part.lines.push_back(Line(FileLine(file.relativePath, state)));
        ++part.fileCount;
    }

    // Problems skip both the exclusion list and the time test, so they appear under each practical
    // part that is shown.
    for (const TreeItem& item : run.Listing().problems) {
        part.lines.push_back(ProblemLine(item));
        ++part.fileCount;
        // Such an item cannot go into the submission file; should anything
        // let the hand-over past the open-file check, the part still asks.
        part.needsConfirmation = true;
    }

    // Nothing listed means one of two things: the part was not started, or it was started and
    // nothing was saved. The second case alone sets a notice, worded by the exam type.
    if (part.fileCount == 0) {
        part.needsConfirmation = true;
        if (config.started != "1") {
            part.lines.push_back(Line(Sjis("　　未受験")));
        } else {
            part.lines.push_back(Line(Sjis("　"), kRed));
            part.notice =
                config.examType == "3" ? NotSavedNotice::kListedOnly : NotSavedNotice::kStandard;
        }
    } else {
        // Goes in behind the empty first line and ahead of the files: "", heading, first file.
        // With `lines` empty, begin() + 1 would be out of range.
        part.lines.insert(part.lines.begin() + 1,
                          Line(Sjis("　採点対象ファイル(「実技用」フォルダーに保存したファイル)")));
    }
}

// Sorts `items` by `keys` (one per item, FileListSortKey), ties by the bytes
// of the path `pathOf` gives, as ListFiles sorts.
template <typename Item, typename PathOf>
void SortAlong(std::vector<Item>& items, const std::vector<std::wstring>& keys, PathOf pathOf) {
    // Indices are sorted instead of the items, so that `keys` keeps matching by position while the
    // sort runs. Keys c, a, b give the order 1, 2, 0.
    std::vector<std::size_t> order(items.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (keys[a] != keys[b]) return keys[a] < keys[b];
        return pathOf(items[a]) < pathOf(items[b]);
    });
    // `order` names each index once, so no item is moved from twice.
    std::vector<Item> sorted;
    sorted.reserve(items.size());
    for (const std::size_t i : order) sorted.push_back(std::move(items[i]));
    items = std::move(sorted);
}

}  // namespace

// Slot i carries part number i + 1; the survey compares that number with the part count and builds
// the system\<n> paths from it.
AnswerSurvey::AnswerSurvey() {
    for (int n = 1; n <= kPartSlots; ++n) parts[static_cast<std::size_t>(n - 1)].number = n;
}

Text NoticeFirstLine(NotSavedNotice notice) {
    if (notice == NotSavedNotice::kNone) return {};
    return Sjis(
        "作成したファイルが｢実技用｣フォルダーに保存されていません。ファイルを保存してください。");
}

Text NoticeSecondLine(NotSavedNotice notice) {
    switch (notice) {
        case NotSavedNotice::kStandard:
            return Sjis("※ここに保存されていないファイルは採点の対象とはなりません。");
        case NotSavedNotice::kListedOnly:
            return Sjis("※ここに表示されていないファイルは採点の対象とはなりません。");
        case NotSavedNotice::kNone:
            break;
    }
    return {};
}

Text RenameStateText() {
    return ProblemText(TreeItemState::kNoShiftJisName);
}

PartConfig ReadPartConfig(const ProgramFolder& folder, int partNumber) {
    KitIniReader ini(folder);
    return ReadPartConfig(ini, partNumber);
}

PartConfig ReadPartConfig(KitIniReader& ini, int partNumber) {
    const Text setup = PartIniPath(partNumber, "setup.ini");
    const Text section = Sjis("基本情報");
    // The values must stand in the order of PartConfig's members. All four are Text, so a swapped
    // pair would still compile.
    return PartConfig{
        ini.Read(setup, section, Sjis("試験区分")), ini.Read(setup, section, Sjis("受験タイプ")),
        ini.Read(setup, section, Sjis("部種名称")), ini.Read(setup, section, Sjis("試験開始"))};
}

int ReadPartCount(const ProgramFolder& folder) {
    KitIniReader ini(folder);
    return ReadPartCountSetting(ini).written;
}

Text PracticalFolder(const ProgramFolder& folder) {
    return folder.Join(Sjis("実技用"));
}

PracticalFolderListing ListPracticalFolder(const ProgramFolder& folder) {
    PracticalFolderListing listing;
    const auto root = NativePath(PracticalFolder(folder));
    const auto kit = NativePath(folder.path);
    // Without a native form of either path there is nothing to walk, and the listing stays empty.
    if (!root || !kit) return listing;
    const Text prefix = PracticalFolder(folder) + "\\";
    std::vector<std::wstring> fileKeys;
    std::vector<std::wstring> problemKeys;
    // Item by item as the walk meets them: the whole walk is never held.
    WalkFileTree(*root, *kit, [&](TreeItem& item) {
        // Only files are dropped for being hidden; a hidden folder with a problem is still
        // reported.
        const bool hiddenFile = !item.isFolder && (item.attributes & attr::kHidden) != 0;
        if (item.state == TreeItemState::kFile) {
            // Mask 63 with plain files accepted: every file that is not hidden
            // and has the read-only, system or archive bit, no bit, or only
            // the normal bit and some content.
            if (!PassesAttributeTest(item.attributes, item.sizeBytes, 63, true)) return;
            // Braced initialisers run from left to right: `path` is built from the relative path
            // before that is moved away. Reordering AnswerFile's members would break this.
            AnswerFile file{prefix + item.relativePath, std::move(item.relativePath),
                            std::move(item.nativePath)};
            fileKeys.push_back(FileListSortKey(file.path));
            listing.files.push_back(std::move(file));
        } else if (item.state != TreeItemState::kDanglingLink && !hiddenFile) {
            // The key has to be taken before the item is moved, and pushed together with it, as
            // SortAlong pairs the two by position.
            problemKeys.push_back(FileListSortKey(prefix + item.relativePath));
            listing.problems.push_back(std::move(item));
        }
    });
    SortAlong(listing.files, fileKeys, [](const AnswerFile& f) -> const Text& { return f.path; });
    // The relative path serves for ties as well as the full one would, the prefix being the same
    // for all items.
    SortAlong(listing.problems, problemKeys,
              [](const TreeItem& item) -> const Text& { return item.relativePath; });
    return listing;
}

std::vector<AnswerFile> WithoutExcludedFiles(const ProgramFolder& folder, int partNumber,
                                             std::vector<AnswerFile> files) {
    std::unordered_set<Text> excluded;
    for (const IniKeyValue& entry : ReadIniSection(
             folder, PartIniPath(partNumber, "update_check.ini"), Sjis("更新チェック"))) {
        // The entry's value names the file, its key plays no part: 1=sample.txt excludes
        // sample.txt.
        excluded.insert(entry.value);
    }
    if (excluded.empty()) return files;
    std::erase_if(files,
                  [&](const AnswerFile& file) { return excluded.contains(file.relativePath); });
    return files;
}

std::vector<AnswerFile> ListAnswerCandidates(const ProgramFolder& folder, int partNumber) {
    return WithoutExcludedFiles(folder, partNumber, ListPracticalFolder(folder).files);
}

// The returned question keeps references to `folder` and `runningApps`, so both must outlive it
// and its copies.
OfficeRunningQuestion OfficeSuiteRunning(const ProgramFolder& folder,
                                         const RunningApps& runningApps) {
    // Shared, so that copies of the std::function use one answer. Once found it stays: an office
    // started later goes unseen by this question.
    auto answer = std::make_shared<std::optional<bool>>();
    return [&folder, &runningApps, answer]() {
        if (!*answer) {
            std::vector<std::string> names;
            const Text kitApp =
                ReadIniString(folder, "system\\system.ini", Sjis("基本情報"), "APP");
            for (const Text& app :
                 {Text("Excel.Application"), Text("Word.Application"),
                  Text("PowerPoint.Application"), Text("Access.Application"), kitApp}) {
                for (std::string& name : OfficeProcessNames(folder, app)) {
                    names.push_back(std::move(name));
                }
            }
            *answer = runningApps.AnyRunning(names);
        }
        return **answer;
    };
}

std::vector<AnswerFileTime> ReadAnswerFileTimes(const std::vector<std::string>& nativePaths,
                                                const OpenFileProbe& probe,
                                                const OfficeRunningQuestion& officeRunning) {
    std::vector<AnswerFileTime> times;
    times.reserve(nativePaths.size());
    for (const ProbedFile& file : probe.Examine(nativePaths)) {
        AnswerFileTime time;
        // The order matters: the process list is not asked for unless a lock file was met, and an
        // empty question, which would throw if called, counts as "not running".
        const bool lockCounts = file.officeLockFile && officeRunning && officeRunning();
        if (file.hold == FileHold::kFree && file.lastWrite && !lockCounts) {
            time = file.lastWrite;
            // The precision of the file dates the kit compares with.
            time->second -= time->second % 2;
        }
        // Pushed even when empty, since callers match times to paths by position.
        times.push_back(time);
    }
    return times;
}

AnswerFileTime ReadAnswerFileTime(const std::string& nativePath, const OpenFileProbe& probe,
                                  const OfficeRunningQuestion& officeRunning) {
    // front() relies on the probe giving a result for the one path passed.
    return ReadAnswerFileTimes({nativePath}, probe, officeRunning).front();
}

Text FormatUpdateTime(const LocalTime& time) {
    char text[64];
    // Keep the width and the zero padding: SurveyPracticalPart compares this text byte by byte
    // with the exam start.
    std::snprintf(text, sizeof text, "%04d/%02d/%02d %02d:%02d:%02d", time.year, time.month,
                  time.day, time.hour, time.minute, time.second);
    return text;
}

AnswerSurvey SurveyAnswerFiles(const ProgramFolder& folder, const AnswerServices& services) {
    AnswerSurvey survey;
    KitIniReader ini(folder);
    survey.partCount = ReadPartCountSetting(ini).written;
    PracticalRun run{
        folder, ini, services.openFiles, OfficeSuiteRunning(folder, services.runningApps), {},
        {},     {}};
    for (PartSurvey& part : survey.parts) {
        // A count of 0 hides all five slots, and a count of 7 shows all five.
        if (part.number > survey.partCount) continue;
        part.shown = true;
        part.lines.push_back(Line({}));
        const PartConfig config = ReadPartConfig(ini, part.number);
        if (config.kind == "2" && config.examType == "3") survey.checkMode = true;
        if (config.kind == "1") {
            part.kind = PartKind::kKnowledge;
            part.title = config.title;
            // For a knowledge part the presence of a.csv decides; its content is not read.
            if (FileExists(folder.Join(PartIniPath(part.number, "a.csv")))) {
                part.lines.push_back(Line(Sjis("　　受験済み")));
            } else {
                part.lines.push_back(Line(Sjis("　　未受験")));
                part.needsConfirmation = true;
            }
        } else if (config.kind == "2") {
            part.kind = PartKind::kPractical;
            part.title = config.title;
            // The slots run in ascending order, so the last one to write here is the highest.
            survey.lastPracticalPart = part.number;
            SurveyPracticalPart(run, config, part);
        }
    }
    return survey;
}

}  // namespace teishutsu
