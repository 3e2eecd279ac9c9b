#include "screens/jpst0020.h"

#include <QCloseEvent>
#include <QLabel>
#include <exception>
#include <optional>

#include "platform/file_system.h"
#include "screens/backdrop.h"
#include "screens/jpst0010.h"
#include "screens/kit_widgets.h"
#include "screens/qt_message_presenter.h"
#include "screens/qt_text.h"

namespace teishutsu {
namespace {

// The folders of the practical folder whose windows are asked to close,
// relative to the program folder, in the order they are asked.
constexpr const char* kPracticalFolders[] = {
    "実技用",
    "実技用\\site",
    "実技用\\material",
    "実技用\\site\\css",
    "実技用\\site\\images",
    "実技用\\site\\js",
};

}  // namespace

std::vector<std::string> PracticalFolderWindowTitles(const ProgramFolder& folder) {
    std::vector<std::string> titles;
    for (const char* relative : kPracticalFolders) {
        const std::string_view path(relative);
        const std::size_t separator = path.rfind('\\');
        titles.emplace_back(separator == std::string_view::npos ? path
                                                                : path.substr(separator + 1));
        // The program folder is valid CP932 (it was found on disk), so the
        // full path always has its native form; a file manager shows it as
        // the system writes it ("C:\kit\実技用" on Windows).
        if (const std::optional<std::string> native = NativePath(folder.Join(Sjis(path)))) {
            titles.push_back(SystemPathFromNative(*native));
        }
    }
    return titles;
}

TfrmJPST0020::TfrmJPST0020(const ScreenServices& services, const WindowFinder& windows,
                           QWidget* parent)
    : KitScreen(parent), services_(services), windows_(windows) {
    setObjectName(QStringLiteral("frmJPST0020"));
    setWindowTitle(Ui("認定試験実施プログラム [提出用ファイル作成]"));
    Image = AddPicture(this, QStringLiteral("Image"), QRect(0, 0, 0, 0));
    SetAlign(Image, Align::kClient);
    FormCreate();
}

TfrmJPST0020::~TfrmJPST0020() = default;

void TfrmJPST0020::FormCreate() {
    // The whole primary display, task bar included.
    const QSize display =
        services_.metrics != nullptr ? services_.metrics->PrimaryDisplaySize() : QSize(1024, 768);
    setGeometry(0, 0, display.width(), display.height());
    SubmissionFileName.clear();
}

void TfrmJPST0020::FormShow() {
    PaintBackdrop(*Image, services_.folder.Join("system\\Image\\bg.jpg"), size());
    PostAfterShow();
}

void TfrmJPST0020::AfterShow() {
    if (resultScreen_ != nullptr) return;
    std::optional<Text> failure;
    try {
        TfrmJPST0010 result(services_, this);
        result.SubmissionFileName = SubmissionFileName;
        resultScreen_ = &result;
        result.exec();
        resultScreen_ = nullptr;
    } catch (const std::exception& error) {
        resultScreen_ = nullptr;
        failure = UnexpectedErrorMessage(error);
    }
    // However the result screen ended, the backdrop ends too: left alone it
    // would cover the whole display with no way out.
    close();
    if (failure && services_.messages != nullptr) {
        ShowCodedMessage(*services_.messages, MessageOwner(parentWidget()), *failure);
    }
}

void TfrmJPST0020::closeEvent(QCloseEvent* event) {
    // The backdrop closes after the result screen, never from under it.
    if (resultScreen_ != nullptr) {
        event->ignore();
        return;
    }
    FormClose();
    KitScreen::closeEvent(event);
}

void TfrmJPST0020::FormClose() {
    // Not waited for and not checked: a window that stays open harms
    // nothing, and the examinee has finished.
    for (const std::string& title : PracticalFolderWindowTitles(services_.folder)) {
        for (const WindowHandle window : windows_.FindFolderWindows(title)) {
            windows_.RequestClose(window);
        }
    }
}

void RunCompletionScreens(QWidget* owner, const Text& submissionFileName,
                          const ScreenServices& services, const WindowFinder& windows) {
    TfrmJPST0020 backdrop(services, windows, owner);
    backdrop.SubmissionFileName = submissionFileName;
    backdrop.exec();
}

}  // namespace teishutsu
