#include "answers/answer_survey.h"

#include <cstdio>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "common/ini_file.h"
#include "common/int_or_default.h"
#include "common/list_files.h"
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
// Names without a CP932 form
//
// They reach the survey as native UTF-8 paths, which need not even be valid
// UTF-8 (a Linux name is any bytes). The line shows the name as it is, with
// every ill-formed byte as U+FFFD so the screen can draw it; its CP932 twin
// has "?" wherever a character has no CP932 form.

// Length of the well-formed UTF-8 sequence at `index`, or 0.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t index) {
    const auto lead = static_cast<unsigned char>(text[index]);
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // no overlong forms
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (index + length > text.size()) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[index + k]);
        if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) return 0;
    }
    return length;
}

struct NameForms {
    std::string utf8;  // well-formed
    Text cp932;        // "?" where there is no CP932 form
};

NameForms FormsOfNativeName(std::string_view native) {
    NameForms forms;
    for (std::size_t i = 0; i < native.size();) {
        const std::size_t length = Utf8SequenceLength(native, i);
        if (length == 0) {
            forms.utf8 += "\xEF\xBF\xBD";
            forms.cp932 += '?';
            ++i;
            continue;
        }
        const std::string_view character = native.substr(i, length);
        forms.utf8 += character;
        forms.cp932 += Cp932FromUtf8(character).value_or("?");
        i += length;
    }
    return forms;
}

// ---------------------------------------------------------------------------
// The lines of a practical part

const char* const kStateHeldOpen = "ファイルを保存して閉じてください";
const char* const kStateUpdated = "更新日時：";
const char* const kStateRename = "名前に使用できない文字があります。名前を変更してください";

Text FileLine(const Text& relativePath, const Text& state) {
    static const Text bullet = Sjis("　・");
    static const Text open = Sjis(" （");
    static const Text close = Sjis("）");
    return bullet + relativePath + open + state + close;
}

// What one run has learned so far; the practical parts share it, since they
// all list the same folder.
struct PracticalRun {
    const ProgramFolder& folder;
    const OpenFileProbe& probe;
    std::optional<PracticalFolderListing> listing;
    std::unordered_map<Text, AnswerFileTime> times;
    std::optional<Text> examStart;

    const PracticalFolderListing& Listing() {
        if (!listing) listing = ListPracticalFolder(folder);
        return *listing;
    }

    // 試験時間 of system\shiken.ini, read once per run.
    const Text& ExamStart() {
        if (!examStart) {
            examStart =
                ReadIniString(folder, "system\\shiken.ini", Sjis("試験情報"), Sjis("試験時間"));
        }
        return *examStart;
    }

    // Each file is probed once per run, however many parts list it.
    void LearnTimes(const std::vector<Text>& paths) {
        std::vector<Text> unknown;
        for (const Text& path : paths) {
            if (!times.contains(path)) unknown.push_back(path);
        }
        const auto learned = ReadAnswerFileTimes(unknown, probe);
        for (std::size_t i = 0; i < unknown.size(); ++i) times.emplace(unknown[i], learned[i]);
    }
};

void SurveyPracticalPart(PracticalRun& run, const PartConfig& config, PartSurvey& part) {
    const Text prefix = PracticalFolder(run.folder) + "\\";
    const std::vector<Text> candidates =
        WithoutExcludedFiles(run.folder, part.number, run.Listing().paths);
    run.LearnTimes(candidates);
    for (const Text& path : candidates) {
        const AnswerFileTime& time = run.times.at(path);
        Text state;
        if (!time) {
            state = Sjis(kStateHeldOpen);
        } else {
            const Text formatted = FormatUpdateTime(*time);
            // Plain byte-wise comparison: only files saved strictly after the
            // start are the examinee's answers, and an empty start lists none.
            const Text& start = run.ExamStart();
            if (start.empty() || !(formatted > start)) continue;
            static const Text updated = Sjis(kStateUpdated);
            state = updated + formatted;
        }
        const Text relative = path.starts_with(prefix) ? path.substr(prefix.size()) : path;
        part.lines.push_back(Line(FileLine(relative, state)));
        ++part.fileCount;
    }

    const auto nativePrefix = NativePath(prefix);
    for (const std::string& native : run.Listing().unconvertible) {
        std::string relative = native;
        if (nativePrefix && relative.starts_with(*nativePrefix)) {
            relative.erase(0, nativePrefix->size());
        }
        for (char& c : relative) {
            if (c == '/') c = '\\';
        }
        const NameForms name = FormsOfNativeName(relative);
        SurveyLine line = Line(FileLine(name.cp932, Sjis(kStateRename)));
        line.nativeText = "　・" + name.utf8 + " （" + kStateRename + "）";
        part.lines.push_back(std::move(line));
        ++part.fileCount;
        // Such a file cannot go into the submission file; should anything
        // let the hand-over past the open-file check, the part still asks.
        part.needsConfirmation = true;
    }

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
        part.lines.insert(part.lines.begin() + 1,
                          Line(Sjis("　採点対象ファイル(「実技用」フォルダーに保存したファイル)")));
    }
}

}  // namespace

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
    return Sjis(kStateRename);
}

