// Conversion between the kit's CP932 texts and QString, at the widget
// boundary only: the core never sees a QString.
#pragma once

#include <QString>
#include <optional>
#include <string_view>

#include "platform/text.h"

namespace teishutsu {

// For display: bytes that are not valid CP932 become U+FFFD, never dropped.
QString QStringFromText(std::string_view cp932);

// What a field holds, in CP932, or nothing when some character has no
// faithful CP932 form (an emoji, "¥" U+00A5, ...): the caller must say so
// rather than store something else.
std::optional<Text> TextFromQString(const QString& text);

// The system's own literals (UTF-8 in the source) as shown on a screen. Same
// as QString::fromUtf8; named so that literals read alike everywhere.
inline QString Ui(std::string_view utf8Literal) {
    return QString::fromUtf8(utf8Literal.data(), static_cast<qsizetype>(utf8Literal.size()));
}

// A CP932 text with "\r\n" line breaks as Qt shows it: "\n" breaks.
QString QStringFromTextLines(std::string_view cp932);

}  // namespace teishutsu
