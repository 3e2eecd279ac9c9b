#include "screens/app_fonts.h"

#include <QApplication>
#include <QFontDatabase>
#include <QStringList>
#include <cmath>

namespace teishutsu {

namespace {

// The first installed family of each list stands in for the design family;
// the rest are fallbacks for glyphs the first lacks.
QStringList Candidates(const QStringList& wanted) {
    const QStringList installed = QFontDatabase::families();
    QStringList found;
    for (const QString& family : wanted) {
        if (installed.contains(family, Qt::CaseInsensitive)) found.append(family);
    }
    return found;
}

void Substitute(const QString& designFamily, const QStringList& wanted) {
    const QStringList found = Candidates(wanted);
    if (found.isEmpty() || QFontDatabase::families().contains(designFamily)) return;
    QFont::removeSubstitutions(designFamily);
    QFont::insertSubstitutions(designFamily, found);
}

}  // namespace

void InstallJapaneseFonts() {
    const QStringList proportional{QStringLiteral("IPAPGothic"), QStringLiteral("IPA Pゴシック"),
                                   QStringLiteral("IPAGothic"), QStringLiteral("Noto Sans CJK JP"),
                                   QStringLiteral("VL PGothic")};
    const QStringList fixed{QStringLiteral("IPAGothic"), QStringLiteral("IPAゴシック"),
                            QStringLiteral("Noto Sans Mono CJK JP"), QStringLiteral("VL Gothic")};
    Substitute(kMsPGothic, proportional);
    Substitute(kMsGothic, fixed);
    // メイリオ is proportional; it is never counted as installed through this
    // substitution (see InstalledFonts), it only keeps the titles legible.
    Substitute(kMeiryo, proportional);
    if (QCoreApplication::instance() != nullptr && qobject_cast<QApplication*>(qApp)) {
        QApplication::setFont(DesignFont(kMsPGothic, 12));
    }
}

QFont DesignFont(const QString& family, int pixelSize, bool bold) {
    QFont font(family);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    font.setStyleHint(family == kMsGothic ? QFont::Monospace : QFont::SansSerif);
    return font;
}

QFont DesignFontPt(const QString& family, int points, bool bold) {
    // The platform's own conversion: MulDiv(points, 96, 72), rounded.
    const int pixels = static_cast<int>(std::lround(points * 96.0 / 72.0));
    return DesignFont(family, pixels, bold);
}

}  // namespace teishutsu
