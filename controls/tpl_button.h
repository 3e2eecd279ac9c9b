// TplButton: the push button of every screen. It paints itself completely
// (a vertical colour gradation, an optional image, up to two caption lines, a
// frame by style and pressed state, a focus mark) and behaves like a dialog
// button: a click hands its ModalResult to the form it sits on, Enter presses
// it when it has the focus, Escape presses it when it is the cancel button.
//
// Properties carry the names the screens' designs use (ButtonStyle,
// GradBeginColor, CaptionTop, ...); the accessors follow Qt's spelling
// (buttonStyle(), setButtonStyle()). Events are signals named after the
// design's events (OnClick, OnMouseEnter, ...).
#pragma once

#include <QColor>
#include <QImage>
#include <QMetaType>
#include <QRegion>
#include <QString>
#include <QWidget>

namespace teishutsu {

class TplButton;

enum class TplButtonStyle { bsNormal, bsFlat, bsFlatNoFrame, bsRoundRect, bsRoundRectNoFrame };
enum class TplBtnFrameType { bffFlat, bffEtched, bffBump };
enum class TplBtnAlignment { taCenter, taLeft, taRight, taEven };

// The keyboard and mouse state that the mouse events report.
struct TplShiftState {
    Qt::KeyboardModifiers keys;
    Qt::MouseButtons buttons;
    bool doubleClick = false;
};

// A picture for the button. Only bitmaps and icons are drawn; any other kind
// is kept and ignored, as the button has always done.
class TplPicture {
  public:
    enum class Kind { kEmpty, kBitmap, kIcon, kOther };

    TplPicture() = default;
    static TplPicture Bitmap(QImage image);
    // An icon is drawn transparent, the colour key taken from its bottom-left
    // pixel once it is rendered onto an opaque bitmap.
    static TplPicture Icon(QImage image);
    static TplPicture Other(QImage image);

    Kind kind() const { return kind_; }
    const QImage& image() const { return image_; }
    bool isEmpty() const { return kind_ == Kind::kEmpty || image_.isNull(); }
    int width() const { return image_.width(); }
    int height() const { return image_.height(); }

  private:
    TplPicture(Kind kind, QImage image) : kind_(kind), image_(std::move(image)) {}
    Kind kind_ = Kind::kEmpty;
    QImage image_;
};

// One caption line. Owned by its button, which repaints on every change.
class TplBtnCaption {
  public:
    explicit TplBtnCaption(TplButton* owner) : owner_(owner) {}
    TplBtnCaption(const TplBtnCaption&) = delete;
    TplBtnCaption& operator=(const TplBtnCaption&) = delete;

    const QString& caption() const { return caption_; }
    void setCaption(const QString& caption);
    TplBtnAlignment alignment() const { return alignment_; }
    void setAlignment(TplBtnAlignment alignment);
    int left() const { return left_; }
    void setLeft(int left);
    int right() const { return right_; }
    void setRight(int right);

    // Copies the four values and repaints.
    void assign(const TplBtnCaption& other);

  private:
    void Changed();

    TplButton* owner_;
    QString caption_;
    TplBtnAlignment alignment_ = TplBtnAlignment::taCenter;
    int left_ = 0;
    int right_ = 0;
};

// The button's image and where it goes. Setting Left turns HorzCenter off and
// setting Top turns VertCenter off; turning a centring flag on repaints,
// turning it off does not.
class TplBtnImage {
  public:
    explicit TplBtnImage(TplButton* owner) : owner_(owner) {}
    TplBtnImage(const TplBtnImage&) = delete;
    TplBtnImage& operator=(const TplBtnImage&) = delete;

    const TplPicture& picture() const { return picture_; }
    void setPicture(const TplPicture& picture);  // copies the content
    int left() const { return left_; }
    void setLeft(int left);
    int top() const { return top_; }
    void setTop(int top);
    bool visible() const { return visible_; }
    void setVisible(bool visible);
    bool transParent() const { return transParent_; }
    void setTransParent(bool transParent);
    bool vertCenter() const { return vertCenter_; }
    void setVertCenter(bool vertCenter);
    bool horzCenter() const { return horzCenter_; }
    void setHorzCenter(bool horzCenter);

