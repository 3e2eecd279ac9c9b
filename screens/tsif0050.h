// TfrmTSIF0050, the answer confirmation screen. Opened by the registration
// screen once the entry is saved, it shows per exam part what the answer file
// survey found, with instructions that depend on the exam, lets the examinee
// refresh the survey, read help, go back or end, and runs the pre-submission
// checks before it hands over to the package step. Its modal result: 6 build
// the submission file, 2 back to the registration screen, 7 end the program.
//
// The work is spread over files of one job each: tsif0050_controls.cpp builds
// the controls, tsif0050.cpp holds the show step, the layout of the part
// panels and the handlers, tsif0050_checks.cpp the checks of the submit
// button. The arithmetic lives apart from Qt in tsif0050_layout.h.
#pragma once

#include <QStringList>
#include <array>
#include <exception>
#include <functional>

#include "answers/answer_services.h"
#include "answers/answer_survey.h"
#include "platform/text.h"
#include "screens/kit_screen.h"
#include "screens/registration_flow.h"
#include "screens/screen_services.h"
#include "screens/tsif0050_layout.h"

class QCheckBox;
class QFrame;
class QLabel;
class QPainter;

namespace teishutsu {

class LinkLabel;
class PartListBox;
class TplButton;

// What the confirmation screen needs beyond the screens' common services:
// the questions the survey and the checks ask of the system (open files,
// windows, running applications).
struct ConfirmationServices {
    ScreenServices screen;
    AnswerServices answers;
};

class TfrmTSIF0050 : public KitScreen {
    Q_OBJECT

  public:
    static constexpr int kClientWidth = 714;
    static constexpr int kClientHeight = 755;
    // How long a hint stays up: the refresh button's hint is long.
    static constexpr int kHintHidePauseMs = 120000;

    explicit TfrmTSIF0050(ConfirmationServices services, QWidget* parent = nullptr);
    ~TfrmTSIF0050() override;

    // Input fields, set by the caller before showing; cleared at creation.
    // The examinee's entries are held for the caller, not shown or used.
    Text KaiCd;
    Text JuBan;
    Text Sei;
    Text Mei;
    Text Seibetu;
    Text BirthYear;
    Text BirthMonth;
    Text BirthDay;
    int CallerHeight = 0;  // > 0: the screen's starting height
    int CallerWidth = 0;   // > 0: the screen's starting width

    // Sets the input fields from the registration screen's request.
    void SetRequest(const ConfirmationRequest& request);

    // Called once the examinee has confirmed, just before the screen goes
    // with result 6: what comes next (the progress window) is on view before
    // this screen leaves the desktop.
    std::function<void()> BeforeHandOver;

    // The handlers bound to the controls, public so that tests can call them
    // the way the controls do.
    void KakuninBtnClick();
    void NextBtnClick();
    void EndBtnClick();
    void Check2LblClick();
    void Check3LblClick();

    // The operations of the show step and of the handlers.
    void PrepareScreen();
    void LayoutPartPanels();
    void ShowProcedureImage(const Text& path);
    static void UpdateHorizontalExtent(PartListBox& list);

    // The pre-submission checks of the submit button, in their order.
    bool CheckOpenFiles();
    bool CheckArchiveLimits();
    bool CheckOfficeApplication();
    bool CheckConfirmationBoxes();
    int ConfirmFlaggedParts();

    ConfirmationMode mode() const { return mode_.mode; }
    bool NoProblemDisplay() const { return mode_.noProblemDisplay; }
    const AnswerSurvey& survey() const { return survey_; }

    void done(int result) override;

  protected:
    void FormShow() override;
    void AfterShow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void FormCreate();

    // tsif0050_controls.cpp
    void BuildHeader();
    void BuildFooter();
    void BuildBody();
    void BuildPartPanels();
    void BuildCautionPanel();
    void BuildChecks();
    void BuildRefreshBar();
    void SetTabOrder();
    void FocusFirstStop();

    void ApplyInstructions(const InstructionLayout& layout);
    void FillPartPanel(std::size_t slot, const PartSurvey& part);
    void ApplyPartLayout(const PartLayout& layout);
    void ListDrawItem(PartListBox& list, QPainter& painter, int index, const QRect& rect);
    void RefreshSurvey();
    void ShowUnexpectedError(const std::exception& error);

    ConfirmationServices services_;
    ModeDecision mode_;
    AnswerSurvey survey_;
    std::vector<Text> pendingMessages_;  // errors of the show step, shown once on view

    // Header.
    QFrame* Panel1 = nullptr;
    QLabel* TRImg = nullptr;
    QLabel* TLImg = nullptr;
    QLabel* TitleLbl = nullptr;
    TplButton* EndBtn = nullptr;
    // Footer.
    QFrame* Panel4 = nullptr;
    QLabel* BImg = nullptr;
    TplButton* BackBtn = nullptr;
    TplButton* NextBtn = nullptr;
    // Body.
    QFrame* Panel2 = nullptr;
    QLabel* TejunImg = nullptr;
    std::array<QLabel*, 9> Midashi{};  // Midashi1Lbl to Midashi9Lbl
    QFrame* BuPnl = nullptr;
    struct PartPanel {
        QFrame* panel = nullptr;        // BuNPnl
        QLabel* heading = nullptr;      // BuMidashiNPnl
        QFrame* main = nullptr;         // BuMainNSBox
        PartListBox* list = nullptr;    // BuNList
        QLabel* noticeFirst = nullptr;  // the two notice lines
        QLabel* noticeSecond = nullptr;
    };
    std::array<PartPanel, kPartSlotCount> parts_{};
    QFrame* TyuiPnl = nullptr;
    QLabel* Image1 = nullptr;
    TplButton* KakuninBtn = nullptr;
    QCheckBox* Check1Chk = nullptr;
    QCheckBox* Check2Chk = nullptr;
    QCheckBox* Check3Chk = nullptr;
    LinkLabel* Check2Lbl = nullptr;
    QLabel* Check3Lbl = nullptr;
    QFrame* KakuninPnl = nullptr;
    TplButton* Kakunin2Btn = nullptr;
    QLabel* StaticText1 = nullptr;
    QLabel* StaticText2 = nullptr;
};

// Shows the confirmation screen modally over `owner` with the request's
// fields and returns its outcome (6, 7 or 2): the registration flow's
// runConfirmation. `beforeHandOver`, if set, runs as at BeforeHandOver.
int RunConfirmationScreen(QWidget* owner, const ConfirmationRequest& request,
                          const ConfirmationServices& services,
                          std::function<void()> beforeHandOver = {});

}  // namespace teishutsu
