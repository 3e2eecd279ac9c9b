#include "common/candidate_entry.h"

#include <algorithm>
#include <string>

#include "common/app_log.h"
#include "common/date_number.h"
#include "common/error.h"
#include "common/ini_file.h"
#include "common/int_or_default.h"
#include "common/messages.h"

namespace teishutsu {
namespace {

// The venue code and examinee number checks ask IntOrDefault for a default no
// real code or number has; a text that gives it back did not convert.
constexpr std::int32_t kVenueCodeNotNumeric = 999999;
constexpr std::int32_t kExamineeNumberNotNumeric = -999999;
constexpr std::size_t kVenueCodeBytes = 5;

Text SystemIniPath() {
    return "system\\system.ini";
}

bool IsAllSingleByte(const Text& text) {
    for (std::size_t position = 0; position < text.size(); ++position) {
        if (CharacterWidthAt(text, position) != 1) return false;
    }
    return true;
}

std::optional<EntryProblem> CheckVenueCode(const CandidateEntry& entry) {
    const Text& code = entry.venueCode;
    if (code.empty() && entry.HasCp932Form(EntryField::kVenueCode)) {
        return EntryProblem{messages::VenueCodeEmpty(), EntryField::kVenueCode};
    }
    const bool passes = entry.HasCp932Form(EntryField::kVenueCode) && IsAllSingleByte(code) &&
                        code.size() == kVenueCodeBytes &&
                        IntOrDefault(code, kVenueCodeNotNumeric) != kVenueCodeNotNumeric;
    if (passes) return std::nullopt;
    return EntryProblem{messages::VenueCodeNotFiveHalfWidth(), EntryField::kVenueCode};
}

std::optional<EntryProblem> CheckExamineeNumber(const CandidateEntry& entry) {
    const Text& number = entry.examineeNumber;
    if (number.empty() && entry.HasCp932Form(EntryField::kExamineeNumber)) {
        return EntryProblem{messages::ExamineeNumberEmpty(), EntryField::kExamineeNumber};
    }
    if (entry.HasCp932Form(EntryField::kExamineeNumber) &&
        IntOrDefault(number, kExamineeNumberNotNumeric) != kExamineeNumberNotNumeric) {
        return std::nullopt;
    }
    return EntryProblem{messages::ExamineeNumberNotNumeric(), EntryField::kExamineeNumber};
}

// A control character (a line break pasted with the name) cannot be stored
// in the INI file, and no name holds one. A trail byte of a double-byte
// character is never below 0x40, so the bytes can be looked at one by one.
bool HasControlCharacter(const Text& text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}

// Blanks count as a name: only an empty field fails. `stored` is the name as
// it would be saved (the given name loses blanks and controls at its ends);
// a control character left in it is refused like a character without a
// Shift_JIS form.
std::optional<EntryProblem> CheckName(const CandidateEntry& entry, EntryField field,
                                      const Text& name, const Text& stored, Text emptyMessage,
                                      Text withoutCp932Message) {
    if (!entry.HasCp932Form(field) || HasControlCharacter(stored)) {
        return EntryProblem{std::move(withoutCp932Message), field};
    }
    if (name.empty()) return EntryProblem{std::move(emptyMessage), field};
    return std::nullopt;
}

std::optional<EntryProblem> CheckBirthDate(const CandidateEntry& entry) {
    std::optional<EntryField> missing;
    if (entry.birthYear.empty()) {
        missing = EntryField::kBirthYear;
    } else if (entry.birthMonth.empty()) {
        missing = EntryField::kBirthMonth;
    } else if (entry.birthDay.empty()) {
        missing = EntryField::kBirthDay;
    }
    if (!missing) return std::nullopt;
    return EntryProblem{messages::BirthDateIncomplete(), missing};
}

std::optional<EntryProblem> CheckGender(const CandidateEntry& entry) {
    if (entry.gender != Gender::kNone) return std::nullopt;
    return EntryProblem{messages::GenderNotChosen(), std::nullopt};
}

// The strict conversion of the birth-year settings; `notWhole` is the error
// that names the setting.
std::int32_t YearSetting(const Text& text, const Text& notWhole) {
    const std::optional<std::int32_t> value = ParseInt32(text);
    if (!value) throw Error(notWhole);
    return *value;
}

Text EraYearText(std::int64_t eraYear) {
    const Text digits = std::to_string(eraYear);
    // ZeroPadDigits keeps the rightmost two digits; a longer year is shown whole.
    return digits.size() > 2 ? digits : ZeroPadDigits(digits, 2);
}

void WriteEntryKey(const ProgramFolder& folder, const Text& key, const Text& value,
                   bool hasCp932Form, const RetryWait& wait) {
    if (!hasCp932Form) {
        throw Error(messages::EntryValueWithoutSjis(key));
    }
    WriteIniString(folder, EntryIniPath(), EntrySection(), key, value, wait);
}

}  // namespace

bool CandidateEntry::HasCp932Form(EntryField field) const {
    return std::find(withoutCp932Form.begin(), withoutCp932Form.end(), field) ==
           withoutCp932Form.end();
}

std::optional<EntryProblem> FindEntryProblem(const CandidateEntry& entry) {
    if (auto problem = CheckVenueCode(entry)) return problem;
    if (auto problem = CheckExamineeNumber(entry)) return problem;
    if (auto problem = CheckName(entry, EntryField::kSurname, entry.surname, entry.surname,
                                 messages::SurnameEmpty(), messages::SurnameWithoutSjis())) {
        return problem;
    }
    if (auto problem = CheckName(entry, EntryField::kGivenName, entry.givenName,
                                 TrimGivenName(entry.givenName), messages::GivenNameEmpty(),
                                 messages::GivenNameWithoutSjis())) {
        return problem;
    }
    if (auto problem = CheckBirthDate(entry)) return problem;
    return CheckGender(entry);
}

Text TrimGivenName(const Text& givenName) {
    // A trail byte of a double-byte character is never below 0x40, so cutting
    // bytes of 32 or below never splits a character.
    const auto isBlank = [](char byte) { return static_cast<unsigned char>(byte) <= 32; };
    const auto first = std::find_if_not(givenName.begin(), givenName.end(), isBlank);
    const auto last = std::find_if_not(givenName.rbegin(), givenName.rend(), isBlank).base();
    return first < last ? Text(first, last) : Text();
}

ChoiceList BuildBirthYearList(const std::vector<EraStart>& eras, const Text& firstYear,
                              const Text& lastYear) {
    std::vector<std::int32_t> eraYears;
    eraYears.reserve(eras.size());
    for (const EraStart& era : eras) {
        eraYears.push_back(
            YearSetting(era.year, messages::EraYearNotWhole(SystemIniPath(), era.year)));
    }
    const std::int32_t first =
        YearSetting(firstYear, messages::FirstBirthYearNotWhole(SystemIniPath(), firstYear));
    const std::int32_t last =
        YearSetting(lastYear, messages::LastBirthYearNotWhole(SystemIniPath(), lastYear));
    // One value once asked for a list of two billion years: the years a date
    // can hold, and a list a person can scroll.
    if (first < kFirstBirthYear || first > kLastBirthYear) {
        throw Error(messages::BirthYearOutOfRange(SystemIniPath(), Sjis("開始"), firstYear));
    }
    if (last < kFirstBirthYear || last > kLastBirthYear) {
        throw Error(messages::BirthYearOutOfRange(SystemIniPath(), Sjis("終了"), lastYear));
    }
    if (last - first >= kMaxBirthYears) {
        throw Error(
            messages::BirthYearRangeTooLong(SystemIniPath(), firstYear, lastYear, kMaxBirthYears));
    }

    // The era of each year: the last key in file order that began in or
    // before it. Each key marks the first listed year it can label, and a
    // walk up the years keeps the latest key marked so far.
    std::vector<std::optional<std::size_t>> eraOf(
        last >= first ? static_cast<std::size_t>(last - first + 1) : 0);
    for (std::size_t index = 0; index < eraYears.size(); ++index) {
        if (eraYears[index] > last || eraOf.empty()) continue;
        const auto slot = static_cast<std::size_t>(std::max(eraYears[index], first) - first);
        eraOf[slot] = index;
    }
    for (std::size_t slot = 1; slot < eraOf.size(); ++slot) {
        if (eraOf[slot - 1] && (!eraOf[slot] || *eraOf[slot] < *eraOf[slot - 1])) {
            eraOf[slot] = eraOf[slot - 1];
        }
    }

    ChoiceList list;
    for (std::int32_t year = last; year >= first; --year) {
        const std::optional<std::size_t> era = eraOf[static_cast<std::size_t>(year - first)];
        const Text yearText = std::to_string(year);
        if (era) {
            list.items.push_back(yearText + " (" + eras[*era].name +
                                 EraYearText(year - eraYears[*era] + 1) + Sjis(")年"));
        } else {
            list.items.push_back(yearText + Sjis(" 年"));
        }
        list.values.push_back(yearText);
    }
    return list;
}

ChoiceList ReadBirthYearList(const ProgramFolder& folder, const Clock& clock) {
    std::vector<EraStart> eras;
    for (IniKeyValue& entry : ReadIniSection(folder, SystemIniPath(), Sjis("年度"))) {
        eras.push_back(EraStart{std::move(entry.key), std::move(entry.value)});
    }
    const Text rangeSection = Sjis("生年月日");
    const Text thisYear = std::to_string(clock.Now().year);
    return BuildBirthYearList(
        eras, ReadIniValue(folder, SystemIniPath(), rangeSection, Sjis("開始"), "1900"),
        ReadIniValue(folder, SystemIniPath(), rangeSection, Sjis("終了"), thisYear));
}

ChoiceList BuildMonthList() {
    ChoiceList list;
    for (int month = 1; month <= 12; ++month) {
        list.values.push_back(std::to_string(month));
        list.items.push_back(ZeroPadDigits(std::to_string(month), 2) + Sjis("月"));
    }
    return list;
}

ChoiceList BuildDayList(const Text& yearValue, const Text& monthValue) {
    const Text lastDay = LastValidDay(yearValue + "/" + ZeroPadDigits(monthValue, 2));
    // "yyyy/mm/dd", or "0000/00/00" when the month is not valid.
    const std::int32_t dayCount = IntOrDefault(lastDay.substr(lastDay.size() - 2), 0);
    ChoiceList list;
    for (std::int32_t day = 1; day <= dayCount; ++day) {
        list.values.push_back(std::to_string(day));
        list.items.push_back(ZeroPadDigits(std::to_string(day), 2) + Sjis("日"));
    }
    return list;
}

int KeptDayIndex(int previousIndex, std::size_t dayCount) {
    if (previousIndex < 0) return -1;
    return std::min(previousIndex, static_cast<int>(dayCount) - 1);
}

int IndexOfValue(const std::vector<Text>& values, const Text& value) {
    const auto found = std::find(values.begin(), values.end(), value);
    return found == values.end() ? -1 : static_cast<int>(found - values.begin());
}

Text EntryIniPath() {
    return "system\\shiken.ini";
}
Text EntrySection() {
    return Sjis("受験者情報");
}

void WriteCandidateEntry(const ProgramFolder& folder, const CandidateEntry& entry,
                         const RetryWait& wait) {
    WriteEntryKey(folder, Sjis("会場コード"), entry.venueCode,
                  entry.HasCp932Form(EntryField::kVenueCode), wait);
    WriteEntryKey(folder, Sjis("受験番号"), entry.examineeNumber,
                  entry.HasCp932Form(EntryField::kExamineeNumber), wait);
    WriteEntryKey(folder, Sjis("姓"), entry.surname, entry.HasCp932Form(EntryField::kSurname),
                  wait);
    WriteEntryKey(folder, Sjis("名"), TrimGivenName(entry.givenName),
                  entry.HasCp932Form(EntryField::kGivenName), wait);
    if (!entry.birthYear.empty()) WriteEntryKey(folder, Sjis("年"), entry.birthYear, true, wait);
    if (!entry.birthMonth.empty()) WriteEntryKey(folder, Sjis("月"), entry.birthMonth, true, wait);
    if (!entry.birthDay.empty()) WriteEntryKey(folder, Sjis("日"), entry.birthDay, true, wait);
    if (entry.gender != Gender::kNone) {
        WriteEntryKey(folder, Sjis("性別"), entry.gender == Gender::kMale ? "1" : "2", true, wait);
    }
}

bool SaveCandidateEntry(const ProgramFolder& folder, const CandidateEntry& entry,
                        MessagePresenter& presenter, void* owner, const Clock& clock,
                        const RetryWait& wait) {
    try {
        WriteCandidateEntry(folder, entry, wait);
        return true;
    } catch (const Error& error) {
        AppendLog(folder, log_lines::TSMainEntryWriteFailed(error.text()), {}, "log.txt", clock);
        ShowCodedMessage(presenter, owner, messages::EntryWriteFailed(), error.text());
        return false;
    }
}

CandidateEntry ReadSavedEntry(const ProgramFolder& folder) {
    const auto read = [&](const char* key) {
        return ReadIniString(folder, EntryIniPath(), EntrySection(), Sjis(key));
    };
    CandidateEntry entry;
    entry.venueCode = read("会場コード");
    entry.examineeNumber = read("受験番号");
    entry.surname = read("姓");
    entry.givenName = read("名");
    entry.birthYear = read("年");
    entry.birthMonth = read("月");
    entry.birthDay = read("日");
    const Text gender = read("性別");
    entry.gender = gender == "1" ? Gender::kMale : gender == "2" ? Gender::kFemale : Gender::kNone;
    return entry;
}

}  // namespace teishutsu
