#include "platform/qt/screen_metrics.h"

#include <QGuiApplication>
#include <QScreen>

namespace teishutsu {

namespace {

// Without any screen (a display that went away) the screens still need a
// place: the smallest display the kit supports.
constexpr QSize kNoScreenSize{1024, 768};

const QScreen* Primary() {
    return QGuiApplication::primaryScreen();
}

}  // namespace

QSize QtScreenMetrics::FullScreenClientArea() const {
    const QScreen* screen = Primary();
    return screen ? screen->availableGeometry().size() : kNoScreenSize;
}

QRect QtScreenMetrics::WorkArea() const {
    const QScreen* screen = Primary();
    return screen ? screen->availableGeometry() : QRect(QPoint(0, 0), kNoScreenSize);
}

QSize QtScreenMetrics::PrimaryDisplaySize() const {
    const QScreen* screen = Primary();
    return screen ? screen->geometry().size() : kNoScreenSize;
}

}  // namespace teishutsu
