// Qt's own texts in Japanese: the context menus of the entry fields (元に戻す,
// 貼り付け, ...) and the standard dialogs. The program's screens are Japanese
// whatever the user's locale, so the Japanese catalogue is loaded always.
#pragma once

#include <QCoreApplication>

namespace teishutsu {

// Loads qtbase_ja from Qt's translations folder (Debian's
// qt6-translations-l10n) into `application`. False when the catalogue is
// missing or unreadable; the program then runs with Qt's English texts.
bool InstallQtJapaneseTranslations(QCoreApplication& application);

}  // namespace teishutsu
