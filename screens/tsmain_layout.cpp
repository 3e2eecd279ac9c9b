// The controls of the registration screen at their designed places, sizes,
// fonts and colours. Positions are relative to each control's panel.
#include <QComboBox>
#include <QLineEdit>
#include <QProxyStyle>
#include <QRadioButton>

#include "screens/app_fonts.h"
#include "screens/design_pictures.h"
#include "screens/kit_bands.h"
#include "screens/kit_widgets.h"
#include "screens/qt_text.h"
#include "screens/tsmain_screen.h"

namespace teishutsu {
namespace {

constexpr int kHeaderHeight = 70;
constexpr int kHeaderBackdropWidth = 536;
constexpr int kExamPanelHeight = 295;
constexpr int kEntryPanelHeight = 283;
// The footer panel is 76 high and starts 230 down in the entry panel, so
// only its upper 53 pixels show.
constexpr int kFooterTop = 230;
constexpr int kFooterHeight = 76;

QLineEdit* AddEdit(QWidget* parent, const QString& objectName, QRect geometry) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(objectName);
    edit->setGeometry(geometry);
    return edit;
}

// Styles such as Fusion open a choice-only list as a menu-like popup over
// the box, as tall as its items allow, and ignore the visible-item count
// there. The designs' lists drop down under their box and scroll.
class DropDownListStyle : public QProxyStyle {
  public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returned) const override {
        if (hint == SH_ComboBox_Popup) return 0;
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }
};

QComboBox* AddChoiceList(QWidget* parent, const QString& objectName, QRect geometry) {
    auto* list = new QComboBox(parent);
    list->setObjectName(objectName);
    list->setGeometry(geometry);
    list->setEditable(false);
    auto* style = new DropDownListStyle;
    style->setParent(list);
    list->setStyle(style);
    list->setMaxVisibleItems(TfrmTSMain::kChoiceListVisibleItems);
    return list;
}

QRadioButton* AddRadio(QWidget* parent, const QString& objectName, const QString& caption,
                       QRect geometry) {
    auto* radio = new QRadioButton(caption, parent);
    radio->setObjectName(objectName);
    radio->setGeometry(geometry);
    return radio;
}

// Qt has no hint for the design's "input method off" and "on, hiragana";
// the nearest are these: off starts the input method in direct Latin input
// (the examinee can still switch it on), on leaves it to the input method,
// whose Japanese mode is hiragana.
void SetInputMethodOff(QWidget* control) {
    control->setAttribute(Qt::WA_InputMethodEnabled, true);
    control->setInputMethodHints(Qt::ImhPreferLatin | Qt::ImhNoPredictiveText);
}

void SetInputMethodOn(QWidget* control) {
    control->setAttribute(Qt::WA_InputMethodEnabled, true);
    control->setInputMethodHints(Qt::ImhNone);
}

}  // namespace

void TfrmTSMain::BuildHeader() {
    const HeaderBand header = AddHeaderBand(this, QSize(kClientWidth, kHeaderHeight),
                                            kHeaderBackdropWidth, HeaderControls::kTitleAndClose);
    Panel1 = header.panel;
    TRImg = header.backdrop;
    TLImg = header.logo;
    TitleLbl = header.title;
    EndBtn = header.close;
    connect(EndBtn, &TplButton::OnClick, this, &TfrmTSMain::EndBtnClick);

    AddHeaderDragControls({TRImg, TLImg, TitleLbl});
}

