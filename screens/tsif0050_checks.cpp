// The submit button of the confirmation screen: nothing is handed over to the
// package step while an answer file is open, the practical folder holds
// more than the submission file can, the exam's office application
// runs or, in check-box mode, a confirmation box is unticked; then every part
// the latest survey flagged is confirmed one by one.
#include <QCheckBox>
#include <string>

#include "answers/presubmission_checks.h"
#include "common/app_log.h"
#include "common/messages.h"
#include "screens/qt_message_presenter.h"
#include "screens/tsif0050.h"
#include "screens/tsif0060.h"
#include "screens/tsif0080.h"

namespace teishutsu {

void TfrmTSIF0050::NextBtnClick() {
    try {
        AppendLog(services_.screen.folder, log_lines::TSIF0050BuildSubmission(), {}, "log.txt",
                  *services_.screen.clock);
        // Stopping leaves the screen open as it is.
        if (!CheckOpenFiles()) return;
        if (!CheckArchiveLimits()) return;
        if (!CheckOfficeApplication()) return;
        if (!CheckConfirmationBoxes()) return;
        if (ConfirmFlaggedParts() == kConfirmationBuild) setModalResult(kConfirmationBuild);
    } catch (const std::exception& error) {
        ShowUnexpectedError(error);
    }
}

bool TfrmTSIF0050::CheckOpenFiles() {
    const BlockingAnswerFile found =
        FindBlockingAnswerFile(services_.screen.folder, services_.answers);
    if (found.kind == BlockingFileKind::kNone) return true;
    ShowCodedMessage(*services_.screen.messages, MessageOwner(this),
                     BlockingFileMessage(found.kind));
    // The lists show the file's state once more, so the examinee sees which
    // one is meant; the flags the submit button reads are the new ones.
    LayoutPartPanels();
    return false;
}

// What the submission file could not hold would only fail the build.
bool TfrmTSIF0050::CheckArchiveLimits() {
    const Text detail = FindArchiveLimitProblem(services_.screen.folder);
    if (detail.empty()) return true;
    ShowCodedMessage(*services_.screen.messages, MessageOwner(this), ArchiveLimitMessage(), detail);
    return false;
}

bool TfrmTSIF0050::CheckOfficeApplication() {
    const ProgramFolder& folder = services_.screen.folder;
    if (!OfficeApplicationBlocks(folder, services_.answers)) return true;
    ShowCodedMessage(*services_.screen.messages, MessageOwner(this),
                     OfficeApplicationMessage(folder));
    return false;
}

bool TfrmTSIF0050::CheckConfirmationBoxes() {
    const std::array<bool, 3> ticked = {Check1Chk->isChecked(), Check2Chk->isChecked(),
                                        Check3Chk->isChecked()};
    if (ConfirmationBoxesPass(IsCheckBoxMode(services_.screen.folder), ticked)) return true;
    TfrmTSIF0080 help(services_.screen, this);
    help.exec();
    return false;
}

int TfrmTSIF0050::ConfirmFlaggedParts() {
    int result = kConfirmationBuild;
    for (const PartSurvey& part : survey_.parts) {
        if (result != kConfirmationBuild) break;
        if (!part.needsConfirmation) continue;
        TfrmTSIF0060 warning(services_.screen, this);
        warning.PartNumber = std::to_string(part.number);
        // "はい" (1) goes on; anything else stops, and no later part is asked.
        if (warning.exec() != 1) result = 0;
    }
    return result;
}

}  // namespace teishutsu
