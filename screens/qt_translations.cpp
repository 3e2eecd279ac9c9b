#include "screens/qt_translations.h"

#include <QLibraryInfo>
#include <QTranslator>

namespace teishutsu {

bool InstallQtJapaneseTranslations(QCoreApplication& application) {
    // Owned by the application, so it stays loaded for the program's life.
    auto* translator = new QTranslator(&application);
    if (!translator->load(QStringLiteral("qtbase_ja"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    return true;
}

}  // namespace teishutsu
