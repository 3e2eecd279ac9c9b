// TfrmJPST0020, the completion backdrop: a frameless window over the whole
// primary display, painted with the kit's bg.jpg. Once shown it opens the
// result screen over itself and closes when the examinee has closed that;
// while closing it asks the file-manager windows of the practical folder to
// close, so that nothing of the exam stays open behind the examinee.
#pragma once

#include <string>
#include <vector>

#include "common/kit_ini.h"
#include "platform/text.h"
#include "platform/window_finder.h"
#include "screens/kit_screen.h"
#include "screens/screen_services.h"

class QLabel;

namespace teishutsu {

class TfrmJPST0010;

// The titles, UTF-8, of the windows asked to close when the backdrop closes,
// in the order they are asked: for the practical folder and the folders of a
// web-site exercise inside it, the bare folder name and then the full path,
// since a file manager shows one or the other as its title (some followed by
// their own name: the window finder's folder question knows which). The paths
// are written as the system writes them (program folder + "実技用/site/css"
// on Linux, + "実技用\site\css" on Windows).
std::vector<std::string> PracticalFolderWindowTitles(const ProgramFolder& folder);

class TfrmJPST0020 : public KitScreen {
    Q_OBJECT

  public:
    // `windows` finds the file-manager windows and must outlive the screen.
    TfrmJPST0020(const ScreenServices& services, const WindowFinder& windows,
                 QWidget* parent = nullptr);
    ~TfrmJPST0020() override;

    // The submission file's name without folder, set before showing; empty
    // when no file was made. Cleared at creation.
    Text SubmissionFileName;

    // The result screen while it is open over the backdrop, else null.
    TfrmJPST0010* resultScreen() const { return resultScreen_; }

  protected:
    void FormShow() override;
    // WM_AFTER_SHOW: opens the result screen instead of shaping the window.
    void AfterShow() override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void FormCreate();
    void FormClose();

    ScreenServices services_;
    const WindowFinder& windows_;
    TfrmJPST0010* resultScreen_ = nullptr;

    QLabel* Image = nullptr;
};

// The registration flow's runCompletion: the backdrop shown modally over
// `owner` with `submissionFileName`; returns once the examinee has closed the
// result screen and the backdrop has closed.
void RunCompletionScreens(QWidget* owner, const Text& submissionFileName,
                          const ScreenServices& services, const WindowFinder& windows);

}  // namespace teishutsu
