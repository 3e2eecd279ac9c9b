#include "platform/qt/installed_fonts.h"

#include <QFontDatabase>
#include <algorithm>

namespace teishutsu {

namespace {

// fontconfig lists a family under the name of the user's language, so an
// installed Meiryo shows as "メイリオ" under a Japanese locale and as "Meiryo"
// under any other. The design asks by the Japanese names.
QStringList NamesOf(const QString& family) {
    static const struct {
        const char16_t* japanese;
        const char16_t* english;
    } kNames[] = {
        {u"メイリオ", u"Meiryo"},
        {u"ＭＳ Ｐゴシック", u"MS PGothic"},
        {u"ＭＳ ゴシック", u"MS Gothic"},
    };
    for (const auto& names : kNames) {
        const QString japanese = QString::fromUtf16(names.japanese);
        const QString english = QString::fromUtf16(names.english);
        if (family.compare(japanese, Qt::CaseInsensitive) == 0 ||
            family.compare(english, Qt::CaseInsensitive) == 0) {
            return {japanese, english};
        }
    }
    return {family};
}

}  // namespace

// hasFamily() also answers true for substitutes and aliases; only listed
// families count as installed.
bool QtInstalledFonts::IsInstalled(const QString& family) const {
    const QStringList listed = QFontDatabase::families();
    return std::ranges::any_of(NamesOf(family), [&listed](const QString& name) {
        return listed.contains(name, Qt::CaseInsensitive);
    });
}

}  // namespace teishutsu
