// The controls of the confirmation screen at their designed places, sizes,
// fonts and colours. Positions are relative to each control's panel; what
// depends on the exam's mode is set later by PrepareScreen.
#include <QCheckBox>
#include <QCursor>
#include <QString>

#include "screens/app_fonts.h"
#include "screens/design_pictures.h"
#include "screens/kit_bands.h"
#include "screens/kit_widgets.h"
#include "screens/link_label.h"
#include "screens/qt_text.h"
#include "screens/tsif0050.h"
#include "screens/tsif0050_part_list.h"

namespace teishutsu {
namespace {

// The width is the sum of the cells laid inside it: one pixel of border, the 121-pixel heading,
// one pixel of divider, the 469-pixel list and one pixel of border make 593. The caution panel
// uses the same left edge and width, so the two line up.
constexpr int kPartAreaLeft = 64;
constexpr int kPartAreaWidth = 593;
constexpr int kHeaderBackdropWidth = 530;

const QColor kPartPanelGrey{0xD9, 0xD9, 0xD9};
const QColor kHeadingPink{0xF5, 0xE4, 0xE3};
const QColor kInstructionBlue{0x25, 0x40, 0x61};

QCheckBox* AddCheckBox(QWidget* parent, const QString& objectName, const QString& caption,
                       QRect geometry) {
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(objectName);
    box->setGeometry(geometry);
    return box;
}

QString RefreshDescription() {
    return Ui("「実技用」フォルダーのファイルを調べ直して、上の欄の表示を更新します。");
}

// The grey buttons of the body: "再確認" and "表示の更新".
ButtonLook GreyButtonLook(const QString& caption) {
    ButtonLook look;
    look.caption = caption;
    look.gradBegin = kGreyBegin;
    look.gradEnd = kGreyEnd;
    look.font = DesignFont(kMsPGothic, 12, true);
    return look;
}

}  // namespace

void TfrmTSIF0050::BuildHeader() {
    const HeaderBand header = AddHeaderBand(this, QSize(kClientWidth, tsif0050::kHeaderHeight),
                                            kHeaderBackdropWidth, HeaderControls::kTitleAndClose);
    Panel1 = header.panel;
    TRImg = header.backdrop;
    TLImg = header.logo;
    TitleLbl = header.title;
    EndBtn = header.close;
    connect(EndBtn, &TplButton::OnClick, this, &TfrmTSIF0050::EndBtnClick);

    // EndBtn is left out of the list because it has its own click handler.
    AddHeaderDragControls({TRImg, TLImg, TitleLbl});
}

void TfrmTSIF0050::BuildFooter() {
    const FooterBand footer =
        AddFooterBand(this, QSize(kClientWidth, kClientHeight), tsif0050::kFooterHeight);
    Panel4 = footer.panel;
    BImg = footer.backdrop;

    BackBtn = AddButton(Panel4, QStringLiteral("BackBtn"), QRect(31, 19, 79, 28),
                        FooterButtonLook(Ui("< 戻る"), 2));
    NextBtn = AddButton(Panel4, QStringLiteral("NextBtn"), QRect(551, 18, 154, 28),
                        FooterButtonLook(Ui("提出用ファイル作成 >")));
    BackBtn->setAccessibleDescription(Ui("受験者情報の画面に戻ります。"));
    NextBtn->setAccessibleDescription(Ui("解答を確認して、提出用ファイルを作成します。"));
    connect(NextBtn, &TplButton::OnClick, this, &TfrmTSIF0050::NextBtnClick);
}

void TfrmTSIF0050::BuildBody() {
    // Created before everything else in the body, because the build methods called below use it as
    // the parent of their panels and controls.
    Panel2 = AddPanel(this, QStringLiteral("Panel2"),
                      QRect(0, tsif0050::kHeaderHeight, kClientWidth,
                            kClientHeight - tsif0050::kHeaderHeight - tsif0050::kFooterHeight),
                      QColor::fromRgb(kBodyColour));
    SetAlign(Panel2, Align::kClient);

    TejunImg = AddPicture(Panel2, QStringLiteral("TejunImg"), QRect(16, 20, 683, 59));

    const QFont design = DesignFont(kMeiryo, 15, true);
    // Index i matches InstructionLayout::midashi, so index 0 is Midashi1Lbl. The labels start
    // empty, hidden and at (0, 0) because wording and place depend on the mode: check-box mode
    // fills indices 0 to 2, plain mode 0 to 3, and no-problem-display mode all nine.
    for (std::size_t i = 0; i < Midashi.size(); ++i) {
        // Midashi4Lbl and Midashi5Lbl warn: red.
        const QColor colour = (i == 3 || i == 4) ? QColor(Qt::red) : kInstructionBlue;
        Midashi[i] = AddLabel(Panel2, QStringLiteral("Midashi%1Lbl").arg(i + 1), QString(),
                              QPoint(0, 0), design, colour);
        Midashi[i]->hide();
    }

    BuildPartPanels();
    BuildCautionPanel();
    BuildChecks();
    BuildRefreshBar();
}

void TfrmTSIF0050::BuildPartPanels() {
    // The top of 200 is the plain mode's; ArrangePartPanels returns 260 for the other two modes.
    BuPnl = AddPanel(Panel2, QStringLiteral("BuPnl"),
                     QRect(kPartAreaLeft, 200, kPartAreaWidth, tsif0050::kPartAreaDesignedHeight),
                     QColor::fromRgb(kBodyColour));
    // The layout counts 18 pixels for each list line and compares widths measured in this font, so
    // another list font needs a matching kLineHeight.
    const QFont listFont = font();
    const QFont noticeFont = DesignFont(kMsPGothic, 11, true);
    // Panels are made for every slot, whatever the exam contains; which are shown, and how high,
    // comes from the layout.
    for (std::size_t i = 0; i < parts_.size(); ++i) {
        const int number = static_cast<int>(i) + 1;
        PartPanel& part = parts_[i];
        // With a step of 51 and a height of 52, neighbours share one border line: the tops are 0,
        // 51, 102, 153 and 204, and the fifth panel ends at 256, the designed height of the area.
        part.panel = AddPanel(BuPnl, QStringLiteral("Bu%1Pnl").arg(number),
                              QRect(0, tsif0050::kPartPanelStep * static_cast<int>(i),
                                    kPartAreaWidth, tsif0050::kPartPanelHeight),
                              kPartPanelGrey);

        // The heading cell: a panel caption, centred.
        part.heading = new QLabel(part.panel);
        part.heading->setObjectName(QStringLiteral("BuMidashi%1Pnl").arg(number));
        // Keeps QLabel from reading a heading that looks like markup as rich text.
        part.heading->setTextFormat(Qt::PlainText);
        part.heading->setAlignment(Qt::AlignCenter);
        // A child label does not paint its Window colour by default; without this the panel's grey
        // would show instead of pink.
        part.heading->setAutoFillBackground(true);
        QPalette palette = part.heading->palette();
        palette.setColor(QPalette::Window, kHeadingPink);
        palette.setColor(QPalette::WindowText, Qt::black);
        part.heading->setPalette(palette);
        // The cell covers x 1 to 121 and the list starts at 123, so the grey panel shows through
        // as the border and as the divider at 122.
        part.heading->setGeometry(1, 1, 121, tsif0050::kPartPanelHeight - 2);

        part.main = AddPanel(part.panel, QStringLiteral("BuMain%1SBox").arg(number),
                             QRect(123, 1, tsif0050::kListWidth, tsif0050::kPartPanelHeight - 2),
                             QColor::fromRgb(kBodyColour));

        part.list = new PartListBox(part.main);
        part.list->setObjectName(QStringLiteral("Bu%1List").arg(number));
        part.list->setHintText(QString::number(number));
        part.list->setFont(listFont);
        QPalette listPalette = part.list->palette();
        listPalette.setColor(QPalette::Base, QColor::fromRgb(kBodyColour));
        listPalette.setColor(QPalette::Window, QColor::fromRgb(kBodyColour));
        part.list->setPalette(listPalette);
        part.list->setGeometry(part.main->rect());
        SetAlign(part.list, Align::kClient);
        // The callback captures only the screen, since the loop's variables are gone when it runs;
        // the list passed in tells ListDrawItem which one is being painted.
        part.list->SetDrawItem(
            [this](PartListBox& list, QPainter& painter, int index, const QRect& rect) {
                ListDrawItem(list, painter, index, rect);
            });

        // The second line must end by tsif0050::kNoticeBottom (43), from which the layout reserves
        // room for a notice; moving these labels means changing that constant too.
        part.noticeFirst = AddLabel(part.main, QStringLiteral("BuNotice%1aLbl").arg(number),
                                    QString(), QPoint(6, 15), noticeFont, Qt::red);
        part.noticeSecond = AddLabel(part.main, QStringLiteral("BuNotice%1bLbl").arg(number),
                                     QString(), QPoint(6, 28), noticeFont, Qt::red);
        part.noticeFirst->hide();
        part.noticeSecond->hide();
        // The notice lies over the list, whose lines under it are empty.
        part.noticeFirst->raise();
        part.noticeSecond->raise();
    }
}

void TfrmTSIF0050::BuildCautionPanel() {
    TyuiPnl = AddPanel(Panel2, QStringLiteral("TyuiPnl"),
                       QRect(kPartAreaLeft, 462, kPartAreaWidth, tsif0050::kCautionHeight),
                       QColor::fromRgb(kBodyColour));
    Image1 = AddPicture(TyuiPnl, QStringLiteral("Image1"), QRect(21, -11, 556, 169));
    SetPicture(*Image1, CautionPicture(), CautionText());

    KakuninBtn = AddButton(TyuiPnl, QStringLiteral("KakuninBtn"), QRect(393, 76, 113, 28),
                           GreyButtonLook(Ui("再確認")));
    KakuninBtn->setAccessibleDescription(RefreshDescription());
    connect(KakuninBtn, &TplButton::OnClick, this, &TfrmTSIF0050::KakuninBtnClick);
}

void TfrmTSIF0050::BuildChecks() {
    const QSize boxSize(643, 17);
    Check1Chk = AddCheckBox(Panel2, QStringLiteral("Check1Chk"),
                            QStringFromText(CheckCaption(kCheck1Chk)), QRect(QPoint(), boxSize));
    Check2Chk = AddCheckBox(Panel2, QStringLiteral("Check2Chk"),
                            QStringFromText(CheckCaption(kCheck2Chk)), QRect(QPoint(), boxSize));
    Check3Chk = AddCheckBox(Panel2, QStringLiteral("Check3Chk"),
                            QStringFromText(CheckCaption(kCheck3Chk)), QRect(QPoint(), boxSize));

    QFont linkFont = DesignFont(kMeiryo, 13);
    linkFont.setUnderline(true);
    // The help link: a click, or Enter once Tab has reached it, opens the help.
    Check2Lbl = new LinkLabel(Panel2);
    PlaceLabel(Check2Lbl, QStringLiteral("Check2Lbl"), QStringFromText(CheckCaption(kCheck2Lbl)),
               QPoint(), linkFont, Qt::red);
    connect(Check2Lbl, &LinkLabel::Activated, this, &TfrmTSIF0050::Check2LblClick);
    Check3Lbl = AddLabel(Panel2, QStringLiteral("Check3Lbl"),
                         QStringFromText(CheckCaption(kCheck3Lbl)), QPoint(), font());
    Check3Lbl->installEventFilter(this);
    // The third check's sentence ends in the label after its box (a click
    // there ticks it): the label is its caption, and tools read the whole
    // sentence as the box's name. The second label opens the help, no caption.
    Check3Lbl->setBuddy(Check3Chk);
    Check3Chk->setAccessibleName(Check3Chk->text() + Check3Lbl->text());

    for (QWidget* control :
         std::initializer_list<QWidget*>{Check1Chk, Check2Chk, Check3Chk, Check2Lbl, Check3Lbl}) {
        control->hide();
    }
}

void TfrmTSIF0050::BuildRefreshBar() {
    KakuninPnl = AddPanel(Panel2, QStringLiteral("KakuninPnl"), QRect(0, 439, 713, 40),
                          QColor::fromRgb(kBodyColour));
    Kakunin2Btn = AddButton(KakuninPnl, QStringLiteral("Kakunin2Btn"), QRect(62, 2, 125, 28),
                            GreyButtonLook(Ui("表示の更新")));
    Kakunin2Btn->setAccessibleDescription(RefreshDescription());
    connect(Kakunin2Btn, &TplButton::OnClick, this, &TfrmTSIF0050::KakuninBtnClick);

    const QFont noteFont = DesignFont(kMsPGothic, 12);
    StaticText1 = AddLabel(KakuninPnl, QStringLiteral("StaticText1"),
                           Ui("※[実技問題]の欄に表示されていないファイルは、"), QPoint(380, 7),
                           noteFont, Qt::red);
    StaticText2 = AddLabel(KakuninPnl, QStringLiteral("StaticText2"),
                           Ui("採点の対象とはなりません。"), QPoint(392, 22), noteFont, Qt::red);
    KakuninPnl->hide();
}

void TfrmTSIF0050::SetTabOrder() {
    // Reading order: the boxes to tick (with the help link under the second)
    // or the caution's 再確認, the refresh bar, then the footer and the
    // header's 閉じる last. Hidden controls are passed over by Tab.
    QWidget* const order[] = {Check1Chk,   Check2Chk, Check2Lbl, Check3Chk, KakuninBtn,
                              Kakunin2Btn, BackBtn,   NextBtn,   EndBtn};
    for (std::size_t i = 0; i + 1 < std::size(order); ++i) setTabOrder(order[i], order[i + 1]);
}

void TfrmTSIF0050::FocusFirstStop() {
    // Where the examinee acts first: the first box still to tick, or the
    // caution's 再確認; never a button that leaves the screen.
    for (QWidget* control : std::initializer_list<QWidget*>{Check1Chk, Check2Chk, Check3Chk,
                                                            KakuninBtn, Kakunin2Btn}) {
        if (!control->isHidden() && !control->parentWidget()->isHidden()) {
            control->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

}  // namespace teishutsu
