// The examinee's entry between the controls and the kit: the checks, the
// birth-date drop-downs and their value lists, saving and loading. The rules
// themselves live in common/candidate_entry.h; this file only copies texts
// and selections.
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

#include "common/error.h"
#include "common/messages.h"
#include "screens/qt_message_presenter.h"
#include "screens/qt_text.h"
#include "screens/tsmain_screen.h"

namespace teishutsu {
namespace {

// Replaces a list's items and leaves none selected. Item i must belong to entry i of the matching
// value vector, which the callers replace right after this call.
void ReplaceItems(QComboBox& list, const std::vector<Text>& items) {
    QStringList texts;
    texts.reserve(static_cast<qsizetype>(items.size()));
    for (const Text& item : items) texts.append(QStringFromText(item));
    list.clear();
    list.addItems(texts);
    // Filling an empty list selects its first item; the design's lists start
    // with nothing selected.
    list.setCurrentIndex(-1);
}

// The value behind the selected item, or empty when nothing is selected.
Text SelectedValue(const QComboBox& list, const std::vector<Text>& values) {
    // The index is -1 when nothing is selected. The upper check also covers the moment during a
    // refill when the list already has items but its value vector is still empty.
    const int index = list.currentIndex();
    if (index < 0 || static_cast<std::size_t>(index) >= values.size()) return {};
    return values[static_cast<std::size_t>(index)];
}

}  // namespace

// Reports just the one problem FindEntryProblem returns. A problem need not belong to a field; the
// focus then stays where it is. Otherwise the focus moves before the message is shown.
bool TfrmTSMain::ValidateEntry() {
    const std::optional<EntryProblem> problem = FindEntryProblem(CurrentEntry());
    if (!problem) return true;
    if (problem->focus) FieldControl(*problem->focus)->setFocus(Qt::OtherFocusReason);
    ShowCodedMessage(*services_.messages, MessageOwner(this), problem->message);
    return false;
}

// Saves the controls' present contents without checking them; the checks are in ValidateEntry.
bool TfrmTSMain::SaveEntry() {
    return SaveCandidateEntry(services_.folder, CurrentEntry(), *services_.messages,
                              MessageOwner(this), *services_.clock, retryWait_);
}

// Fills years and months only, as the days depend on both and are left to FillDayList. It has to
// run before LoadSavedEntry, which looks up the saved year and month in the vectors filled here.
void TfrmTSMain::FillBirthDateLists() {
    YearValues.clear();
    MonthValues.clear();
    YearCmb->clear();
    MonthCmb->clear();

    // Declared outside the try so that a failed read carries on with an empty list and the months
    // are still filled.
    ChoiceList years;
    try {
        years = ReadBirthYearList(services_.folder, *services_.clock);
    } catch (const Error& error) {
        // The kit's settings are broken; the year list stays empty (so the
        // entry cannot pass) and the screen can still be closed.
        ShowAfterShow(messages::BirthYearListFailed(), error.text());
    }
    ReplaceItems(*YearCmb, years.items);
    YearValues = std::move(years.values);

    ChoiceList months = BuildMonthList();
    ReplaceItems(*MonthCmb, months.items);
    MonthValues = std::move(months.values);
}

// Rebuilds the days for the selected year and month; while either is missing there are no days to
// choose from.
void TfrmTSMain::FillDayList() {
    const Text year = SelectedValue(*YearCmb, YearValues);
    const Text month = SelectedValue(*MonthCmb, MonthValues);
    if (year.empty() || month.empty()) {
        DayValues.clear();
        DayCmb->clear();
        return;
    }
    // Read before the refill, because ReplaceItems resets the selection to -1. KeptDayIndex then
    // settles the new selection from this index and the new number of days.
    const int previousDay = DayCmb->currentIndex();
    ChoiceList days = BuildDayList(year, month);
    DayValues.clear();
    ReplaceItems(*DayCmb, days.items);
    DayValues = std::move(days.values);
    DayCmb->setCurrentIndex(KeptDayIndex(previousDay, DayValues.size()));
}

// The order matters: year and month are selected first, FillDayList builds the days from them, and
// only then can the saved day be found in DayValues. That last selection replaces whatever
// FillDayList kept.
void TfrmTSMain::LoadSavedEntry() {
    const CandidateEntry saved = ReadSavedEntry(services_.folder);
    KaiCdEdt->setText(QStringFromText(saved.venueCode));
    JuBanEdt->setText(QStringFromText(saved.examineeNumber));
    SeiEdt->setText(QStringFromText(saved.surname));
    MeiEdt->setText(QStringFromText(saved.givenName));
    YearCmb->setCurrentIndex(IndexOfValue(YearValues, saved.birthYear));
    MonthCmb->setCurrentIndex(IndexOfValue(MonthValues, saved.birthMonth));
    // Any other saved value leaves the choice as it is.
    if (saved.gender == Gender::kMale) ManRdo->setChecked(true);
    if (saved.gender == Gender::kFemale) WomanRdo->setChecked(true);
    FillDayList();
    DayCmb->setCurrentIndex(IndexOfValue(DayValues, saved.birthDay));
}

// Collects the controls' contents for checking, saving and the confirmation request alike. A text
// that cannot be converted leaves its member empty and its field is listed in withoutCp932Form,
// which tells it apart from a field left blank.
CandidateEntry TfrmTSMain::CurrentEntry() const {
    CandidateEntry entry;
    const auto take = [&entry](const QLineEdit& edit, Text& into, EntryField field) {
        if (std::optional<Text> text = TextFromQString(edit.text())) {
            into = std::move(*text);
        } else {
            entry.withoutCp932Form.push_back(field);
        }
    };
    take(*KaiCdEdt, entry.venueCode, EntryField::kVenueCode);
    take(*JuBanEdt, entry.examineeNumber, EntryField::kExamineeNumber);
    take(*SeiEdt, entry.surname, EntryField::kSurname);
    take(*MeiEdt, entry.givenName, EntryField::kGivenName);
    // The birth date is taken from the value vectors, not from the texts the lists display, and a
    // part with no selection stays empty.
    entry.birthYear = SelectedValue(*YearCmb, YearValues);
    entry.birthMonth = SelectedValue(*MonthCmb, MonthValues);
    entry.birthDay = SelectedValue(*DayCmb, DayValues);
    entry.gender = ManRdo->isChecked()     ? Gender::kMale
                   : WomanRdo->isChecked() ? Gender::kFemale
                                           : Gender::kNone;
    return entry;
}

// Does not pass on withoutCp932Form, so a text that could not be converted arrives in the request
// as an empty one.
ConfirmationRequest TfrmTSMain::MakeConfirmationRequest() const {
    const CandidateEntry entry = CurrentEntry();
    ConfirmationRequest request;
    request.KaiCd = entry.venueCode;
    request.JuBan = entry.examineeNumber;
    request.Sei = entry.surname;
    request.Mei = entry.givenName;
    request.Seibetu = ManRdo->isChecked() ? Sjis("男") : Sjis("女");
    request.BirthYear = entry.birthYear;
    request.BirthMonth = entry.birthMonth;
    request.BirthDay = entry.birthDay;
    // The size is this screen's at the time of the call, so a later resize is not reflected in the
    // request.
    request.CallerHeight = height();
    request.CallerWidth = width();
    return request;
}

// Gives ValidateEntry the control to focus. A new EntryField needs a case of its own here, or the
// focus goes to the venue code.
QWidget* TfrmTSMain::FieldControl(EntryField field) const {
    switch (field) {
        case EntryField::kVenueCode:
            return KaiCdEdt;
        case EntryField::kExamineeNumber:
            return JuBanEdt;
        case EntryField::kSurname:
            return SeiEdt;
        case EntryField::kGivenName:
            return MeiEdt;
        case EntryField::kBirthYear:
            return YearCmb;
        case EntryField::kBirthMonth:
            return MonthCmb;
        case EntryField::kBirthDay:
            return DayCmb;
    }
    return KaiCdEdt;
}

}  // namespace teishutsu
