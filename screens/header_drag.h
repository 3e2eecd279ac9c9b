// Moving a frameless screen by its header: a press of any mouse button on a
// registered header control starts the window system's own move, as if the
// header were a title bar. Where the window system declines it (X11 without
// a window manager) or ignores it, the window follows the mouse by hand
// until the button is released.
#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>

class QMouseEvent;
class QWidget;

namespace teishutsu {

class HeaderDrag : public QObject {
    Q_OBJECT

  public:
    // `window` is the top-level screen that moves.
    explicit HeaderDrag(QWidget* window);

    // A mouse press on `control` (any button) starts a move.
    void Register(QWidget* control);

    // Starts a move for a press that `control` received; the header controls'
    // mouse-down handlers call it. Without a real press (a synthetic event
    // the window system does not know) only the manual move can follow.
    void Begin(QWidget* control, QMouseEvent* press);

    // True while the window follows the mouse by hand.
    bool isMovingByHand() const { return manual_; }

    // Tests force the manual move on platforms that would run their own.
    void SetSystemMoveAllowed(bool allowed) { systemMoveAllowed_ = allowed; }

  signals:
    // A registered control was pressed (the design's MidashiMouseDown and
    // TRImgMouseDown), before the move starts.
    void MouseDown(QWidget* control, QMouseEvent* press);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Follow(QPoint globalPosition);
    void End();

    QWidget* window_;
    QPointer<QWidget> control_;  // the control whose press is being followed
    bool tracking_ = false;
    bool manual_ = false;
    bool systemMoveAllowed_ = true;
    QPoint pressGlobal_;
    QPoint windowAtPress_;
};

}  // namespace teishutsu
