// The confirmation screen's life: its show step, the layout of the part
// panels after each survey, the drawing of the lists, and the handlers of
// its buttons and links (the submit button's checks are in
// tsif0050_checks.cpp).
#include "screens/tsif0050.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cstdint>
#include <utility>

#include "common/app_log.h"
#include "common/error.h"
#include "common/image_dimension.h"
#include "common/messages.h"
#include "common/procedure_guide.h"
#include "platform/file_system.h"
#include "screens/app_fonts.h"
#include "screens/jpeg_image.h"
#include "screens/kit_bands.h"
#include "screens/kit_widgets.h"
#include "screens/link_label.h"
#include "screens/qt_message_presenter.h"
#include "screens/qt_text.h"
#include "screens/tsif0050_part_list.h"
#include "screens/tsif0070.h"

namespace teishutsu {
namespace {

const QColor kPlainBodyBlue{0x1F, 0x49, 0x7D};

// Works on a copy of the widget's palette, so its other colour roles stay as they were.
void SetTextColour(QWidget& widget, QColor colour) {
    QPalette palette = widget.palette();
    palette.setColor(QPalette::WindowText, colour);
    widget.setPalette(palette);
}

// A survey line as the list shows it: a name without a Shift_JIS form is
// drawn as it is on disk, never with the question marks of its CP932 text.
// Sub-folders are separated with "/" as on the examinee's desktop (after the
// conversion a "\\" can only be a separator: the second byte of 表 or ソ
// belongs to its character).
QString LineText(const SurveyLine& line) {
    QString text = line.nativeText.empty()
                       ? QStringFromText(line.text)
                       : QString::fromUtf8(line.nativeText.data(),
                                           static_cast<qsizetype>(line.nativeText.size()));
    text.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return text;
}

}  // namespace

TfrmTSIF0050::TfrmTSIF0050(ConfirmationServices services, QWidget* parent)
    : KitScreen(parent), services_(std::move(services)) {
    setObjectName(QStringLiteral("frmTSIF0050"));
    setWindowTitle(Ui("認定試験実施プログラム [提出用ファイル作成]"));
    setFont(DesignFont(kMsPGothic, 13));
    SetDesignedClientSize(kClientWidth, kClientHeight);
    BuildHeader();
    BuildFooter();
    BuildBody();
    SetTabOrder();
    // Comes last because it already uses a control, Kakunin2Btn, and because it empties the
    // request fields: SetRequest has to be called after construction or its values would be lost.
    FormCreate();
}

TfrmTSIF0050::~TfrmTSIF0050() = default;

void TfrmTSIF0050::FormCreate() {
    // The refresh button's hint runs to four lines: it stays two minutes.
    Kakunin2Btn->setToolTipDuration(kHintHidePauseMs);
    for (Text* field : {&KaiCd, &JuBan, &Sei, &Mei, &Seibetu, &BirthYear, &BirthMonth, &BirthDay}) {
        field->clear();
    }
    // Zero stands for "no caller size": PrepareScreen then keeps the screen's own width or height.
    CallerHeight = 0;
    CallerWidth = 0;
    mode_ = ModeDecision{};
}

// Has to run before the screen is shown, since PrepareScreen reads the caller's size during the
// show step.
void TfrmTSIF0050::SetRequest(const ConfirmationRequest& request) {
    KaiCd = request.KaiCd;
    JuBan = request.JuBan;
    Sei = request.Sei;
    Mei = request.Mei;
    Seibetu = request.Seibetu;
    BirthYear = request.BirthYear;
    BirthMonth = request.BirthMonth;
    BirthDay = request.BirthDay;
    CallerHeight = request.CallerHeight;
    CallerWidth = request.CallerWidth;
}

// ---------------------------------------------------------------------------
// Show step

void TfrmTSIF0050::FormShow() {
    try {
        AppendLog(services_.screen.folder, log_lines::TSIF0050Start(), {}, "log.txt",
                  *services_.screen.clock);
        // PrepareScreen goes first because LayoutPartPanels depends on the mode_ and the screen
        // width it sets.
        PrepareScreen();
        LayoutPartPanels();
    } catch (const std::exception& error) {
        // The show step cannot show a box before the screen is on view.
        pendingMessages_.push_back(UnexpectedErrorMessage(error));
        // LayoutPartPanels posts this as its last step, which an exception skips. Without the call
        // here the queued message would have nothing to bring it up.
        PostAfterShow();
    }
}

void TfrmTSIF0050::AfterShow() {
    KitScreen::AfterShow();
    std::vector<Text> pending;
    // The queue is emptied before the first box opens. A box runs its own event loop, and
    // AfterShow is posted again after each new layout, so a message left in the member could be
    // shown twice.
    pending.swap(pendingMessages_);
    for (const Text& message : pending) {
        ShowCodedMessage(*services_.screen.messages, MessageOwner(this), message);
    }
}

// Settles what stays fixed while the screen is open: the mode, the instruction lines, the bands,
// the width and the procedure guide. The resize has to come before ShowProcedureImage, which
// centres the picture on the current width.
void TfrmTSIF0050::PrepareScreen() {
    const ProgramFolder& folder = services_.screen.folder;
    mode_ = DecideConfirmationMode(ReadPartSetupKeys(folder));
    ApplyInstructions(InstructionsFor(mode_));

    // Painted before the caller's width is taken: the header picture is wider
    // than the screen as designed, so its painted part ends at the edge.
    PaintBands(*TRImg, *BImg, folder);

    // Each dimension falls back on its own: a width of 0 with a height of 600 keeps the present
    // width and takes 600. The height is provisional, as ApplyPartLayout sets the final one from
    // the surveyed panels.
    resize(CallerWidth > 0 ? CallerWidth : width(), CallerHeight > 0 ? CallerHeight : height());

    const Text displayType =
        ReadIniString(folder, "system\\system.ini", Sjis("基本情報"), Sjis("表示タイプ"));
    // A kit Error from the guide picture is only queued, so the title and the part panels still
    // appear. Other exceptions leave this method and end the show step in FormShow.
    try {
        ShowProcedureImage(folder.Join("system\\Image\\") +
                           ProcedureImageName(displayType, {}, "frmTSIF0050", false));
    } catch (const Error& error) {
        pendingMessages_.push_back(Sjis("E11") + error.text());
    }
    const QString stepTitle = QStringFromText(ProcedureStepTitle(displayType, {}, "frmTSIF0050"));
    SetLabelText(*TitleLbl, stepTitle);
    TejunImg->setAccessibleName(ProcedurePictureName(stepTitle));
}

void TfrmTSIF0050::ApplyInstructions(const InstructionLayout& layout) {
    for (std::size_t i = 0; i < Midashi.size(); ++i) {
        const InstructionLine& line = layout.midashi[i];
        QLabel& label = *Midashi[i];
        label.setVisible(line.visible);
        // A hidden line keeps its old font, text and place, as none of them can be seen.
        if (!line.visible) continue;
        QFont font = label.font();
        // The first two cases both leave the label's current font. Only the two plain cases change
        // the colour as well.
        switch (line.font) {
            case InstructionFont::kDesign:
            case InstructionFont::kUnchanged:
                break;
            case InstructionFont::kDesignAt10Points:
                font = DesignFontPt(kMeiryo, 10, true);
                break;
            case InstructionFont::kPlainBody:
                font = DesignFontPt(kMsPGothic, 10, true);
                SetTextColour(label, kPlainBodyBlue);
                break;
            case InstructionFont::kPlainWarning:
                font = DesignFontPt(kMsPGothic, 14, true);
                SetTextColour(label, Qt::red);
                break;
        }
        // The font is set before the text so that SetLabelText sizes the label for the font it
        // will be drawn in.
        label.setFont(font);
        SetLabelText(label, QStringFromText(line.text));
        label.move(line.left, line.top);
    }

    // The order must match layout.checks, which is read by the same index: entry 2, for example,
    // places Check2Lbl, not the third check box.
    QWidget* const checks[kCheckControlCount] = {Check1Chk, Check2Chk, Check2Lbl, Check3Chk,
                                                 Check3Lbl};
    for (std::size_t i = 0; i < kCheckControlCount; ++i) {
        const InstructionLine& line = layout.checks[i];
        checks[i]->move(line.left, line.top);
        checks[i]->setVisible(line.visible);
    }
    // Only the first tick can start set, as the layout says; the other two start clear at each
    // show.
    Check1Chk->setChecked(layout.check1Ticked);
    Check2Chk->setChecked(false);
    Check3Chk->setChecked(false);

    TyuiPnl->setVisible(layout.cautionPanelVisible);
    KakuninPnl->setVisible(layout.refreshBarVisible);
    Kakunin2Btn->setHint(QStringFromTextLines(layout.refreshHint));
    // A top of 0 or less means the footer buttons keep their designed place. Otherwise only their
    // height on the screen changes, never their x.
    if (layout.footerButtonTop > 0) {
        BackBtn->move(BackBtn->x(), layout.footerButtonTop);
        NextBtn->move(NextBtn->x(), layout.footerButtonTop);
    }
    FocusFirstStop();
}

void TfrmTSIF0050::ShowProcedureImage(const Text& path) {
    // A missing picture is not an error: the control keeps what it holds and no message is queued.
    if (!FileExists(path)) return;
    std::uint32_t imageWidth = 0;
    std::uint32_t imageHeight = 0;
    // Both reads are done before the control is touched, so an exception from either leaves it
    // unmoved and its picture unchanged.
    GetImageDimension(path, imageWidth, imageHeight);
    const QImage picture = LoadReportedPicture(path);
    // The reported width is unsigned and comes from the file. Capping it at 1073741824 keeps it
    // within int: a reported 4000000000 would otherwise turn negative in the cast.
    const int left = CentreOffsetHalfToEven(
        width(), static_cast<int>(std::min<std::uint32_t>(imageWidth, 1U << 30)));
    TejunImg->move(left, TejunImg->y());
    SetPicture(*TejunImg, QPixmap::fromImage(picture));
}

// ---------------------------------------------------------------------------
// Part panels

void TfrmTSIF0050::LayoutPartPanels() {
    // Runs at the show step and again on each recheck. The new survey fills the panels, its facts
    // go to ArrangePartPanels, and ApplyPartLayout puts the result on the screen. The survey is
    // kept in a member because ListDrawItem takes the line colours from it at every repaint.
    survey_ = SurveyAnswerFiles(services_.screen.folder, services_.answers);

    PartLayoutInput input;
    input.mode = mode_.mode;
    input.partCount = survey_.partCount;
    input.lastPracticalPart = survey_.lastPracticalPart;
    // The first list's width stands for all slots in the calculation.
    input.listWidth = parts_[0].list->width();
    for (std::size_t i = 0; i < parts_.size(); ++i) {
        const PartSurvey& part = survey_.parts[i];
        PartSlotFacts& facts = input.partSlots[i];
        facts.shown = part.shown;
        if (!part.shown) continue;
        FillPartPanel(i, part);
        if (part.kind != PartKind::kPractical) continue;
        facts.practical = true;
        facts.fileCount = part.fileCount;
        facts.hasNotice = part.notice != NotSavedNotice::kNone;
        // Only the file lines (the last fileCount lines) decide the room for
        // the scroll bar; the heading and placeholder lines do not.
        const QFontMetrics metrics(font());
        const std::size_t fileLines =
            std::min(part.lines.size(), static_cast<std::size_t>(std::max(part.fileCount, 0)));
        for (std::size_t line = part.lines.size() - fileLines; line < part.lines.size(); ++line) {
            facts.widestFileLineWidth = std::max(
                facts.widestFileLineWidth, metrics.horizontalAdvance(LineText(part.lines[line])));
        }
    }

    const ScreenMetrics& screenMetrics = *services_.screen.metrics;
    input.screenWidth = width();
    input.screenHeight = height();
    input.workAreaHeight = screenMetrics.WorkArea().height();
    input.fullScreenClientWidth = screenMetrics.FullScreenClientArea().width();
    input.fullScreenClientHeight = screenMetrics.FullScreenClientArea().height();
    ApplyPartLayout(ArrangePartPanels(input));
    PostAfterShow();
}

void TfrmTSIF0050::FillPartPanel(std::size_t slot, const PartSurvey& part) {
    PartPanel& panel = parts_[slot];
    QStringList lines;
    for (const SurveyLine& line : part.lines) lines.append(LineText(line));
    panel.list->setHorizontalExtent(0);
    panel.list->SetLines(lines);
    UpdateHorizontalExtent(*panel.list);
    // Other kinds keep the heading already in the cell. This has to come before the accessible
    // name is set, which is read back from the cell; with an empty heading, slot 0 is named 第1部.
    if (part.kind == PartKind::kKnowledge || part.kind == PartKind::kPractical) {
        panel.heading->setText(QStringFromText(part.title));
    }
    // The list is named by its heading cell, as it is seen beside it.
    panel.list->setAccessibleName(panel.heading->text().isEmpty()
                                      ? QStringLiteral("第%1部").arg(slot + 1)
                                      : panel.heading->text());
    // Only the words are set here; ApplyPartLayout decides whether the two notice lines are seen.
    if (part.kind == PartKind::kPractical) {
        SetLabelText(*panel.noticeFirst, QStringFromText(NoticeFirstLine(part.notice)));
        SetLabelText(*panel.noticeSecond, QStringFromText(NoticeSecondLine(part.notice)));
    }
}

// Carries out the calculated layout from the inside out: first each panel and its contents, then
// the area holding them, then the screen's height, and last the screen's place. A hidden panel
// keeps its old geometry.
void TfrmTSIF0050::ApplyPartLayout(const PartLayout& layout) {
    for (std::size_t i = 0; i < parts_.size(); ++i) {
        const PartSlotLayout& slot = layout.partSlots[i];
        PartPanel& part = parts_[i];
        part.panel->setVisible(slot.shown);
        if (!slot.shown) continue;
        part.panel->setGeometry(0, slot.top, part.panel->width(), slot.height);
        // The heading cell and the list's area follow the panel's height.
        const int inner = std::max(slot.height - 2, 0);
        // Two pixels less than the panel: a height of 100 gives 98, and a height of 1 gives 0
        // rather than a negative size.
        part.heading->resize(part.heading->width(), inner);
        part.main->resize(part.main->width(), inner);
        part.noticeFirst->setVisible(slot.showNotice);
        part.noticeSecond->setVisible(slot.showNotice);
    }
    BuPnl->setGeometry(BuPnl->x(), layout.partAreaTop, BuPnl->width(), layout.partAreaHeight);

    resize(width(), layout.screenHeight);
    // Needs the new screen height, so it follows the resize; the bar below is then moved to its
    // calculated top.
    Realign(this);
    if (mode_.mode == ConfirmationMode::kCheckBox) {
        KakuninPnl->move(KakuninPnl->x(), layout.refreshBarTop);
    } else {
        TyuiPnl->move(TyuiPnl->x(), layout.cautionTop);
    }
    // Centred in the desktop's usable area, wherever its panels put it.
    const QPoint origin = services_.screen.metrics->WorkArea().topLeft();
    // The layout counts from the corner of the work area, so its origin is added: with a work area
    // starting at y 40, a screenTop of 30 puts the screen at y 70.
    move(origin.x() + layout.screenLeft, origin.y() + layout.screenTop);
}

// Paints one row of a part's list. The list's hint text holds its part number, so "2" leads to
// survey_.parts[1], and the row index picks the line whose colour is used. A hint that is no valid
// part number, or a row beyond the surveyed lines, gets the list's ordinary text colour.
void TfrmTSIF0050::ListDrawItem(PartListBox& list, QPainter& painter, int index,
                                const QRect& rect) {
    // No selection highlight, ever: the list only shows the survey.
    painter.fillRect(rect, QColor::fromRgb(kBodyColour));
    QColor colour = list.palette().color(QPalette::Text);
    bool known = false;
    const int partNumber = list.hintText().toInt(&known);
    if (known && partNumber >= 1 && partNumber <= kPartSlotCount && index >= 0) {
        const PartSurvey& part = survey_.parts[static_cast<std::size_t>(partNumber - 1)];
        if (part.lines.size() >= static_cast<std::size_t>(index) + 1) {
            colour =
                QColor(QString::fromLatin1(part.lines[static_cast<std::size_t>(index)].colour));
        }
    }
    painter.setPen(colour);
    painter.setFont(list.font());
    if (const QListWidgetItem* item = list.item(index)) {
        painter.drawText(rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip,
                         item->text());
    }
    UpdateHorizontalExtent(list);
}

// Makes the scrollable width the widest row plus 10 pixels: 230 gives 240, and an empty list gives
// 10. It measures with the list's own font, the one ListDrawItem paints with, whereas
// LayoutPartPanels measures with the screen's font.
void TfrmTSIF0050::UpdateHorizontalExtent(PartListBox& list) {
    const QFontMetrics metrics(list.font());
    int widest = 0;
    for (int row = 0; row < list.count(); ++row) {
        widest = std::max(widest, metrics.horizontalAdvance(list.item(row)->text()));
    }
    list.setHorizontalExtent(widest + 10);
}

// ---------------------------------------------------------------------------
// Handlers

void TfrmTSIF0050::KakuninBtnClick() {
    try {
        AppendLog(services_.screen.folder, log_lines::TSIF0050Recheck(), {}, "log.txt",
                  *services_.screen.clock);
        // Only the survey and the panels are renewed. The mode, the instructions and the ticks
        // already made stay as they are.
        LayoutPartPanels();
    } catch (const std::exception& error) {
        ShowUnexpectedError(error);
    }
}

void TfrmTSIF0050::EndBtnClick() {
    try {
        // Anything but Yes leaves the screen open, including the answer given when no box could be
        // shown.
        if (ShowCodedMessage(*services_.screen.messages, MessageOwner(this),
                             messages::ConfirmQuit()) == kYes) {
            setModalResult(kConfirmationEnd);
        }
    } catch (const std::exception& error) {
        ShowUnexpectedError(error);
    }
}

void TfrmTSIF0050::Check2LblClick() {
    // exec() returns once the help screen is closed, and the local object is destroyed here,
    // before its parent could try to delete it.
    TfrmTSIF0070 help(services_.screen, this);
    help.exec();
}

void TfrmTSIF0050::Check3LblClick() {
    Check3Chk->setChecked(!Check3Chk->isChecked());
}

// Turns a mouse release on Check3Lbl into a toggle of its check box, which is a separate control.
// The event is still handed to the base class, so the label's own handling goes on as usual.
bool TfrmTSIF0050::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease && watched == Check3Lbl) {
        const auto* release = static_cast<QMouseEvent*>(event);
        // A click: the left button let go over the label it went down on.
        if (release->button() == Qt::LeftButton &&
            Check3Lbl->rect().contains(release->position().toPoint())) {
            Check3LblClick();
        }
    }
    return KitScreen::eventFilter(watched, event);
}

// For handlers that run while the screen is on view, so the box can open at once instead of being
// queued as in FormShow.
void TfrmTSIF0050::ShowUnexpectedError(const std::exception& error) {
    ShowCodedMessage(*services_.screen.messages, MessageOwner(this), UnexpectedErrorMessage(error));
}

// BeforeHandOver runs only for the build outcome and before the base class ends the screen. It is
// optional and tested first, because calling an empty std::function throws.
void TfrmTSIF0050::done(int result) {
    // Here rather than where the result is set: by now no box or warning of
    // this screen is left open above it to wait for.
    if (result == kConfirmationBuild && BeforeHandOver) BeforeHandOver();
    KitScreen::done(result);
}

// The request goes in between construction, which clears those fields, and exec(), whose show step
// reads them. The screen lives only for this call; the caller gets just its modal result.
int RunConfirmationScreen(QWidget* owner, const ConfirmationRequest& request,
                          const ConfirmationServices& services,
                          std::function<void()> beforeHandOver) {
    TfrmTSIF0050 screen(services, owner);
    screen.SetRequest(request);
    screen.BeforeHandOver = std::move(beforeHandOver);
    return screen.exec();
}

}  // namespace teishutsu
