// Signs that a kit has been used for a sitting already: a submission file
// in its folder, an examinee's entry saved, answer files saved after the
// exam started. A kit holds one examinee's answers, so the next sitting
// needs a fresh copy of the kit; a kit is never reset in place, which would
// move or lose what counts as the examinee's answers.
#pragma once

#include <functional>
#include <string>

#include "answers/answer_services.h"
#include "common/kit_ini.h"

namespace teishutsu {

// Hands `onSign` one line of UTF-8 for each sign found, each ending with
// what to do; nothing for a kit that shows none. Paths in their native
// form. A kit INI file the readers refuse raises its error (common/error.h)
// after the signs found before it.
void ReportUsedKitSigns(const ProgramFolder& folder, const AnswerServices& services,
                        const std::function<void(const std::string&)>& onSign);

}  // namespace teishutsu
