// TplButton, the control itself: its properties, the click that hands the
// ModalResult to the form, and the mouse, focus and change events. The
// painting and the keyboard live beside it (tpl_button_paint.cpp,
// tpl_button_keys.cpp), the sub-objects in tpl_button_parts.cpp.

#include "controls/tpl_button.h"

#include <QCursor>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QMouseEvent>

#include "controls/modal_result.h"
#include "controls/system_colours.h"
#include "controls/tpl_button_accessible.h"
#include "controls/tpl_button_keys.h"

namespace teishutsu {
namespace {

// The modifiers are asked of the platform at this moment, while the mouse buttons are those Qt
// knows from its latest event, so a release no longer lists the button that went up.
TplShiftState CurrentShiftState(bool doubleClick = false) {
    return {QGuiApplication::queryKeyboardModifiers(), QGuiApplication::mouseButtons(),
            doubleClick};
}

}  // namespace

TplButton::TplButton(QWidget* parent) : QWidget(parent) {
    InstallDialogKeyDispatcher();
    InstallTplButtonAccessibility();
    setAttribute(Qt::WA_OpaquePaintEvent);  // the paint covers every pixel
    setFocusPolicy(Qt::TabFocus);           // a press focuses it by hand (HasFocus)
    setMouseTracking(true);                 // OnMouseMove without a button held
    color_ = system_colour::ButtonFace();
    resize(75, 26);
    if (parent != nullptr) {
        // Counts this parent as the first, so a later move to another parent does not replace the
        // caption in event().
        firstParentSet_ = true;
        captionA_.setCaption(objectName());
    }
}

TplButton::~TplButton() = default;

void TplButton::setButtonStyle(TplButtonStyle style) {
    buttonStyle_ = style;
    UpdateWindowRegion();
    Repaint();
}

void TplButton::setCancel(bool cancel) {
    cancel_ = cancel;
}

void TplButton::setGradation(bool gradation) {
    if (gradation_ == gradation) return;
    gradation_ = gradation;
    // Gradation and the parent's colour exclude each other in this direction only: turning
    // gradation off does not bring parentColor_ back.
    if (gradation) parentColor_ = false;
    Repaint();
}

void TplButton::setGradBeginColor(QColor colour) {
    if (gradBeginColor_ == colour) return;
    gradBeginColor_ = colour;
    Repaint();
}

void TplButton::setGradEndColor(QColor colour) {
    if (gradEndColor_ == colour) return;
    gradEndColor_ = colour;
    Repaint();
}

void TplButton::setHasFocusHandling(bool on) {
    if (hasFocusHandling_ == on) return;
    hasFocusHandling_ = on;
    Repaint();
}

void TplButton::setModalResult(int result) {
    modalResult_ = result;
}

void TplButton::setImage(const TplBtnImage& image) {
    image_.assign(image);
    Repaint();
}

void TplButton::setDisableImage(bool on) {
    if (disableImage_ == on) return;
    disableImage_ = on;
    Repaint();
}

void TplButton::setCaptionA(const TplBtnCaption& caption) {
    captionA_.assign(caption);
    Repaint();
}

void TplButton::setCaptionB(const TplBtnCaption& caption) {
    captionB_.assign(caption);
    Repaint();
}

void TplButton::setCaptionLineSpace(int pixels) {
    if (captionLineSpace_ == pixels) return;
    captionLineSpace_ = pixels;
    Repaint();
}

// Only a changed top ends vertical centring. Setting the value already held returns early and
// leaves centring as it was.
void TplButton::setCaptionTop(int top) {
    if (captionTop_ == top) return;
    captionTop_ = top;
    captionVertCenter_ = false;
    Repaint();
}

void TplButton::setCaptionVertCenter(bool on) {
    if (captionVertCenter_ == on) return;
    captionVertCenter_ = on;
    if (on) Repaint();
}

void TplButton::setFlatFrameType(TplBtnFrameType type) {
    if (flatFrameType_ == type) return;
    flatFrameType_ = type;
    Repaint();
}

// The parent's colour is looked up on each call and never copied into color_, so it follows the
// parent's palette, and the button's own colour returns when parentColor_ is turned off. Without a
// parent the own colour serves.
QColor TplButton::color() const {
    if (parentColor_ && parentWidget() != nullptr) {
        return parentWidget()->palette().color(parentWidget()->backgroundRole());
    }
    return color_;
}

void TplButton::setColor(QColor colour) {
    // While the parent's colour is in use, even an unchanged color_ must go through, since the
    // call also has to clear parentColor_.
    if (color_ == colour && !parentColor_) return;
    color_ = colour;
    parentColor_ = false;  // an own colour is no longer the parent's
    Repaint();
}

void TplButton::setParentColor(bool on) {
    if (parentColor_ == on) return;
    parentColor_ = on;
    Repaint();
}

void TplButton::setFontColor(QColor colour) {
    if (fontColor_ == colour) return;
    fontColor_ = colour;
    Repaint();
}

// Governs the Tab key alone: a mouse press calls setFocus() itself when hasFocusHandling_ is on.
void TplButton::setTabStop(bool on) {
    tabStop_ = on;
    setFocusPolicy(on ? Qt::TabFocus : Qt::NoFocus);
}

// The order matters: the form gets the result first, so the OnClick handler can still change it
// there, and a plain dialog is closed only after the handler. With a result of 1, a visible plain
// QDialog ends with done(1). The handler must not delete the button or the form directly, as both
// are used after the signal.
void TplButton::Click() {
    pressed_ = false;
    // A button without a parent is its own window, so it would be taken for the form; null makes
    // both modal result calls do nothing.
    QWidget* form = parentWidget() != nullptr ? ParentForm(this) : nullptr;
    // Kept in a local so that a handler changing the button's modalResult_ affects the next click,
    // not the commit of this one.
    const int result = modalResult_;
    SetFormModalResult(form, result);
    emit OnClick();
    CommitModalResult(form, result);
    Repaint();
}

// ---------------------------------------------------------------------------
// Mouse, focus, changes

void TplButton::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The region is cut to the widget's size, so it is renewed before OnResize handlers run.
    UpdateWindowRegion();
    emit OnResize();
}

