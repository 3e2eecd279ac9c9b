// Bu1List to Bu5List of the confirmation screen: owner-drawn lists of lines
// with a fixed line height and a horizontal scroll extent of their own, as a
// Windows list box has them. The screen draws every line (ListDrawItem); the
// list only lays the lines out and scrolls.
#pragma once

#include <QListWidget>
#include <QString>
#include <functional>

class QPainter;

namespace teishutsu {

class PartListBox : public QListWidget {
    Q_OBJECT

  public:
    static constexpr int kLineHeight = 18;

    // Draws line `index` of `list` into `rect` (viewport coordinates).
    using DrawItem =
        std::function<void(PartListBox& list, QPainter& painter, int index, const QRect& rect)>;

    explicit PartListBox(QWidget* parent = nullptr);

    void SetDrawItem(DrawItem draw) { draw_ = std::move(draw); }

    // The text that tells the drawing handler which part the list belongs
    // to ("1" to "5"): the design keeps it in the list's hint.
    const QString& hintText() const { return hint_; }
    void setHintText(const QString& hint) { hint_ = hint; }

    // How far the lines can be scrolled sideways, in pixels: the width the
    // lines are laid out with. 0 means no sideways scrolling.
    int horizontalExtent() const { return horizontalExtent_; }
    void setHorizontalExtent(int pixels);

    // The list's lines, replacing all it had.
    void SetLines(const QStringList& lines);

  private:
    friend class PartListDelegate;

    DrawItem draw_;
    QString hint_;
    int horizontalExtent_ = 0;
};

}  // namespace teishutsu