void TfrmTSMain::BuildExamPanel() {
    ShikenInfoPanel = AddPanel(this, QStringLiteral("ShikenInfoPanel"),
                               QRect(0, kHeaderHeight, kClientWidth, kExamPanelHeight),
                               QColor::fromRgb(kBodyColour));
    SetAlign(ShikenInfoPanel, Align::kClient);
    QWidget* panel = ShikenInfoPanel;

    TejunImg = AddPicture(panel, QStringLiteral("TejunImg"), QRect(16, 20, 683, 59));
    Image5 = AddPicture(panel, QStringLiteral("Image5"), QRect(72, 104, 348, 62));
    SetPicture(*Image5, ExamEndedInstructionPicture(), ExamEndedInstructionText());
    // Each heading overlaps the top of its frame by a few pixels and lies
    // above it, so that the frame's line does not cut the heading's text.
    Image4 = AddPicture(panel, QStringLiteral("Image4"), QRect(23, 193, 668, 77));
    SetPicture(*Image4, ExamInfoFramePicture());
    Image1 = AddPicture(panel, QStringLiteral("Image1"), QRect(34, 176, 75, 18));
    SetPicture(*Image1, ExamInfoHeadingPicture(), ExamInfoHeadingText());

    const QFont formFont = DesignFont(kMsPGothic, 13);
    const QFont examNameFont = DesignFont(kMeiryo, 20, true);
    Label2 = AddLabel(panel, QStringLiteral("Label2"), Ui("試 験 名"), QPoint(62, 223), formFont);
    IinkaiNameLbl =
        AddLabel(panel, QStringLiteral("IinkaiNameLbl"), QString(), QPoint(162, 204), formFont);
    ShikenImg = AddPicture(panel, QStringLiteral("ShikenImg"), QRect(161, 224, 524, 25));
    ShikenName2Lbl = AddLabel(panel, QStringLiteral("ShikenName2Lbl"), QString(), QPoint(160, 219),
                              examNameFont);
    ShikenName3Lbl = AddLabel(panel, QStringLiteral("ShikenName3Lbl"), QString(), QPoint(646, 216),
                              examNameFont);
    KyuPatVerLbl =
        AddLabel(panel, QStringLiteral("KyuPatVerLbl"), QString(), QPoint(162, 250), formFont);
}

void TfrmTSMain::BuildEntryPanel() {
    Panel3 = AddPanel(this, QStringLiteral("Panel3"),
                      QRect(0, kClientHeight - kEntryPanelHeight, kClientWidth, kEntryPanelHeight),
                      QColor::fromRgb(kBodyColour));
    SetAlign(Panel3, Align::kBottom);
    QWidget* panel = Panel3;

    JukenshaWakuImg = AddPicture(panel, QStringLiteral("JukenshaWakuImg"), QRect(22, 16, 433, 185));
    SetPicture(*JukenshaWakuImg, CandidateTableFramePicture());
    JukenshaMidashiImg =
        AddPicture(panel, QStringLiteral("JukenshaMidashiImg"), QRect(33, 2, 97, 19));
    SetPicture(*JukenshaMidashiImg, CandidateInfoHeadingPicture(), CandidateInfoHeadingText());

    const QFont formFont = DesignFont(kMsPGothic, 13);
    QLabel* const venueCaption = AddLabel(panel, QStringLiteral("Label3"), Ui("会場コード(団体ID)"),
                                          QPoint(40, 32), formFont);
    QLabel* const numberCaption =
        AddLabel(panel, QStringLiteral("Label4"), Ui("受験番号"), QPoint(63, 69), formFont);
    QLabel* const nameCaption =
        AddLabel(panel, QStringLiteral("Label5"), Ui("姓　    名"), QPoint(63, 103), formFont);
    QLabel* const birthCaption =
        AddLabel(panel, QStringLiteral("Label6"), Ui("生年月日"), QPoint(63, 138), formFont);
    QLabel* const sexCaption =
        AddLabel(panel, QStringLiteral("Label7"), Ui("性　    別"), QPoint(63, 172), formFont);

    KaiCdEdt = AddEdit(panel, QStringLiteral("KaiCdEdt"), QRect(179, 30, 129, 21));
    KaiCdEdt->setMaxLength(5);
    JuBanEdt = AddEdit(panel, QStringLiteral("JuBanEdt"), QRect(179, 67, 129, 21));
    SeiEdt = AddEdit(panel, QStringLiteral("SeiEdt"), QRect(179, 101, 129, 21));
    MeiEdt = AddEdit(panel, QStringLiteral("MeiEdt"), QRect(312, 101, 129, 21));
    YearCmb = AddChoiceList(panel, QStringLiteral("YearCmb"), QRect(179, 136, 129, 21));
    MonthCmb = AddChoiceList(panel, QStringLiteral("MonthCmb"), QRect(312, 136, 68, 21));
    DayCmb = AddChoiceList(panel, QStringLiteral("DayCmb"), QRect(384, 136, 68, 21));
    ManRdo = AddRadio(panel, QStringLiteral("ManRdo"), Ui("男"), QRect(179, 172, 41, 17));
    WomanRdo = AddRadio(panel, QStringLiteral("WomanRdo"), Ui("女"), QRect(227, 172, 41, 17));

    // A caption names its field to accessibility tools; one that stands
    // before a row of fields names the first of them.
    venueCaption->setBuddy(KaiCdEdt);
    numberCaption->setBuddy(JuBanEdt);
    nameCaption->setBuddy(SeiEdt);
    birthCaption->setBuddy(YearCmb);
    sexCaption->setBuddy(ManRdo);
    NameEntryControls();

    connect(YearCmb, &QComboBox::activated, this, &TfrmTSMain::ItemSelect);
    connect(MonthCmb, &QComboBox::activated, this, &TfrmTSMain::ItemSelect);
    for (QWidget* control : std::initializer_list<QWidget*>{
             KaiCdEdt, JuBanEdt, SeiEdt, MeiEdt, YearCmb, MonthCmb, DayCmb, ManRdo, WomanRdo}) {
        control->installEventFilter(this);
    }
}