PartConfig ReadPartConfig(const ProgramFolder& folder, int partNumber) {
    const Text ini = PartIniPath(partNumber, "setup.ini");
    const Text section = Sjis("基本情報");
    return PartConfig{ReadIniString(folder, ini, section, Sjis("試験区分")),
                      ReadIniString(folder, ini, section, Sjis("受験タイプ")),
                      ReadIniString(folder, ini, section, Sjis("部種名称")),
                      ReadIniString(folder, ini, section, Sjis("試験開始"))};
}

int ReadPartCount(const ProgramFolder& folder) {
    return IntOrDefault(ReadIniString(folder, "system\\system.ini", Sjis("基本情報"), Sjis("部数")),
                        0);
}

Text PracticalFolder(const ProgramFolder& folder) {
    return folder.Join(Sjis("実技用"));
}

PracticalFolderListing ListPracticalFolder(const ProgramFolder& folder) {
    PracticalFolderListing listing;
    // Mask 63 with plain files accepted: every file that is not hidden and
    // has the read-only, system or archive bit, no bit, or only the normal
    // bit and some content.
    ListFiles(PracticalFolder(folder), 63, true, "*.*", listing.paths, true, false,
              &listing.unconvertible);
    return listing;
}

std::vector<Text> WithoutExcludedFiles(const ProgramFolder& folder, int partNumber,
                                       std::vector<Text> paths) {
    const Text prefix = PracticalFolder(folder) + "\\";
    std::unordered_set<Text> excluded;
    for (const IniKeyValue& entry : ReadIniSection(
             folder, PartIniPath(partNumber, "update_check.ini"), Sjis("更新チェック"))) {
        excluded.insert(prefix + entry.value);
    }
    if (excluded.empty()) return paths;
    std::erase_if(paths, [&](const Text& path) { return excluded.contains(path); });
    return paths;
}

std::vector<Text> ListAnswerCandidates(const ProgramFolder& folder, int partNumber) {
    return WithoutExcludedFiles(folder, partNumber, ListPracticalFolder(folder).paths);
}

std::vector<AnswerFileTime> ReadAnswerFileTimes(const std::vector<Text>& paths,
                                                const OpenFileProbe& probe) {
    std::vector<AnswerFileTime> times;
    times.reserve(paths.size());
    for (const ProbedFile& file : probe.Examine(paths)) {
        AnswerFileTime time;
        if (file.hold == FileHold::kFree && file.lastWrite) {
            time = file.lastWrite;
            // The precision of the file dates the kit compares with.
            time->second -= time->second % 2;
        }
        times.push_back(time);
    }
    return times;
}

AnswerFileTime ReadAnswerFileTime(const Text& path, const OpenFileProbe& probe) {
    return ReadAnswerFileTimes({path}, probe).front();
}

Text FormatUpdateTime(const LocalTime& time) {
    char text[64];
    std::snprintf(text, sizeof text, "%04d/%02d/%02d %02d:%02d:%02d", time.year, time.month,
                  time.day, time.hour, time.minute, time.second);
    return text;
}

AnswerSurvey SurveyAnswerFiles(const ProgramFolder& folder, const AnswerServices& services) {
    AnswerSurvey survey;
    survey.partCount = ReadPartCount(folder);
    PracticalRun run{folder, services.openFiles, {}, {}, {}};
    for (PartSurvey& part : survey.parts) {
        if (part.number > survey.partCount) continue;
        part.shown = true;
        part.lines.push_back(Line({}));
        const PartConfig config = ReadPartConfig(folder, part.number);
        if (config.kind == "2" && config.examType == "3") survey.checkMode = true;
        if (config.kind == "1") {
            part.kind = PartKind::kKnowledge;
            part.title = config.title;
            if (FileExists(folder.Join(PartIniPath(part.number, "a.csv")))) {
                part.lines.push_back(Line(Sjis("　　受験済み")));
            } else {
                part.lines.push_back(Line(Sjis("　　未受験")));
                part.needsConfirmation = true;
            }
        } else if (config.kind == "2") {
            part.kind = PartKind::kPractical;
            part.title = config.title;
            survey.lastPracticalPart = part.number;
            SurveyPracticalPart(run, config, part);
        }
    }
    return survey;
}

}  // namespace teishutsu
