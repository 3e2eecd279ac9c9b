/*
 * Gives a text label one link action with three ways in. A left click, a plain Enter or space key
 * and the accessibility press action all end in Activate(), which emits Activated(). The screen
 * reader side is a separate interface object that reads from the label and is made by a factory
 * registered with Qt. Focus changes only ask for a repaint; paintEvent then draws the frame over
 * the finished label.
 */
#include "screens/link_label.h"

#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

namespace teishutsu {
namespace {

class LinkLabelAccessible final : public QAccessibleWidget {
  public:
    explicit LinkLabelAccessible(LinkLabel* label) : QAccessibleWidget(label, QAccessible::Link) {}

    // An accessible name set on the label wins; the visible text stands in only while that name is
    // empty.
    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name && widget()->accessibleName().isEmpty()) {
            return static_cast<const LinkLabel*>(widget())->text();
        }
        return QAccessibleWidget::text(kind);
    }

    QStringList actionNames() const override {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }

    // Qt withholds mouse and key input from a disabled widget, but this call arrives without an
    // input event, so the enabled state is tested here.
    void doAction(const QString& action) override {
        if (action != pressAction()) {
            QAccessibleWidget::doAction(action);
            return;
        }
        auto* label = static_cast<LinkLabel*>(widget());
        if (label->isEnabled()) label->Activate();
    }
};

// Qt asks with the object's class name and then with those of its base classes. A null answer lets
// it go on to other factories.
QAccessibleInterface* CreateInterface(const QString& className, QObject* object) {
    if (className != QLatin1String(LinkLabel::staticMetaObject.className())) return nullptr;
    auto* label = qobject_cast<LinkLabel*>(object);
    return label != nullptr ? new LinkLabelAccessible(label) : nullptr;
}

}  // namespace

LinkLabel::LinkLabel(QWidget* parent) : QLabel(parent) {
    // The static initialiser runs once per process, so the factory is registered once however many
    // labels are made.
    static const bool installed = [] {
        QAccessible::installFactory(CreateInterface);
        return true;
    }();
    (void)installed;
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

void LinkLabel::Activate() {
    emit Activated();
}

void LinkLabel::keyPressEvent(QKeyEvent* event) {
    // The number pad's Enter carries KeypadModifier, so that bit is masked out first; with Ctrl,
    // Shift or Alt held the key goes on to QLabel.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            if (plain) {
                event->accept();
                Activate();
                return;
            }
            break;
        default:
            break;
    }
    QLabel::keyPressEvent(event);
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    // A click: the left button let go over the label it went down on.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        Activate();
    }
}

void LinkLabel::paintEvent(QPaintEvent* event) {
    QLabel::paintEvent(event);
    if (!hasFocus()) return;
    QStylePainter painter(this);
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.backgroundColor = palette().color(QPalette::Window);
    painter.drawPrimitive(QStyle::PE_FrameFocusRect, option);
}

void LinkLabel::focusInEvent(QFocusEvent* event) {
    QLabel::focusInEvent(event);
    update();
}

void LinkLabel::focusOutEvent(QFocusEvent* event) {
    QLabel::focusOutEvent(event);
    update();
}

}  // namespace teishutsu