void TfrmTSMain::BuildFooter() {
    Panel4 = AddPanel(Panel3, QStringLiteral("Panel4"),
                      QRect(0, kFooterTop, kClientWidth, kFooterHeight), Qt::white);
    BImg = AddPicture(Panel4, QStringLiteral("BImg"), QRect(-1, -26, 870, 80));
    CRLbl = AddCopyrightLabel(Panel4);
    NextBtn = AddButton(Panel4, QStringLiteral("NextBtn"), QRect(608, 18, 83, 28),
                        FooterButtonLook(Ui("次へ >")));
    NextBtn->setAccessibleDescription(Ui("受験者情報を保存して、解答の確認に進みます。"));
    connect(NextBtn, &TplButton::OnClick, this, &TfrmTSMain::NextBtnClick);
}

void TfrmTSMain::NameEntryControls() {
    // The captions name the first field of their rows; the fields after
    // them, and the fields whose caption holds two names (姓 名), are named
    // here, each with what it expects as its description.
    const struct {
        QWidget* control;
        const char* name;
        const char* description;
    } names[] = {
        {KaiCdEdt, nullptr, "半角5文字で入力してください。"},
        {JuBanEdt, nullptr, "数値で入力してください。"},
        {SeiEdt, "姓", "姓を入力してください。"},
        {MeiEdt, "名", "名を入力してください。"},
        {YearCmb, "生年月日 年", "生まれた年を選択してください。"},
        {MonthCmb, "生年月日 月", "生まれた月を選択してください。"},
        {DayCmb, "生年月日 日", "生まれた日を選択してください。"},
        {ManRdo, "性別 男", "性別を選択してください。"},
        {WomanRdo, "性別 女", "性別を選択してください。"},
    };
    for (const auto& entry : names) {
        if (entry.name != nullptr) entry.control->setAccessibleName(Ui(entry.name));
        entry.control->setAccessibleDescription(Ui(entry.description));
    }
}

void TfrmTSMain::SetTabOrderAndInputMethods() {
    // The entry comes first, so the venue code has the focus at open; the
    // radio buttons are one stop (Qt's exclusive group), then the footer and
    // the header buttons.
    QWidget* const order[] = {KaiCdEdt, JuBanEdt, SeiEdt,   MeiEdt,  YearCmb, MonthCmb,
                              DayCmb,   ManRdo,   WomanRdo, NextBtn, EndBtn};
    for (std::size_t i = 0; i + 1 < std::size(order); ++i) setTabOrder(order[i], order[i + 1]);
    KaiCdEdt->setFocus();

    for (QWidget* control : {static_cast<QWidget*>(KaiCdEdt), static_cast<QWidget*>(JuBanEdt),
                             static_cast<QWidget*>(YearCmb), static_cast<QWidget*>(MonthCmb),
                             static_cast<QWidget*>(DayCmb)}) {
        SetInputMethodOff(control);
    }
    SetInputMethodOn(SeiEdt);
    SetInputMethodOn(MeiEdt);
}

}  // namespace teishutsu