    // Copies the picture's content and all six values.
    void assign(const TplBtnImage& other);

  private:
    friend class TplButton;  // stores the centred places while painting
    void Changed();

    TplButton* owner_;
    TplPicture picture_;
    int left_ = 10;
    int top_ = 0;
    bool visible_ = true;
    bool transParent_ = false;
    bool vertCenter_ = true;
    bool horzCenter_ = false;
};

class TplButton : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool Cancel READ cancel WRITE setCancel)
    Q_PROPERTY(bool Gradation READ gradation WRITE setGradation)
    Q_PROPERTY(QColor GradBeginColor READ gradBeginColor WRITE setGradBeginColor)
    Q_PROPERTY(QColor GradEndColor READ gradEndColor WRITE setGradEndColor)
    Q_PROPERTY(bool HasFocus READ hasFocusHandling WRITE setHasFocusHandling)
    Q_PROPERTY(int ModalResult READ modalResult WRITE setModalResult)
    Q_PROPERTY(bool DisableImage READ disableImage WRITE setDisableImage)
    Q_PROPERTY(int CaptionLineSpace READ captionLineSpace WRITE setCaptionLineSpace)
    Q_PROPERTY(int CaptionTop READ captionTop WRITE setCaptionTop)
    Q_PROPERTY(bool CaptionVertCenter READ captionVertCenter WRITE setCaptionVertCenter)
    Q_PROPERTY(QColor Color READ color WRITE setColor)
    Q_PROPERTY(bool ParentColor READ parentColor WRITE setParentColor)
    Q_PROPERTY(bool TabStop READ tabStop WRITE setTabStop)

  public:
    // The corner size of the round styles (not a property).
    static constexpr int kRoundCornerSize = 7;

    explicit TplButton(QWidget* parent = nullptr);
    ~TplButton() override;

    TplButtonStyle buttonStyle() const { return buttonStyle_; }
    void setButtonStyle(TplButtonStyle style);  // always repaints
    bool cancel() const { return cancel_; }
    void setCancel(bool cancel);
    bool gradation() const { return gradation_; }
    void setGradation(bool gradation);  // on: also turns ParentColor off
    QColor gradBeginColor() const { return gradBeginColor_; }
    void setGradBeginColor(QColor colour);
    QColor gradEndColor() const { return gradEndColor_; }
    void setGradEndColor(QColor colour);
    // The design's HasFocus: false takes the button out of focus handling (a
    // press does not focus it, OnEnter and OnExit are not fired, no focus
    // mark, no dialog keys). Named apart from QWidget::hasFocus().
    bool hasFocusHandling() const { return hasFocusHandling_; }
    void setHasFocusHandling(bool on);
    int modalResult() const { return modalResult_; }
    void setModalResult(int result);
    TplBtnImage& image() { return image_; }
    const TplBtnImage& image() const { return image_; }
    void setImage(const TplBtnImage& image);  // assigns, always repaints
    bool disableImage() const { return disableImage_; }
    void setDisableImage(bool on);
    TplBtnCaption& captionA() { return captionA_; }
    const TplBtnCaption& captionA() const { return captionA_; }
    void setCaptionA(const TplBtnCaption& caption);  // assigns, always repaints
    TplBtnCaption& captionB() { return captionB_; }
    const TplBtnCaption& captionB() const { return captionB_; }
    void setCaptionB(const TplBtnCaption& caption);  // assigns, always repaints
    int captionLineSpace() const { return captionLineSpace_; }
    void setCaptionLineSpace(int pixels);
    // With CaptionVertCenter on this holds the top computed at the last paint.
    int captionTop() const { return captionTop_; }
    void setCaptionTop(int top);  // a new value turns CaptionVertCenter off
    bool captionVertCenter() const { return captionVertCenter_; }
    void setCaptionVertCenter(bool on);  // repaints only when turned on
    TplBtnFrameType flatFrameType() const { return flatFrameType_; }
    void setFlatFrameType(TplBtnFrameType type);

    // Standard properties of the base control.
    QColor color() const;
    void setColor(QColor colour);
    bool parentColor() const { return parentColor_; }
    void setParentColor(bool on);
    QColor fontColor() const { return fontColor_; }  // the design's Font.Color
    void setFontColor(QColor colour);
    bool tabStop() const { return tabStop_; }
    void setTabStop(bool on);
    void setHint(const QString& hint) { setToolTip(hint); }

    // The click: clears the pressed flag, gives the parent form the
    // ModalResult (also 0), runs OnClick, repaints.
    void Click();

    // The form's dialog-key check: presses the button (a full click) when no
    // Shift, Ctrl or Alt is held, HasFocus is on, the button is enabled and
    // shown, and the key is Enter with this button focused or Escape with
    // Cancel on. True when the key was taken.
    bool DialogKey(int key, Qt::KeyboardModifiers modifiers);

    bool isPressed() const { return pressed_; }

    QSize sizeHint() const override { return {75, 26}; }

  signals:
    void OnClick();
    void OnDblClick();
    void OnEnter();
    void OnExit();
    void OnKeyDown(int key, Qt::KeyboardModifiers modifiers);
    void OnKeyPress(const QString& text);
    void OnMouseDown(Qt::MouseButton button, teishutsu::TplShiftState shift, int x, int y);
    void OnMouseMove(teishutsu::TplShiftState shift, int x, int y);
    void OnMouseUp(Qt::MouseButton button, teishutsu::TplShiftState shift, int x, int y);
    void OnMouseEnter(teishutsu::TplShiftState shift, int x, int y);
    void OnMouseLeave(teishutsu::TplShiftState shift, int x, int y);
    void OnResize();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;

  private:
    friend class TplBtnCaption;
    friend class TplBtnImage;

    void Repaint() { update(); }
    void Paint(QImage& bitmap);
    void PaintGradation(QPainter& painter) const;
    void PaintImage(QPainter& painter);
    void PaintCaptions(QPainter& painter);
    void PaintCaptionLine(QPainter& painter, const QString& text, int top,
                          const TplBtnCaption& caption) const;
    void PaintFrame(QImage& bitmap) const;
    void PaintFocusMark(QImage& bitmap) const;
    bool DisabledLook() const;
    bool ShiftPressed() const { return hasFocusHandling_ && pressed_; }
    void UpdateWindowRegion();
    void MouseEntered(QPoint position);
    void MouseLeft(QPoint position);

    TplButtonStyle buttonStyle_ = TplButtonStyle::bsNormal;
    bool cancel_ = false;
    bool gradation_ = true;
    QColor gradBeginColor_{0xFF, 0xFF, 0xFF};
    QColor gradEndColor_{0xC0, 0xC0, 0xC0};
    bool hasFocusHandling_ = true;
    int modalResult_ = 0;
    TplBtnImage image_{this};
    bool disableImage_ = false;
    TplBtnCaption captionA_{this};
    TplBtnCaption captionB_{this};
    int captionLineSpace_ = 4;
    int captionTop_ = 0;
    bool captionVertCenter_ = true;
    TplBtnFrameType flatFrameType_ = TplBtnFrameType::bffFlat;
    QColor color_;
    bool parentColor_ = false;
    QColor fontColor_{0x00, 0x00, 0x00};
    bool tabStop_ = true;

    bool pressed_ = false;
    bool firstParentSet_ = false;
    bool leftHeld_ = false;     // the left button went down here and is still down
    bool clickArmed_ = false;   // a release over the button is a click
    bool mouseInside_ = false;  // enter and leave are reported once each
};

}  // namespace teishutsu

Q_DECLARE_METATYPE(teishutsu::TplShiftState)
