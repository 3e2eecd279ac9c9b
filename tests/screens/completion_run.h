// The completion screens run as the examinee ends them: the backdrop over a
// kit, and 終了する pressed on the result screen as soon as it is shown.
#pragma once

#include <QTest>
#include <QTimer>

#include "controls/tpl_button.h"
#include "platform/qt/installed_fonts.h"
#include "platform/qt/screen_metrics.h"
#include "platform/window_finder.h"
#include "screen_test_harness.h"
#include "screens/jpst0010.h"
#include "screens/jpst0020.h"

namespace teishutsu::test {

// True when the screens ran to their end; false when the result screen did
// not come up within half a minute, after which both are closed.
inline bool RunCompletionToItsEnd(const ProgramFolder& folder, const WindowFinder& windows,
                                  const ScreenMetrics& metrics) {
    FakeInstalledFonts fonts;
    TfrmJPST0020 backdrop(ScreenServices{folder, nullptr, &metrics, &fonts, nullptr}, windows);
    backdrop.SubmissionFileName = Sjis("12345_HK.jkp");
    bool ended = false;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, &backdrop, [&] {
        TfrmJPST0010* result = backdrop.resultScreen();
        if (result == nullptr || !result->isVisible()) return;
        poll.stop();
        ended = true;
        QTest::mouseClick(Child<TplButton>(result, "EndBtn"), Qt::LeftButton);
    });
    poll.start();
    QTimer::singleShot(30000, &backdrop, [&] {
        ended = false;
        if (TfrmJPST0010* result = backdrop.resultScreen()) result->done(-1);
        backdrop.done(-1);
    });
    backdrop.exec();
    return ended;
}

}  // namespace teishutsu::test
