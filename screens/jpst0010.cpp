/*
 * Builds and fills the screen that tells the examinee where the submission file was saved and
 * under what name. The constructor lays out header, footer and body with empty value labels; the
 * values go in at show time, so SubmissionFileName has to be set between creation and showing.
 * FillResultScreen then turns the program folder into its display form, cuts folder and name into
 * lines by CP932 bytes and shifts the labels to suit the line count. A window-close request during
 * a modal run is turned into a click of EndBtn, so both ways out take the same path.
 */
#include "screens/jpst0010.h"

#include <QCloseEvent>
#include <QKeySequence>
#include <QShortcut>

#include "common/kit_path.h"
#include "controls/tpl_button.h"
#include "platform/cp932.h"
#include "platform/file_system.h"
#include "screens/app_fonts.h"
#include "screens/design_pictures.h"
#include "screens/kit_bands.h"
#include "screens/kit_widgets.h"
#include "screens/qt_text.h"

namespace teishutsu {
namespace {

constexpr int kHeaderHeight = 70;
constexpr int kHeaderBackdropWidth = 556;
constexpr int kFooterHeight = 54;
// What header and footer leave of the client height: 527 - 70 - 54 = 403.
constexpr int kBodyHeight = TfrmJPST0010::kClientHeight - kHeaderHeight - kFooterHeight;

// 50 single-byte characters of the fixed-pitch 15-pixel font fill the
// labels' 400 pixels.
constexpr std::size_t kLineBytes = 50;

// Tops at creation only. FillResultScreen moves both labels once there is a file name to show.
constexpr int kFolderLabelDesignedTop = 159;
constexpr int kFileLabelDesignedTop = 208;
constexpr int kEndButtonTop = 18;
constexpr int kEndButtonTopExamType3 = 20;

}  // namespace

FolderLines CutFolderLines(std::string_view folder) {
    FolderLines result;
    std::size_t start = 0;
    for (Text& line : result.lines) {
        if (start >= folder.size()) break;
        const std::string_view piece = CutAtBytes(folder.substr(start), kLineBytes);
        line.assign(piece);
        // Advances by what was really taken, not by 50: when a double-byte character begins at
        // byte 50 the piece has 49 bytes, and that character opens the next line. A folder of 120
        // single-byte characters gives 50, 50 and 20, so count is 3.
        start += piece.size();
        if (!line.empty()) ++result.count;
    }
    return result;
}

FileNameLines SplitFileName(std::string_view fileName) {
    if (fileName.size() <= kLineBytes) return {Text(fileName), false};
    // A name of 60 single-byte characters becomes 50, the break and 10. The rest starts at
    // first.size(), so a character held back from the first line is not lost.
    const std::string_view first = CutAtBytes(fileName, kLineBytes);
    return {Text(first) + "\r\n" + Text(fileName.substr(first.size())), true};
}

Text DisplayFolderText(const ProgramFolder& folder) {
    Text path = folder.path;
    // The size test keeps a path that is nothing but a separator. In CP932 the byte of "\" can
    // also be the second half of a double-byte character, so the last byte is not simply compared
    // with it.
    if (path.size() > 1 && IsSeparatorAt(path, path.size() - 1)) path.pop_back();
    // The program folder came from the file system, so both conversions
    // succeed; should one fail, the kit's own form is shown rather than none.
    const std::optional<std::string> native = NativePath(path);
    if (!native) return path;
    return Cp932FromUtf8(SystemPathFromNative(*native)).value_or(path);
}

TfrmJPST0010::TfrmJPST0010(const ScreenServices& services, QWidget* parent)
    : KitScreen(parent), services_(services) {
    setObjectName(QStringLiteral("frmJPST0010"));
    setWindowTitle(Ui("認定試験実施プログラム [提出用ファイル作成]"));
    SetDesignedClientSize(kClientWidth, kClientHeight);
    setFont(DesignFont(kMsPGothic, 12));
    BuildHeader();
    BuildFooter();
    BuildBody();

    // Where no window manager takes the window-close key, the screen takes it
    // itself (a shortcut, since the focused button keeps every key it gets).
    auto* closeKey = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_F4), this);
    // Goes through close() and so through closeEvent, which gives the key the same ending as the
    // button.
    connect(closeKey, &QShortcut::activated, this, &QWidget::close);
    FormCreate();
}

TfrmJPST0010::~TfrmJPST0010() = default;

void TfrmJPST0010::BuildHeader() {
    const HeaderBand header = AddHeaderBand(this, QSize(kClientWidth, kHeaderHeight),
                                            kHeaderBackdropWidth, HeaderControls::kLogoOnly);
    Panel1 = header.panel;
    TRImg = header.backdrop;
    TLImg = header.logo;
}

void TfrmJPST0010::BuildFooter() {
    const FooterBand footer =
        AddFooterBand(this, QSize(kClientWidth, kClientHeight), kFooterHeight);
    Panel4 = footer.panel;
    BImg = footer.backdrop;
    CRLbl = AddCopyrightLabel(Panel4);
    EndBtn = AddButton(Panel4, QStringLiteral("EndBtn"), QRect(647, kEndButtonTop, 79, 28),
                       FooterButtonLook(Ui("終了する"), 1));
    EndBtn->setAccessibleDescription(Ui("受験プログラムを終了します。"));
}

