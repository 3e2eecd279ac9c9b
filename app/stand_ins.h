// Stand-ins for the steps the registration screen leads to, used until the
// real package step and completion screens are wired in main(). Each keeps the contract of
// RegistrationFlow, so the program runs end to end; delete a stand-in once its real step is wired.
#pragma once

#include "common/coded_message.h"
#include "common/kit_ini.h"
#include "common/text.h"
#include "screens/registration_flow.h"

class QWidget;

namespace teishutsu {

// Reports "E11圧縮エラー" with a detail saying that the package step is not
// built in, and returns no file name.
Text BuildSubmissionStandIn(MessagePresenter& presenter, QWidget* owner);

// A plain dialog over `owner` with the program folder and the file name
// (or that no file was made), closed by "終了する".
void RunCompletionStandIn(QWidget* owner, const ProgramFolder& folder, const Text& fileName);

}  // namespace teishutsu
