/*
 * Builds a small yes/no dialog that asks whether to create the submission file although a part's
 * knowledge exam was not accepted or its practical files were not saved. The constructor creates
 * the widgets once, with the message lines still unplaced, and ends by emptying PartNumber.
 * PartNumber therefore has to be set between construction and FormShow, which reads that part's
 * setup.ini to pick the knowledge or the practical message. The wording also depends on the setup
 * of the other parts, through the functions shared with the confirmation screen.
 */
#include "screens/tsif0060.h"

#include <algorithm>
#include <utility>

#include "common/kit_ini.h"
#include "screens/app_fonts.h"
#include "screens/kit_bands.h"
#include "screens/kit_widgets.h"
#include "screens/qt_text.h"
#include "screens/tsif0050_layout.h"

namespace teishutsu {
namespace {

constexpr int kClientWidth = 444;
constexpr int kClientHeight = 209;
constexpr int kHeaderHeight = 57;
constexpr int kFooterHeight = 54;

// The label belongs to its parent panel; top is in pixels inside that panel.
struct PlacedLine {
    QLabel* label;
    int top;
};

// Labels must have their final text before this call, since each is sized here from the text it
// holds.
void ShowLines(const QFont& font, int left, std::initializer_list<PlacedLine> lines) {
    for (const PlacedLine& line : lines) {
        line.label->setFont(font);
        SetLabelText(*line.label, line.label->text());  // sized for the new font
        line.label->move(left, line.top);
        line.label->show();
    }
}

}  // namespace

TfrmTSIF0060::TfrmTSIF0060(ScreenServices services, QWidget* parent)
    : KitScreen(parent), services_(std::move(services)) {
    setObjectName(QStringLiteral("frmTSIF0060"));
    SetDesignedClientSize(kClientWidth, kClientHeight);
    // Set before the message lines are made, because they take font() as their starting font.
    setFont(DesignFont(kMsPGothic, 12));

    Panel1 = AddPanel(this, QStringLiteral("Panel1"), QRect(0, 0, kClientWidth, kHeaderHeight),
                      QColor::fromRgb(kBodyColour));
    SetAlign(Panel1, Align::kTop);
    // One pixel wider than the client area on either side (-1 to 445 for 444); the panel cuts off
    // what goes below its 57 pixels.
    TRImg = AddPicture(Panel1, QStringLiteral("TRImg"), QRect(-1, 0, 446, 122));
    TitleLbl = AddLabel(Panel1, QStringLiteral("TitleLbl"), Ui("提出用ファイルの確認"),
                        QPoint(17, 9), DesignFont(kMeiryo, 17), Qt::white);

    const FooterBand footer =
        AddFooterBand(this, QSize(kClientWidth, kClientHeight), kFooterHeight);
    Panel4 = footer.panel;
    BImg = footer.backdrop;
    plButton1 = AddButton(Panel4, QStringLiteral("plButton1"), QRect(23, 20, 79, 28),
                          FooterButtonLook(Ui("はい"), 1));
    BackBtn = AddButton(Panel4, QStringLiteral("BackBtn"), QRect(343, 20, 79, 28),
                        FooterButtonLook(Ui("いいえ"), 2));
    plButton1->setAccessibleDescription(Ui("このまま提出用ファイルを作成します。"));
    BackBtn->setAccessibleDescription(Ui("提出用ファイルを作成せず、確認の画面に戻ります。"));

    // The body gets what header and footer leave: 209 - 57 - 54 = 98 pixels, which the tops used
    // in FormShow must fit.
    Panel2 = AddPanel(
        this, QStringLiteral("Panel2"),
        QRect(0, kHeaderHeight, kClientWidth, kClientHeight - kHeaderHeight - kFooterHeight),
        QColor::fromRgb(kBodyColour));
    SetAlign(Panel2, Align::kClient);
    const QFont base = font();
    auto addLine = [&](const char* name, const char* text) {
        return AddLabel(Panel2, QString::fromLatin1(name), Ui(text), QPoint(0, 0), base);
    };
    Tisiki1Lbl = addLine("Tisiki1Lbl", "知識試験が受理されていません。");
    Tisiki2Lbl = addLine("Tisiki2Lbl", "このまま提出用ファイルを作成してもよろしいですか？");
    // Zitugi1Lbl to Zitugi3Lbl hold one sentence broken by hand, so a change of wording may have
    // to move the breaks in all three.
    Zitugi1Lbl = addLine("Zitugi1Lbl", "実技試験で作成したファイルが「実技用」フォルダーに保存");
    Zitugi2Lbl = addLine("Zitugi2Lbl", "されていないため、作成したファイルは提出用ファイルに保");
    Zitugi3Lbl = addLine("Zitugi3Lbl", "存されません。");
    Zitugi4Lbl = addLine("Zitugi4Lbl", "このまま提出用ファイルを作成してもよろしいですか？");

    AddHeaderDragControls({TRImg, TitleLbl});
    FormCreate();
}

void TfrmTSIF0060::FormCreate() {
    PartNumber.clear();
}

void TfrmTSIF0060::FormShow() {
    const ProgramFolder& folder = services_.folder;
    PaintBands(*TRImg, *BImg, folder);

    // The number is joined in as text: "2" reads system\2\setup.ini.
    const Text kind = ReadIniString(folder, "system\\" + PartNumber + "\\setup.ini",
                                    Sjis("基本情報"), Sjis("試験区分"));
    const std::vector<PartSetupKeys> parts = ReadPartSetupKeys(folder);
    // One practical part with the setting is enough, so it changes the wording for a knowledge
    // part too.
    const bool noProblemDisplay = DecideConfirmationMode(parts).noProblemDisplay;
    // Here 受験タイプ "3" counts on a part of either kind, whereas DecideConfirmationMode asks for a
    // practical one.
    const bool quotedName =
        kind == "2" && std::any_of(parts.begin(), parts.end(),
                                   [](const PartSetupKeys& part) { return part.examType == "3"; });
    const bool meiryo = services_.fonts != nullptr && services_.fonts->IsInstalled(kMeiryo);

    // Hiding all six first keeps lines of an earlier showing from staying beside the new ones.
    for (QLabel* label : {Tisiki1Lbl, Tisiki2Lbl, Zitugi1Lbl, Zitugi2Lbl, Zitugi3Lbl, Zitugi4Lbl}) {
        label->hide();
    }
    if (kind == "1") {
        SetLabelText(*Tisiki1Lbl, noProblemDisplay ? Ui("知識問題が受理されていません。")
                                                   : Ui("知識試験が受理されていません。"));
        const QFont font = meiryo ? DesignFontPt(kMeiryo, 11) : DesignFontPt(kMsPGothic, 13);
        ShowLines(font, 48, {{Tisiki1Lbl, 24}, {Tisiki2Lbl, 53}});
    } else if (kind == "2") {
        SetLabelText(*Zitugi1Lbl,
                     noProblemDisplay
                         ? Ui("実技問題で作成したファイルが「実技用」フォルダーに保存")
                         : Ui("実技試験で作成したファイルが「実技用」フォルダーに保存"));
        if (quotedName) {
            SetLabelText(*Zitugi2Lbl, Ui("されていないため、作成したファイルは「提出用ファイル」"));
            SetLabelText(*Zitugi3Lbl, Ui("に保存されません。"));
            SetLabelText(*Zitugi4Lbl, Ui("このまま「提出用ファイル」を作成してもよろしいですか？"));
        }
        const QFont font = meiryo ? DesignFontPt(kMeiryo, 10) : DesignFontPt(kMsPGothic, 11);
        // The three pieces of the sentence step by 18 pixels; the question follows after a wider
        // gap of 26 (46 to 72).
        ShowLines(font, 42,
                  {{Zitugi1Lbl, 10}, {Zitugi2Lbl, 28}, {Zitugi3Lbl, 46}, {Zitugi4Lbl, 72}});
    }
    // Any other kind leaves only the title and the two buttons.

    if (services_.metrics != nullptr) CentreOnScreen(*services_.metrics);
    PostAfterShow();
}

}  // namespace teishutsu
