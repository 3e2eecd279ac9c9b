// Fonts of the screens. The designs name the Windows families "ＭＳ Ｐゴシック"
// (proportional), "ＭＳ ゴシック" (fixed pitch) and "メイリオ"; they are mapped
// onto the installed IPA fonts once at start, so that every QFont built with
// a design name renders Japanese and Latin glyphs from one face.
#pragma once

#include <QFont>
#include <QString>

namespace teishutsu {

inline const QString kMsPGothic = QStringLiteral("ＭＳ Ｐゴシック");
inline const QString kMsGothic = QStringLiteral("ＭＳ ゴシック");
inline const QString kMeiryo = QStringLiteral("メイリオ");

// Maps the three design families onto installed fonts (IPA P Gothic, IPA
// Gothic) with QFont::insertSubstitution and sets the application font to
// "ＭＳ Ｐゴシック" 12 pixels. Call once after the QApplication exists, in
// main() and in every screen test. Safe to call again.
void InstallJapaneseFonts();

// A design font by character height in pixels (the designs' "13 pixels").
QFont DesignFont(const QString& family, int pixelSize, bool bold = false);

// A design font by point size, converted at 96 dots per inch the way the
// designs were laid out (10 pt is 13 pixels), so that the layout does not
// depend on the display's reported resolution.
QFont DesignFontPt(const QString& family, int points, bool bold = false);

}  // namespace teishutsu
