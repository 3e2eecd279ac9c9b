// The examinee's entry on the registration screen, without the screen: the
// six checks run before the examinee moves on, the birth-date lists, and the
// saved form in section 受験者情報 of system\shiken.ini. The screen only
// copies texts and selections in and out of these functions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "common/coded_message.h"
#include "common/kit_ini.h"
#include "platform/clock.h"
#include "platform/text.h"

namespace teishutsu {

enum class EntryField {
    kVenueCode,
    kExamineeNumber,
    kSurname,
    kGivenName,
    kBirthYear,
    kBirthMonth,
    kBirthDay,
};

enum class Gender { kNone, kMale, kFemale };

// The entry as the screen holds it (CP932). The birth date is given by the
// values of the chosen drop-down entries ("1990", "2", "28"), empty when
// nothing is chosen.
struct CandidateEntry {
    Text venueCode;       // as typed
    Text examineeNumber;  // as typed
    Text surname;         // as typed
    Text givenName;       // as typed, blanks included
    Text birthYear;
    Text birthMonth;
    Text birthDay;
    Gender gender = Gender::kNone;
    // Text fields that hold a character with no CP932 form (some rare kanji
    // an input method offers). Their Text is then not the typed text: the
    // checks refuse them and the save fails rather than store a changed name.
    std::vector<EntryField> withoutCp932Form;

    bool HasCp932Form(EntryField field) const;
};

// What the first failing check found: the coded message and the field that
// gets the focus (none for the gender).
struct EntryProblem {
    Text message;
    std::optional<EntryField> focus;
};

// The checks in order: venue code, examinee number, surname, given name,
// birth date, gender. Nothing when every check passes.
std::optional<EntryProblem> FindEntryProblem(const CandidateEntry& entry);

// The given name as stored: bytes of code 32 or below (space and control
// characters) removed from both ends; a full-width space stays.
Text TrimGivenName(const Text& givenName);

// A drop-down's item texts and, at the same index, the plain value each item
// stands for.
struct ChoiceList {
    std::vector<Text> items;
    std::vector<Text> values;
};

// One key of section 年度: the year an era begins (as written) and its name.
struct EraStart {
    Text year;
    Text name;
};

// The years a birth-year list may hold, and how many of them at most.
inline constexpr std::int32_t kFirstBirthYear = 1;
inline constexpr std::int32_t kLastBirthYear = 9999;
inline constexpr std::int32_t kMaxBirthYears = 3000;

// The birth years from `lastYear` down to `firstYear`, newest first, each
// labelled with the era of the last `eras` entry (in the given order) that
// began in or before it: "1990 (平成02)年", or "1900 年" when none applies.
// An era year above 99 is written with all its digits. Empty when
// `firstYear` is after `lastYear`. Throws Error naming the entry when an era
// year, `firstYear` or `lastYear` is not a whole number, when `firstYear` or
// `lastYear` is not a year from kFirstBirthYear to kLastBirthYear, or when
// the list would be longer than kMaxBirthYears.
ChoiceList BuildBirthYearList(const std::vector<EraStart>& eras, const Text& firstYear,
                              const Text& lastYear);

// BuildBirthYearList from program folder + system\system.ini: the keys of
// section 年度 in file order, 開始 (default "1900") and 終了 (default the
// year of `clock`) of section 生年月日.
ChoiceList ReadBirthYearList(const ProgramFolder& folder, const Clock& clock = SystemClock());

// "01月" to "12月" with the values "1" to "12".
ChoiceList BuildMonthList();

// "01日" up to the last day of the month with the values "1" to "28"…"31",
// for a year and month value as the lists hold them. Empty when the two do
// not name a month of the years 1 to 9999.
ChoiceList BuildDayList(const Text& yearValue, const Text& monthValue);

// The day to select after the day list was rebuilt: the one selected before,
// or the last day when the new month is shorter; -1 stays -1 (no selection).
int KeptDayIndex(int previousIndex, std::size_t dayCount);

// The index of `value` in `values`, or -1.
int IndexOfValue(const std::vector<Text>& values, const Text& value);

// Where the entry is kept.
Text EntryIniPath();  // system\shiken.ini, relative to the program folder
Text EntrySection();  // 受験者情報

// Writes 会場コード, 受験番号, 姓, 名 (trimmed), then 年, 月, 日 and 性別 when they
// have a value, one WriteIniString each, in that order. The first failure
// stops it and is thrown (keys written before it stay written); a text field
// without a CP932 form fails at its key.
void WriteCandidateEntry(const ProgramFolder& folder, const CandidateEntry& entry,
                         const RetryWait& wait = SleepFor);

// The screen's SaveEntry: WriteCandidateEntry, and on failure the log line
// "TSMain：E11システム情報の書き込みに失敗しました。<error>", the coded message
// with the error as detail, and false.
bool SaveCandidateEntry(const ProgramFolder& folder, const CandidateEntry& entry,
                        MessagePresenter& presenter, void* owner,
                        const Clock& clock = SystemClock(), const RetryWait& wait = SleepFor);

// The saved entry as read back: the eight keys' texts (empty when missing);
// 性別 "1" is male, "2" female, anything else kNone (leave the choice alone).
CandidateEntry ReadSavedEntry(const ProgramFolder& folder);

}  // namespace teishutsu
