#include "screens/tsif0070_help_dialog.h"

#include <algorithm>
#include <utility>

#include "screens/app_fonts.h"
#include "screens/kit_bands.h"
#include "screens/kit_widgets.h"
#include "screens/qt_text.h"

namespace teishutsu {
namespace {

// The message lines of both dialogs are placed from the top of the dialog,
// and the first of them starts at 53 or 56, inside the 70 pixels a header
// band would take: the band ends this far above the first line, so that
// every line stays clear of both bands at the dialogs' designed sizes.
constexpr int kHeaderGapAboveMessage = 10;
constexpr int kLineHeight = 18;

}  // namespace

HelpDialog::HelpDialog(const HelpDialogDesign& design, ScreenServices services, QWidget* parent)
    : KitScreen(parent), services_(std::move(services)) {
    setObjectName(design.objectName);
    const int width = design.clientSize.width();
    const int height = design.clientSize.height();
    SetDesignedClientSize(width, height);
    setFont(DesignFont(kMsPGothic, 12));

    int firstLineTop = height;
    for (const HelpDialogDesign::Line& line : design.lines) {
        firstLineTop = std::min(firstLineTop, line.top);
    }
    const int headerHeight = firstLineTop - kHeaderGapAboveMessage;

    Panel1 = AddPanel(this, QStringLiteral("Panel1"), QRect(0, 0, width, headerHeight),
                      QColor::fromRgb(kBodyColour));
    SetAlign(Panel1, Align::kTop);
    TRImg = AddPicture(Panel1, QStringLiteral("TRImg"), design.headerPicture);
    TitleLbl = AddLabel(Panel1, QStringLiteral("TitleLbl"), design.title, QPoint(28, 9),
                        DesignFont(kMeiryo, 15), Qt::white);

    Panel2 =
        AddPanel(this, QStringLiteral("Panel2"),
                 QRect(0, height - design.footerHeight, width, design.footerHeight), Qt::white);
    SetAlign(Panel2, Align::kBottom);
    BImg = AddPicture(Panel2, QStringLiteral("BImg"), design.footerPicture);
    ButtonLook look = FooterButtonLook(Ui("閉じる"), 1);
    look.captionTop = 8;
    OkBtn = AddButton(Panel2, QStringLiteral("OkBtn"), design.okButton, look);
    OkBtn->setAccessibleDescription(Ui("この説明を閉じます。"));

    Panel3 = AddPanel(this, QStringLiteral("Panel3"),
                      QRect(0, headerHeight, width, height - headerHeight - design.footerHeight),
                      QColor::fromRgb(kBodyColour));
    SetAlign(Panel3, Align::kClient);
    const QFont lineFont = DesignFont(kMsGothic, 13, true);
    for (const HelpDialogDesign::Line& line : design.lines) {
        const QPoint place(design.lineLeft, line.top - headerHeight);
        if (design.lineWidth > 0) {
            AddFixedLabel(Panel3, line.objectName, line.text,
                          QRect(place, QSize(design.lineWidth, kLineHeight)), lineFont);
        } else {
            AddLabel(Panel3, line.objectName, line.text, place, lineFont);
        }
    }

    AddHeaderDragControls({TRImg, TitleLbl});
}

void HelpDialog::FormShow() {
    PaintBands(*TRImg, *BImg, services_.folder);
    if (services_.metrics != nullptr) CentreOnScreen(*services_.metrics);
    PostAfterShow();
    setKeptOnTop(true);
    OkBtn->setFocus();
}

}  // namespace teishutsu