void TfrmJPST0010::BuildBody() {
    Panel2 =
        AddPanel(this, QStringLiteral("Panel2"), QRect(0, kHeaderHeight, kClientWidth, kBodyHeight),
                 QColor::fromRgb(kBodyColour));
    SetAlign(Panel2, Align::kClient);
    QWidget* body = Panel2;

    Image1 = AddPicture(body, QStringLiteral("Image1"), QRect(77, 48, 582, 44));
    SetPicture(*Image1, AllExamsEndedPicture(), AllExamsEndedText());
    // Created before the captions and value labels because Qt stacks later siblings on top. The
    // frame carries no words, so it gets no accessible text.
    BackImg = AddPicture(body, QStringLiteral("BackImg"), QRect(80, 152, 572, 104));
    SetPicture(*BackImg, ResultFramePicture());

    const QFont caption = DesignFont(kMsPGothic, 15);
    BackTLbl = AddLabel(body, QStringLiteral("BackTLbl"), Ui("保存先フォルダー"), QPoint(108, 175),
                        caption);
    BackBLbl =
        AddLabel(body, QStringLiteral("BackBLbl"), Ui("提出用ファイル"), QPoint(116, 221), caption);

    const QFont fixedPitch = DesignFont(kMsGothic, 15);
    FolderNameLbl = AddFixedLabel(body, QStringLiteral("FolderNameLbl"), QString(),
                                  QRect(248, kFolderLabelDesignedTop, 400, 46), fixedPitch);
    FileNameLbl = AddFixedLabel(body, QStringLiteral("FileNameLbl"), QString(),
                                QRect(248, kFileLabelDesignedTop, 400, 41), fixedPitch);
    // The captions name the two values to accessibility tools.
    BackTLbl->setBuddy(FolderNameLbl);
    BackBLbl->setBuddy(FileNameLbl);

    TeisyutuImg = AddPicture(body, QStringLiteral("TeisyutuImg"), QRect(208, 288, 321, 65));
    SetPicture(*TeisyutuImg, HandInNoticePicture(), HandInNoticeText());
}

void TfrmJPST0010::FormCreate() {
    // Runs at the end of the constructor, so a name can only be set on the finished object.
    SubmissionFileName.clear();
}

void TfrmJPST0010::FormShow() {
    // Done at show time rather than at creation, since the file name is assigned in between.
    FillResultScreen();
    if (services_.metrics != nullptr) CentreOnScreen(*services_.metrics);
    PostAfterShow();
    setKeptOnTop(true);
}

void TfrmJPST0010::FillResultScreen() {
    const ProgramFolder& folder = services_.folder;
    PaintBands(*TRImg, *BImg, folder);

    // Without a file name the folder label is not touched; on a first showing it still has the
    // empty text from BuildBody.
    if (SubmissionFileName.empty()) {
        FileNameLbl->clear();
        FileNameLbl->setAccessibleName(QString());
    } else {
        const Text folderText = DisplayFolderText(folder);
        const FolderLines folderLines = CutFolderLines(folderText);
        // Each further line raises the top by about half of the 15-pixel font height (174, 167,
        // 159), which keeps the text centred in its table row. A count of 0 takes the three-line
        // top as well.
        const int folderTop = folderLines.count == 1   ? kFolderTopOneLine
                              : folderLines.count == 2 ? kFolderTopTwoLines
                                                       : kFolderTopThreeLines;
        FolderNameLbl->move(FolderNameLbl->x(), folderTop);
        FolderNameLbl->setText(QStringFromTextLines(
            folderLines.lines[0] + "\r\n" + folderLines.lines[1] + "\r\n" + folderLines.lines[2]));

        const FileNameLines name = SplitFileName(SubmissionFileName);
        FileNameLbl->move(FileNameLbl->x(), name.twoLines ? kFileTopTwoLines : kFileTopOneLine);
        FileNameLbl->setText(QStringFromTextLines(name.text));
        // The lines are cut to fit the frame; a screen reader reads the
        // folder and the name whole, without the breaks.
        FolderNameLbl->setAccessibleName(QStringFromText(folderText));
        FileNameLbl->setAccessibleName(QStringFromText(SubmissionFileName));
    }

    const bool examType3 = ApplyExamTypeCopyright(*CRLbl, folder);
    // Sets the top in both cases, so filling again after a change of exam type also moves the
    // button back.
    EndBtn->move(EndBtn->x(), examType3 ? kEndButtonTopExamType3 : kEndButtonTop);
}

void TfrmJPST0010::closeEvent(QCloseEvent* event) {
    // The window-close command ends the screen the way "終了する" does: the
    // button's click hands its result to the screen, which then ends.
    if (isInModalRun() && modalResult() == 0) {
        // The event is refused first, so that the window is not closed by it and the click alone
        // decides the result. Once a result is set, or outside a modal run, the base class handles
        // the close, and the button is not clicked a second time.
        event->ignore();
        EndBtn->Click();
        return;
    }
    KitScreen::closeEvent(event);
}

}  // namespace teishutsu
