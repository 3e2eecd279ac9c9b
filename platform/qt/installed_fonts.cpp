#include "platform/qt/installed_fonts.h"

#include <QFontDatabase>

namespace teishutsu {

// hasFamily() also answers true for substitutes and aliases; only the
// listed families count as installed.
bool QtInstalledFonts::IsInstalled(const QString& family) const {
    return QFontDatabase::families().contains(family, Qt::CaseInsensitive);
}

}  // namespace teishutsu
