// The registration screen's life and the handlers that move between screens.
#include "screens/tsmain_screen.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMetaObject>
#include <exception>
#include <utility>

#include "common/app_log.h"
#include "common/messages.h"
#include "screens/app_fonts.h"
#include "screens/qt_message_presenter.h"
#include "screens/qt_text.h"

namespace teishutsu {
namespace {

// Shows the screen again when it leaves scope with the flag still set.
class ShowAgainGuard {
  public:
    ShowAgainGuard(QWidget* screen, const bool* showAgain)
        : screen_(screen), showAgain_(showAgain) {}
    ShowAgainGuard(const ShowAgainGuard&) = delete;
    ShowAgainGuard& operator=(const ShowAgainGuard&) = delete;
    ~ShowAgainGuard() {
        if (*showAgain_) screen_->show();
    }

  private:
    QWidget* screen_;
    const bool* showAgain_;
};

}  // namespace

TfrmTSMain::TfrmTSMain(ScreenServices services, RegistrationFlow flow, QWidget* parent)
    : KitScreen(parent), services_(std::move(services)), flow_(std::move(flow)) {
    setObjectName(QStringLiteral("frmTSMain"));
    setWindowTitle(Ui("認定試験実施プログラム [提出用ファイル作成]"));
    setFont(DesignFont(kMsPGothic, 13));
    SetDesignedClientSize(kClientWidth, kClientHeight);
    BuildHeader();
    BuildEntryPanel();
    BuildFooter();
    BuildExamPanel();
    SetTabOrderAndInputMethods();
    FormCreate();
}

TfrmTSMain::~TfrmTSMain() {
    FormDestroy();
}

void TfrmTSMain::FormCreate() {
    YearValues.clear();
    MonthValues.clear();
    DayValues.clear();
}

void TfrmTSMain::FormDestroy() {
    YearValues.clear();
    MonthValues.clear();
    DayValues.clear();
}

void TfrmTSMain::FormShow() {
    try {
        AppendLog(services_.folder, log_lines::TSMainStart(), {}, "log.txt", *services_.clock);
        FillBirthDateLists();
        PrepareScreen();
    } catch (const std::exception& error) {
        ShowAfterShow(UnexpectedErrorMessage(error), {});
    }
    PostAfterShow();
}

void TfrmTSMain::AfterShow() {
    KitScreen::AfterShow();
    // Messages of the show step, now that the screen is on view.
    std::vector<std::pair<Text, Text>> pending;
    pending.swap(messagesAfterShow_);
    for (const auto& [message, detail] : pending) {
        ShowCodedMessage(*services_.messages, MessageOwner(this), message, detail);
    }
}

void TfrmTSMain::ShowAfterShow(Text codedMessage, Text detail) {
    messagesAfterShow_.emplace_back(std::move(codedMessage), std::move(detail));
}

void TfrmTSMain::ShowUnexpectedError(const std::exception& error) {
    ShowCodedMessage(*services_.messages, MessageOwner(this), UnexpectedErrorMessage(error));
}

void TfrmTSMain::MidashiMouseDown(QWidget* /*control*/, QMouseEvent* /*press*/) {
    // The screen kit moves the window; the header has nothing else to do.
}

bool TfrmTSMain::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        ItemKeyDown(static_cast<QKeyEvent*>(event));
    }
    // The key goes on to the control either way.
    return KitScreen::eventFilter(watched, event);
}

void TfrmTSMain::ItemKeyDown(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) NextBtnClick();
}

void TfrmTSMain::ItemSelect() {
    try {
        FillDayList();
    } catch (const std::exception& error) {
        ShowUnexpectedError(error);
    }
}

void TfrmTSMain::EndBtnClick() {
    try {
        // A failed save has been reported; the question follows all the same.
        SaveEntry();
        if (ShowCodedMessage(*services_.messages, MessageOwner(this), messages::ConfirmQuit()) ==
            kYes) {
            CloseScreen();
        }
    } catch (const std::exception& error) {
        ShowUnexpectedError(error);
    }
}

void TfrmTSMain::NextBtnClick() {
    try {
        if (!ValidateEntry()) return;
        AppendLog(services_.folder, log_lines::TSMainNext(), {}, "log.txt", *services_.clock);

        // Whatever the steps below raise, the screen comes back unless the
        // program is ending: a hidden main window with nothing above it
        // would leave the examinee no way on. The error is shown after that.
        bool showAgain = true;
        hide();
        const ShowAgainGuard guard(this, &showAgain);

        if (!SaveEntry()) return;
        const CandidateEntry entry = CurrentEntry();
        // A failed build has shown its message and asked the examinee to
        // mend the cause and try again: the confirmation screen comes back
        // for that, and the completion screens only ever follow a file.
        for (;;) {
            const int outcome = flow_.runConfirmation(this, MakeConfirmationRequest());
            if (outcome == kConfirmationEnd) {
                showAgain = false;
                CloseScreen();
                return;
            }
            if (outcome != kConfirmationBuild) return;

            AppendLog(services_.folder, log_lines::TSMainBuildSubmission(), {}, "log.txt",
                      *services_.clock);
            const Text fileName =
                flow_.buildSubmission(this, entry.venueCode, entry.examineeNumber);
            if (fileName.empty()) continue;
            flow_.runCompletion(this, fileName);
            showAgain = false;
            CloseScreen();
            return;
        }
    } catch (const std::exception& error) {
        ShowUnexpectedError(error);
    }
}

void TfrmTSMain::CloseScreen() {
    if (closing_) return;
    closing_ = true;
    close();
    emit Closed();
}

void TfrmTSMain::closeEvent(QCloseEvent* event) {
    if (closing_) {
        KitScreen::closeEvent(event);
        return;
    }
    // The window system's close (Alt+F4 and the like) asks the same question
    // as "閉じる", so that the entry is saved and the exam never ends unasked.
    event->ignore();
    QMetaObject::invokeMethod(this, "EndBtnClick", Qt::QueuedConnection);
}

}  // namespace teishutsu
