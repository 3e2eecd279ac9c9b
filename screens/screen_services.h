// What the screens need from outside: the program folder, the message box,
// the display sizes, the installed fonts and the clock. main() hands the
// real ones down; tests hand fakes and a scripted message presenter.
#pragma once

#include "common/coded_message.h"
#include "common/kit_ini.h"
#include "platform/clock.h"
#include "platform/qt/installed_fonts.h"
#include "platform/qt/screen_metrics.h"
#include "screens/qt_message_presenter.h"

namespace teishutsu {

struct ScreenServices {
    ProgramFolder folder;
    MessagePresenter* messages = nullptr;
    const ScreenMetrics* metrics = nullptr;
    const InstalledFonts* fonts = nullptr;
    const Clock* clock = nullptr;
};

// The real services, for main(). Lives as long as the screens.
class SystemScreenServices {
  public:
    explicit SystemScreenServices(ProgramFolder folder) : folder_(std::move(folder)) {}
    ScreenServices Get() { return {folder_, &messages_, &metrics_, &fonts_, &clock_}; }

  private:
    ProgramFolder folder_;
    QtMessagePresenter messages_;
    QtScreenMetrics metrics_;
    QtInstalledFonts fonts_;
    SystemClock clock_;
};

}  // namespace teishutsu
