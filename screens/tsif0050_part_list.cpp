#include "screens/tsif0050_part_list.h"

#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <algorithm>

namespace teishutsu {

// Every line is as wide as the list's horizontal extent and one line high;
// painting goes to the screen's handler alone, so no selection or focus mark
// of the style is ever drawn.
class PartListDelegate final : public QStyledItemDelegate {
  public:
    explicit PartListDelegate(PartListBox* list) : QStyledItemDelegate(list), list_(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        if (!list_->draw_) return;
        // A line spans the whole width of the list, also when the extent is
        // narrower, as a list box's item rectangle does.
        QRect rect = option.rect;
        rect.setWidth(std::max(rect.width(), list_->viewport()->width() - rect.left()));
        painter->save();
        list_->draw_(*list_, *painter, index.row(), rect);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& /*option*/,
                   const QModelIndex& /*index*/) const override {
        return {list_->horizontalExtent(), PartListBox::kLineHeight};
    }

  private:
    PartListBox* list_;
};

PartListBox::PartListBox(QWidget* parent) : QListWidget(parent) {
    setItemDelegate(new PartListDelegate(this));
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::ClickFocus);  // not a tab stop
    setUniformItemSizes(true);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTextElideMode(Qt::ElideNone);
    setAutoFillBackground(true);
    viewport()->setAutoFillBackground(true);
}

void PartListBox::setHorizontalExtent(int pixels) {
    if (pixels == horizontalExtent_) return;
    horizontalExtent_ = pixels;
    // The lines' width changed: lay them out again (later, as the drawing
    // handler may be what set it).
    scheduleDelayedItemsLayout();
}

void PartListBox::SetLines(const QStringList& lines) {
    clear();
    addItems(lines);
}

}  // namespace teishutsu