void TplButton::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        if (hasFocusHandling_) setFocus(Qt::MouseFocusReason);
        pressed_ = true;
        leftHeld_ = true;
        clickArmed_ = true;
        // Set directly, so a press reports no OnMouseEnter of its own.
        mouseInside_ = rect().contains(at);
        Repaint();
    }
    emit OnMouseDown(event->button(), CurrentShiftState(), at.x(), at.y());
}

void TplButton::mouseDoubleClickEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        // The second press of a double click reports OnDblClick and a press;
        // its release is not another click.
        emit OnDblClick();
        if (hasFocusHandling_) setFocus(Qt::MouseFocusReason);
        pressed_ = true;
        leftHeld_ = true;
        clickArmed_ = false;
        Repaint();
    }
    emit OnMouseDown(event->button(), CurrentShiftState(true), at.x(), at.y());
}

void TplButton::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        // Read before the flags are cleared. A click needs a single press begun on this button and
        // a release within it: at 75 by 26 pixels, (74, 25) still counts and (75, 25) does not.
        const bool click = clickArmed_ && rect().contains(at);
        // Cleared before Click(), because a handler may run a modal dialog, and mouse events
        // arriving meanwhile must not find the button held.
        leftHeld_ = false;
        clickArmed_ = false;
        if (click) Click();
        // Click() has done this already, but a release that is no click, such as the one ending a
        // double click, needs it too.
        pressed_ = false;
        Repaint();
        // A release outside ends the hold; the pointer is no longer ours.
        if (!rect().contains(at)) MouseLeft(at);
    }
    // Handlers see OnClick before OnMouseUp.
    emit OnMouseUp(event->button(), CurrentShiftState(), at.x(), at.y());
}

void TplButton::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    // While the left button is held the pointer stays with this button even
    // outside it; leaving and coming back are seen here.
    if (leftHeld_) {
        if (rect().contains(at)) {
            MouseEntered(at);
        } else {
            MouseLeft(at);
        }
    }
    emit OnMouseMove(CurrentShiftState(), at.x(), at.y());
}

void TplButton::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    MouseEntered(event->position().toPoint());
}

void TplButton::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    // A leave event carries no position, so the cursor's screen position is converted to the
    // button's coordinates.
    MouseLeft(mapFromGlobal(QCursor::pos()));
}

void TplButton::MouseEntered(QPoint position) {
    // Moves during a hold and Qt's own enter events can both report the same crossing; this test
    // lets OnMouseEnter go out once for it. MouseLeft does the same for leaving.
    if (mouseInside_) return;
    mouseInside_ = true;
    emit OnMouseEnter(CurrentShiftState(), position.x(), position.y());
    if (leftHeld_) Repaint();
}

void TplButton::MouseLeft(QPoint position) {
    if (!mouseInside_) return;
    mouseInside_ = false;
    emit OnMouseLeave(CurrentShiftState(), position.x(), position.y());
    // clickArmed_ stays as it is, so a press dragged out, back in and released inside still
    // clicks.
    pressed_ = false;
    Repaint();
}

void TplButton::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    if (!hasFocusHandling_) return;
    emit OnEnter();
    Repaint();
}

void TplButton::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    if (!hasFocusHandling_) return;
    emit OnExit();
    Repaint();
}

void TplButton::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    switch (event->type()) {
        case QEvent::EnabledChange:
        case QEvent::FontChange:
            Repaint();
            break;
        case QEvent::PaletteChange:
            // With a colour of its own the button's color() does not depend on the palette.
            if (parentColor_) Repaint();
            break;
        default:
            break;
    }
}

bool TplButton::event(QEvent* event) {
    // For a button built without a parent, the first parent it gets sets caption A to the object
    // name, overwriting any caption given earlier. The name must therefore be set before that
    // moment and a different caption after it.
    if (event->type() == QEvent::ParentChange && !firstParentSet_ && parentWidget() != nullptr) {
        firstParentSet_ = true;
        captionA_.setCaption(objectName());
    }
    return QWidget::event(event);
}

}  // namespace teishutsu
