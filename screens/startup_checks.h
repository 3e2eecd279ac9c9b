// What the program says as soon as the registration screen is up, before the
// examinee types anything: settings that will stop the build at the end are
// better found by whoever prepares the machine than by the examinee's last
// click.
#pragma once

#include <QWidget>

#include "screens/screen_services.h"

namespace teishutsu {

// When the program settings give no archive password (missing, empty, or the
// file unreadable), logs it and shows it in a coded E11 box over `owner`.
// The examinee's flow goes on; the package step still refuses later.
void ReportSettingsProblems(const ScreenServices& services, QWidget* owner);

}  // namespace teishutsu
