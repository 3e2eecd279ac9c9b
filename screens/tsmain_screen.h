// TfrmTSMain: the registration screen and the program's main window. It shows
// the identity of the exam that was just taken, takes the examinee's entry,
// checks and saves it, and from "次へ >" leads through the confirmation
// screen, the package step and the completion screens (RegistrationFlow).
//
// The work is spread over files of one job each: tsmain_layout.cpp builds
// the controls, tsmain_exam_panel.cpp fills the exam information,
// tsmain_entry.cpp moves the entry between the controls and the kit, and
// tsmain_screen.cpp holds the handlers that move between screens.
#pragma once

#include <QKeyEvent>
#include <utility>
#include <vector>

#include "common/candidate_entry.h"
#include "common/kit_ini.h"
#include "platform/text.h"
#include "screens/kit_screen.h"
#include "screens/registration_flow.h"
#include "screens/screen_services.h"

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace teishutsu {

class TplButton;

class TfrmTSMain : public KitScreen {
    Q_OBJECT

  public:
    static constexpr int kClientWidth = 720;
    static constexpr int kClientHeight = 648;
    // Lines a birth-date list shows at once before it scrolls.
    static constexpr int kChoiceListVisibleItems = 16;

    TfrmTSMain(ScreenServices services, RegistrationFlow flow, QWidget* parent = nullptr);
    ~TfrmTSMain() override;

    // How SaveEntry waits between its write attempts; tests pass one that
    // does not sleep.
    void SetRetryWait(RetryWait wait) { retryWait_ = std::move(wait); }

    // The handlers bound to the controls (public so that tests can call them
    // the way the controls do).
    void NextBtnClick();
    // Invokable: the window system's close request queues it.
    Q_INVOKABLE void EndBtnClick();
    void ItemSelect();

    // The operations of the show step and of the handlers.
    void PrepareScreen();
    void DrawExamTitle();
    void ShowProcedureImage(const Text& path);
    bool ValidateEntry();
    bool SaveEntry();
    void FillBirthDateLists();
    void FillDayList();

    const std::vector<Text>& yearValues() const { return YearValues; }
    const std::vector<Text>& monthValues() const { return MonthValues; }
    const std::vector<Text>& dayValues() const { return DayValues; }

  signals:
    // The screen was closed: the program ends when the current handler
    // returns.
    void Closed();

  protected:
    void FormShow() override;
    void AfterShow() override;
    void MidashiMouseDown(QWidget* control, QMouseEvent* press) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void FormCreate();
    void FormDestroy();
    void ItemKeyDown(QKeyEvent* event);
    void CloseScreen();

    // tsmain_layout.cpp
    void BuildHeader();
    void BuildExamPanel();
    void BuildEntryPanel();
    void BuildFooter();
    void NameEntryControls();
    void SetTabOrderAndInputMethods();

    // tsmain_exam_panel.cpp
    Text ReadBasicInfo(const char* key) const;
    void ApplyExamNameFont();
    void CentreOnFullScreenClientArea();
    void ApplyExamTypeFooter();

    // tsmain_entry.cpp
    void LoadSavedEntry();
    CandidateEntry CurrentEntry() const;
    ConfirmationRequest MakeConfirmationRequest() const;
    QWidget* FieldControl(EntryField field) const;

    // A message that must wait until the screen is on view (the show step
    // runs before the window is mapped); shown by AfterShow().
    void ShowAfterShow(Text codedMessage, Text detail);
    void ShowUnexpectedError(const std::exception& error);

    ScreenServices services_;
    RegistrationFlow flow_;
    RetryWait retryWait_ = SleepFor;
    bool closing_ = false;
    std::vector<std::pair<Text, Text>> messagesAfterShow_;

    // The values behind the birth-date drop-downs, index for index.
    std::vector<Text> YearValues;
    std::vector<Text> MonthValues;
    std::vector<Text> DayValues;

    // Header.
    QFrame* Panel1 = nullptr;
    QLabel* TRImg = nullptr;
    QLabel* TLImg = nullptr;
    QLabel* TitleLbl = nullptr;
    TplButton* EndBtn = nullptr;

    // Exam information.
    QFrame* ShikenInfoPanel = nullptr;
    QLabel* TejunImg = nullptr;
    QLabel* Image5 = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* Image4 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* IinkaiNameLbl = nullptr;
    QLabel* ShikenImg = nullptr;
    QLabel* ShikenName2Lbl = nullptr;
    QLabel* ShikenName3Lbl = nullptr;
    QLabel* KyuPatVerLbl = nullptr;

    // Entry.
    QFrame* Panel3 = nullptr;
    QLabel* JukenshaMidashiImg = nullptr;
    QLabel* JukenshaWakuImg = nullptr;
    QLineEdit* KaiCdEdt = nullptr;
    QLineEdit* JuBanEdt = nullptr;
    QLineEdit* SeiEdt = nullptr;
    QLineEdit* MeiEdt = nullptr;
    QComboBox* YearCmb = nullptr;
    QComboBox* MonthCmb = nullptr;
    QComboBox* DayCmb = nullptr;
    QRadioButton* ManRdo = nullptr;
    QRadioButton* WomanRdo = nullptr;

    // Footer.
    QFrame* Panel4 = nullptr;
    QLabel* BImg = nullptr;
    QLabel* CRLbl = nullptr;
    TplButton* NextBtn = nullptr;
};

}  // namespace teishutsu
