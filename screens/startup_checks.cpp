/*
 * Does nothing when the settings give a usable password; otherwise the problem is logged first,
 * then shown with its E11 code.
 */
#include "screens/startup_checks.h"

#include "common/app_log.h"
#include "common/messages.h"
#include "common/program_settings.h"
#include "screens/qt_message_presenter.h"

namespace teishutsu {

void ReportSettingsProblems(const ScreenServices& services, QWidget* owner) {
    Text message;
    try {
        const std::optional<Text> problem = ArchivePasswordProblem(services.folder);
        if (!problem) return;
        AppendLog(services.folder, log_lines::TSMainSettingsProblem(*problem), {}, "log.txt",
                  *services.clock);
        message = "E11" + *problem;
    } catch (const std::exception& error) {
        // A failure while reading or logging ends up in the same box, not in the caller.
        message = UnexpectedErrorMessage(error);
    }
    ShowCodedMessage(*services.messages, MessageOwner(owner), message);
}

}  // namespace teishutsu
