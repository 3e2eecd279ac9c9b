// The Windows system colours the screens were designed against (the
// three-dimensional edges, the embossed disabled caption). Qt's own palette
// differs from platform to platform; the look must not.
#pragma once

#include <QColor>

namespace teishutsu::system_colour {

inline QColor ButtonFace() {
    return QColor(0xF0, 0xF0, 0xF0);
}
inline QColor ButtonHighlight() {
    return QColor(0xFF, 0xFF, 0xFF);
}
inline QColor ButtonShadow() {
    return QColor(0xA0, 0xA0, 0xA0);
}
inline QColor Light3D() {
    return QColor(0xE3, 0xE3, 0xE3);
}
inline QColor DarkShadow3D() {
    return QColor(0x69, 0x69, 0x69);
}
inline QColor WindowText() {
    return QColor(0x00, 0x00, 0x00);
}

}  // namespace teishutsu::system_colour
