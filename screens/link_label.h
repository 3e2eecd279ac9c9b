// A label that works as a link: the mouse opens it with a click, the
// keyboard reaches it with Tab and opens it with Enter or the space bar, and
// a screen reader finds a link with a press action. It looks like the label
// it replaces, with a dotted focus frame while it has the focus.
#pragma once

#include <QLabel>

namespace teishutsu {

class LinkLabel : public QLabel {
    Q_OBJECT

  public:
    explicit LinkLabel(QWidget* parent = nullptr);

    // What a click, Enter or the space bar does (tests and the screen
    // reader's press action call it too).
    void Activate();

  signals:
    void Activated();

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};

}  // namespace teishutsu
