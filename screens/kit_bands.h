// The bands the screens' designs share: the textured header of the
// registration, confirmation and result screens, the white footer band at
// the bottom of a screen, its blue buttons and its copyright line, and the
// painting of the bands' backdrops. Each builder makes the controls under
// their design names (objectName) and returns them, so that a screen keeps
// them as its own members.
#pragma once

#include <QSize>
#include <QString>

#include "common/kit_ini.h"
#include "screens/kit_widgets.h"

namespace teishutsu {

// The header band: Panel1 across the top in the body colour, aligned to the
// top; TRImg, the band's backdrop from x 190, `backdropWidth` wide and
// growing with the screen's width; TLImg, the logo at the left end. With
// kTitleAndClose also TitleLbl (empty until the screen sets it) and EndBtn,
// the grey "閉じる"; the screen connects EndBtn and chooses the controls
// that drag the window.
enum class HeaderControls { kLogoOnly, kTitleAndClose };
struct HeaderBand {
    QFrame* panel = nullptr;     // Panel1
    QLabel* backdrop = nullptr;  // TRImg
    QLabel* logo = nullptr;      // TLImg
    QLabel* title = nullptr;     // TitleLbl, with kTitleAndClose
    TplButton* close = nullptr;  // EndBtn, with kTitleAndClose
};
HeaderBand AddHeaderBand(QWidget* screen, QSize bandSize, int backdropWidth,
                         HeaderControls controls);

// The footer band of a screen whose footer is its own band: Panel4, white,
// `height` high at the bottom of a `clientSize` client and aligned to the
// bottom, with BImg, the band's backdrop.
struct FooterBand {
    QFrame* panel = nullptr;     // Panel4
    QLabel* backdrop = nullptr;  // BImg
};
FooterBand AddFooterBand(QWidget* screen, QSize clientSize, int height);

// The blue buttons of the footers: ＭＳ Ｐゴシック 12 px bold, white, the
// caption 9 pixels from the top.
ButtonLook FooterButtonLook(const QString& caption, int modalResult = 0);

// CRLbl: the copyright line of a footer, at its designed place, in grey.
QLabel* AddCopyrightLabel(QWidget* footer);

// Paints the bands' backdrops, TRImg and BImg, from the kit's
// system\Image\bg_main_top.jpg and bg_main_bottom.jpg.
void PaintBands(QLabel& headerBackdrop, QLabel& footerBackdrop, const ProgramFolder& folder);

// The copyright line for the exam: the shorter wording when the first part's
// system\1\setup.ini gives 受験タイプ "3". Returns whether it does (the
// footer's button then sits lower).
bool ApplyExamTypeCopyright(QLabel& copyright, const ProgramFolder& folder);

}  // namespace teishutsu
