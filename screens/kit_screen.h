// KitScreen: the base of the seven screens. A frameless QDialog with
//  - the modal result of the screens' forms: setModalResult(r) with r other
//    than 0 ends a running exec() with r once the current event is over (a
//    click handler may still put it back to 0); exec() starts from 0; a screen
//    closed by the window system while modal ends with 2 (Cancel);
//  - WM_AFTER_SHOW: PostAfterShow() posts it, AfterShow() handles it after
//    the show has finished; by default it applies the rounded shape, which
//    then follows every later change of the window's size;
//  - the header drag for the controls given to AddHeaderDragControl();
//  - kept-on-top windows (the result screen, the two help dialogs);
//  - no keyboard behaviour of QDialog's own: Escape and Enter belong to the
//    screen's TplButtons (Escape presses a Cancel button, Enter the focused
//    button), never to QDialog's reject() or default button.
// A screen puts its show step into FormShow() and ends it with
// PostAfterShow(). FormShow() runs at every show before the window goes to
// the window system, so the place and size it gives are those the window is
// mapped with: a window moved once it is on its way races the window
// manager, and Qt then keeps a stale origin (drop-down lists open away from
// their boxes, a header drag starts from the wrong place).
#pragma once

#include <QDialog>
#include <QEvent>
#include <initializer_list>

#include "controls/modal_result.h"

class QLabel;
class QMouseEvent;

namespace teishutsu {

class HeaderDrag;
class ScreenMetrics;

// The private message a screen posts to itself at the end of its show step:
// the platform's first user message 1024 plus 256.
inline constexpr QEvent::Type kWmAfterShow = static_cast<QEvent::Type>(1280);

// For a window the examinee must not minimise or maximise (a box or a dialog
// over a screen that waits for it; with no task bar a minimised one is lost,
// and its places are fixed): called on every change of its window state, it
// puts a minimised or maximised window back as it was, on view and in front.
// Some window managers (openbox among them) offer both whatever the hints say.
void KeepWindowNormal(QWidget& window);

class KitScreen : public QDialog, public ModalResultTarget {
    Q_OBJECT

  public:
    explicit KitScreen(QWidget* parent = nullptr);
    ~KitScreen() override;

    int modalResult() const override { return modalResult_; }
    void setModalResult(int result) override;

    // ShowModal: the result starts at 0 and the run ends when it is not 0.
    int exec() override;
    bool isInModalRun() const { return inModalRun_; }

    // Puts a WM_AFTER_SHOW into the event queue.
    void PostAfterShow();

    // Mouse-down (any button) on these controls moves the window.
    void AddHeaderDragControl(QWidget* control);
    void AddHeaderDragControls(std::initializer_list<QWidget*> controls);
    HeaderDrag& headerDrag() { return *headerDrag_; }

    // Kept above all windows that are not kept on top, without moving or
    // resizing. Before the first show it is a flag of the window; on a shown
    // window it goes to the window system at once.
    void setKeptOnTop(bool on);
    bool keptOnTop() const;

    // The client size the design gives the screen.
    void SetDesignedClientSize(int width, int height);

    // The designs' "screen centre": centred on the whole primary display.
    void CentreOnScreen(const ScreenMetrics& metrics);

    // True once AfterShow() has shaped the window; the shape then follows the
    // window's size.
    bool isShaped() const { return shaped_; }

    // Runs the show step first when the screen is about to be shown.
    void setVisible(bool visible) override;

  protected:
    // The show step of the screen. Runs at every show.
    virtual void FormShow() {}
    // The WM_AFTER_SHOW handler. The default applies the rounded shape.
    virtual void AfterShow();

    // The design's two names of the header controls' mouse-down handler.
    // Connect a control with AddHeaderDragControl(); these are called for each
    // press before the move begins. The default does nothing more.
    virtual void MidashiMouseDown(QWidget* /*control*/, QMouseEvent* /*press*/) {}

    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void CloseIfModalResult();

    int modalResult_ = 0;
    bool inModalRun_ = false;
    bool closePending_ = false;
    bool shaped_ = false;
    bool inShowStep_ = false;
    HeaderDrag* headerDrag_;
};

}  // namespace teishutsu
