#include "screens/kit_bands.h"

#include "controls/tpl_button.h"
#include "screens/app_fonts.h"
#include "screens/backdrop.h"
#include "screens/design_pictures.h"
#include "screens/design_texts.h"
#include "screens/qt_text.h"

namespace teishutsu {
namespace {

const QColor kCopyrightGrey{0xA0, 0xA0, 0xA4};

}  // namespace

HeaderBand AddHeaderBand(QWidget* screen, QSize bandSize, int backdropWidth,
                         HeaderControls controls) {
    HeaderBand band;
    band.panel = AddPanel(screen, QStringLiteral("Panel1"), QRect(QPoint(0, 0), bandSize),
                          QColor::fromRgb(kBodyColour));
    SetAlign(band.panel, Align::kTop);

    band.backdrop =
        AddPicture(band.panel, QStringLiteral("TRImg"), QRect(190, 0, backdropWidth, 122));
    // On a screen not yet shown, SetAlign() has already given the panel the screen's current
    // width, so the screen needs its designed size before this call. At 700 pixels with a backdrop
    // of 510 the right distance is 700 - (190 + 510) = 0, and at 800 the backdrop grows to 610.
    SetAnchors(band.backdrop, kAnchorLeft | kAnchorTop | kAnchorRight);
    // The logo reaches x 195 and the backdrop starts at 190; the logo, created later, lies on top
    // where they overlap.
    band.logo = AddPicture(band.panel, QStringLiteral("TLImg"), QRect(0, 0, 196, 70));
    SetPicture(*band.logo, LogoPicture(), LogoText());
    if (controls == HeaderControls::kLogoOnly) return band;

    band.title = AddLabel(band.panel, QStringLiteral("TitleLbl"), QString(), QPoint(225, 9),
                          DesignFont(kMeiryo, 17), Qt::white);
    ButtonLook close;
    close.caption = Ui("閉じる");
    close.gradBegin = kGreyBegin;
    close.gradEnd = kGreyEnd;
    close.font = DesignFont(kMsPGothic, 13);
    close.captionTop = 7;
    band.close = AddButton(band.panel, QStringLiteral("EndBtn"), QRect(608, 8, 83, 28), close);
    band.close->setAccessibleDescription(Ui("受験プログラムを終了します。"));
    return band;
}

FooterBand AddFooterBand(QWidget* screen, QSize clientSize, int height) {
    FooterBand band;
    band.panel =
        AddPanel(screen, QStringLiteral("Panel4"),
                 QRect(0, clientSize.height() - height, clientSize.width(), height), Qt::white);
    SetAlign(band.panel, Align::kBottom);
    // The picture starts 25 pixels above the band and the panel clips it, so a band 60 high shows
    // its rows 25 to 84.
    band.backdrop = AddPicture(band.panel, QStringLiteral("BImg"), QRect(-1, -25, 870, 85));
    return band;
}

ButtonLook FooterButtonLook(const QString& caption, int modalResult) {
    ButtonLook look;
    look.caption = caption;
    look.gradBegin = kBlueBegin;
    look.gradEnd = kBlueEnd;
    look.font = DesignFont(kMsPGothic, 12, true);
    look.captionTop = 9;
    look.modalResult = modalResult;
    return look;
}

QLabel* AddCopyrightLabel(QWidget* footer) {
    return AddLabel(footer, QStringLiteral("CRLbl"), CopyrightNotice(), QPoint(203, 28),
                    DesignFont(kMsPGothic, 12, true), kCopyrightGrey);
}

void PaintBands(QLabel& headerBackdrop, QLabel& footerBackdrop, const ProgramFolder& folder) {
    PaintBackdrop(headerBackdrop, folder.Join("system\\Image\\bg_main_top.jpg"));
    PaintBackdrop(footerBackdrop, folder.Join("system\\Image\\bg_main_bottom.jpg"));
}

bool ApplyExamTypeCopyright(QLabel& copyright, const ProgramFolder& folder) {
    const bool examType3 =
        ReadIniString(folder, "system\\1\\setup.ini", Sjis("基本情報"), Sjis("受験タイプ")) == "3";
    // CRLbl comes from AddLabel(), so SetLabelText() also refits its size to the wording chosen.
    SetLabelText(copyright, examType3 ? ShortCopyrightNotice() : CopyrightNotice());
    return examType3;
}

}  // namespace teishutsu
