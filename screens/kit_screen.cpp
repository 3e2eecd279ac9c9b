#include "screens/kit_screen.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>
#include <QWindow>

#include "platform/qt/screen_metrics.h"
#include "platform/qt/window_actions.h"
#include "screens/header_drag.h"
#include "screens/rounded_region.h"

namespace teishutsu {

namespace {

// The modal result of a modal screen closed by the window system (Alt+F4,
// a close request): Cancel, as the screens' forms have always answered.
constexpr int kClosedResult = 2;

// While a box or dialog opened by a handler still runs above the screen, a
// result set before it opened waits; this is how often it looks again.
constexpr int kNestedModalPollMs = 20;

Qt::WindowFlags ScreenFlags(QWidget* parent) {
    return (parent != nullptr ? Qt::Dialog : Qt::Window) | Qt::FramelessWindowHint;
}

}  // namespace

void KeepWindowNormal(QWidget& window) {
    const Qt::WindowStates refused = Qt::WindowMinimized | Qt::WindowMaximized;
    if ((window.windowState() & refused) == 0) return;
    // After the window system's own change has been handled.
    QTimer::singleShot(0, &window, [target = &window, refused] {
        if ((target->windowState() & refused) == 0) return;
        target->setWindowState(target->windowState() & ~refused);
        target->show();
        target->raise();
        target->activateWindow();
    });
}

KitScreen::KitScreen(QWidget* parent)
    : QDialog(parent, ScreenFlags(parent)), headerDrag_(new HeaderDrag(this)) {
    // A compositor (XWayland's under weston or GNOME) draws the window from
    // its whole rectangle and takes one without an alpha channel as opaque,
    // whatever its X shape: the cut corners showed as dark triangles. With
    // an alpha channel they are clear; on a plain X server the shape cuts
    // them as before.
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        setAttribute(Qt::WA_TranslucentBackground);
    }
    connect(headerDrag_, &HeaderDrag::MouseDown, this,
            [this](QWidget* control, QMouseEvent* press) { MidashiMouseDown(control, press); });
}

KitScreen::~KitScreen() = default;

void KitScreen::setModalResult(int result) {
    modalResult_ = result;
    if (result == 0 || !inModalRun_ || closePending_) return;
    // Ends the run once the event that set the result (a click and its
    // handler) is over, so the handler may still put the result back to 0.
    closePending_ = true;
    QMetaObject::invokeMethod(this, &KitScreen::CloseIfModalResult, Qt::QueuedConnection);
}

void KitScreen::CloseIfModalResult() {
    closePending_ = false;
    if (!inModalRun_ || modalResult_ == 0) return;
    QWidget* top = QApplication::activeModalWidget();
    if (top != nullptr && top != this && isVisible()) {
        closePending_ = true;
        QTimer::singleShot(kNestedModalPollMs, this, &KitScreen::CloseIfModalResult);
        return;
    }
    done(modalResult_);
}

int KitScreen::exec() {
    modalResult_ = 0;
    inModalRun_ = true;
    const int result = QDialog::exec();
    inModalRun_ = false;
    closePending_ = false;
    modalResult_ = result;
    return result;
}

void KitScreen::PostAfterShow() {
    QCoreApplication::postEvent(this, new QEvent(kWmAfterShow));
}

void KitScreen::AddHeaderDragControl(QWidget* control) {
    headerDrag_->Register(control);
}

void KitScreen::AddHeaderDragControls(std::initializer_list<QWidget*> controls) {
    for (QWidget* control : controls) AddHeaderDragControl(control);
}

void KitScreen::setKeptOnTop(bool on) {
    Qt::WindowFlags flags = windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, on);
    if (flags == windowFlags()) return;
    if (isVisible() && windowHandle() != nullptr) {
        // setWindowFlags() would hide the window (and show it again through
        // FormShow); the window system takes the flag on the mapped window.
        overrideWindowFlags(flags);
        windowHandle()->setFlags(flags);
        if (parentWidget() != nullptr) OfferNeitherMinimiseNorMaximise(*this);
        raise();
    } else {
        setWindowFlags(flags);
    }
}

bool KitScreen::keptOnTop() const {
    return windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

void KitScreen::SetDesignedClientSize(int width, int height) {
    resize(width, height);
}

void KitScreen::CentreOnScreen(const ScreenMetrics& metrics) {
    const QSize display = metrics.PrimaryDisplaySize();
    move((display.width() - width()) / 2, (display.height() - height()) / 2);
}

void KitScreen::AfterShow() {
    ApplyRoundedRegion(*this);
    shaped_ = true;
}

bool KitScreen::event(QEvent* event) {
    if (event->type() == kWmAfterShow) {
        AfterShow();
        return true;
    }
    return QDialog::event(event);
}

void KitScreen::setVisible(bool visible) {
    if (visible && !isVisible() && !inShowStep_) {
        inShowStep_ = true;
        FormShow();
        inShowStep_ = false;
    }
    QDialog::setVisible(visible);
}

void KitScreen::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Escape:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            event->accept();  // the buttons' dialog keys, never QDialog's
            return;
        default:
            // Past QDialog on purpose: its Escape would reject() the screen.
            QWidget::keyPressEvent(event);  // NOLINT(bugprone-parent-virtual-call)
    }
}

void KitScreen::closeEvent(QCloseEvent* event) {
    if (inModalRun_) {
        if (modalResult_ == 0) modalResult_ = kClosedResult;
        event->accept();
        done(modalResult_);
        return;
    }
    // Past QDialog on purpose: its close handling would reject() (result 0).
    QWidget::closeEvent(event);  // NOLINT(bugprone-parent-virtual-call)
}

void KitScreen::paintEvent(QPaintEvent* event) {
    if (!testAttribute(Qt::WA_TranslucentBackground)) {
        QDialog::paintEvent(event);
        return;
    }
    // The window's own background, inside its shape only: outside it stays
    // clear for the compositor.
    QPainter painter(this);
    painter.setClipRegion(mask().isEmpty() ? QRegion(rect()) : mask());
    painter.fillRect(rect(), palette().window());
}

void KitScreen::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (parentWidget() == nullptr) return;
    // Created and not yet mapped: what the window manager reads at the map.
    OfferNeitherMinimiseNorMaximise(*this);
    KeepTheAskedPlace(*this);
    // A manager that does not focus such a window by itself (openbox) is
    // asked to, once it is mapped: the screen below waits for this one.
    QTimer::singleShot(0, this, [this] {
        if (isVisible()) activateWindow();
    });
}

void KitScreen::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // A screen over another is a dialog; the registration screen, the main
    // window, may be minimised like any program.
    if (event->type() == QEvent::WindowStateChange && parentWidget() != nullptr) {
        KeepWindowNormal(*this);
    }
}

void KitScreen::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    if (shaped_) ApplyRoundedRegion(*this);
}

}  // namespace teishutsu
