/*
 * Converts texts both ways through UTF-8, passing the length along so that a zero byte does not
 * end them early.
 */
#include "screens/qt_text.h"

#include "platform/cp932.h"

namespace teishutsu {

QString QStringFromText(std::string_view cp932) {
    const std::string utf8 = Utf8ForDisplay(cp932);
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::optional<Text> TextFromQString(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return Cp932FromUtf8(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

QString QStringFromTextLines(std::string_view cp932) {
    QString text = QStringFromText(cp932);
    // Only the pair is replaced: "a\r\nb\n" becomes "a\nb\n".
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

}  // namespace teishutsu
