/*
 * Creates the screens' panels, pictures, labels and buttons at fixed design positions, and keeps
 * aligned or anchored ones in place when their parent changes size. SetAlign() and SetAnchors()
 * hand a child to the one ChildArranger of its parent, which records the wish and lays the
 * children out at once. From then on its event filter repeats the layout whenever the parent or an
 * aligned child is resized, shown or hidden. Labels come in two kinds, told apart by a dynamic
 * property: those that fit their text and those with a fixed rectangle.
 */
#include "screens/kit_widgets.h"

#include <QEvent>
#include <QPalette>
#include <QPixmap>
#include <QPointer>
#include <algorithm>
#include <vector>

namespace teishutsu {

namespace {

// Set by PlaceLabel() and read by SetLabelText(): a label carrying it is resized to its text after
// each change made there.
constexpr char kAutoSizeProperty[] = "teishutsuAutoSize";

// Arranges the aligned and anchored children of one parent. It lives as a
// child of that parent and watches the parent and the aligned children.
class ChildArranger final : public QObject {
  public:
    explicit ChildArranger(QWidget* parent) : QObject(parent), parent_(parent) {
        setObjectName(QStringLiteral("teishutsuChildArranger"));
        parent->installEventFilter(this);
    }

    // Reuses the arranger found among the parent's children, so all entries of one parent share a
    // list and are laid out together. A second arranger would start its aligned children from the
    // parent's edges again.
    static ChildArranger* For(QWidget* parent) {
        for (QObject* child : parent->children()) {
            if (auto* arranger = dynamic_cast<ChildArranger*>(child)) return arranger;
        }
        return new ChildArranger(parent);
    }

    void SetAlign(QWidget* child, Align align) {
        Entry& entry = EntryFor(child);
        entry.align = align;
        child->installEventFilter(this);
        Arrange();
    }

    // The distances are measured now, so child and parent must both have their designed sizes. A
    // child at x 608, 83 wide, in a parent of 700 has a right distance of 9; anchored right only,
    // it moves to 800 - 9 - 83 = 708 when the parent is 800 wide. A further call measures afresh.
    void SetAnchors(QWidget* child, unsigned anchors) {
        Entry& entry = EntryFor(child);
        entry.anchors = anchors;
        const QRect g = child->geometry();
        entry.rightDistance = parent_->width() - (g.x() + g.width());
        entry.bottomDistance = parent_->height() - (g.y() + g.height());
        Arrange();
    }

    void Arrange() {
        // setGeometry() on a visible child sends its resize event at once, and the filter leads
        // back here. The flag drops that nested call, as the running pass already places the
        // children.
        if (arranging_) return;
        arranging_ = true;
        const int width = parent_->width();
        const int height = parent_->height();
        for (Entry& entry : entries_) {
            // An aligned child ignores its anchors, since its place comes from the second loop
            // alone.
            if (entry.child == nullptr || entry.align != Align::kNone) continue;
            QRect g = entry.child->geometry();
            if ((entry.anchors & kAnchorRight) != 0) {
                if ((entry.anchors & kAnchorLeft) != 0) {
                    g.setWidth(width - g.x() - entry.rightDistance);
                } else {
                    g.moveLeft(width - entry.rightDistance - g.width());
                }
            }
            if ((entry.anchors & kAnchorBottom) != 0) {
                if ((entry.anchors & kAnchorTop) != 0) {
                    g.setHeight(height - g.y() - entry.bottomDistance);
                } else {
                    g.moveTop(height - entry.bottomDistance - g.height());
                }
            }
            if (g != entry.child->geometry()) entry.child->setGeometry(g);
        }
        // Top ones first, then bottom ones, then the client one, each group
        // in the order it was aligned; hidden children take no room.
        int top = 0;
        int bottom = height;
        // In a parent 600 high with a top child of 62 and a bottom child of 60, the client child
        // gets y 62 and height 540 - 62 = 478. Of several bottom children the first aligned lies
        // lowest; several client children get the same rectangle.
        for (Align pass : {Align::kTop, Align::kBottom, Align::kClient}) {
            for (Entry& entry : entries_) {
                // isHidden() and not !isVisible(): before the parent is first shown its children
                // are not visible yet, but they must still be laid out.
                if (entry.child == nullptr || entry.align != pass || entry.child->isHidden()) {
                    continue;
                }
                QWidget& child = *entry.child;
                switch (pass) {
                    case Align::kTop:
                        child.setGeometry(0, top, width, child.height());
                        top += child.height();
                        break;
                    case Align::kBottom:
                        bottom -= child.height();
                        child.setGeometry(0, bottom, width, child.height());
                        break;
                    case Align::kClient:
                        // Bands taller together than the parent would give a negative height: 100
                        // high with bands of 62 and 60 makes 40 - 62 = -22, held at 0.
                        child.setGeometry(0, top, width, std::max(0, bottom - top));
                        break;
                    case Align::kNone:
                        break;
                }
            }
        }
        arranging_ = false;
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::Resize:
            case QEvent::Show:
            case QEvent::Hide:
            case QEvent::ShowToParent:
            case QEvent::HideToParent:
                if (watched == parent_ || IsAligned(watched)) Arrange();
                break;
            default:
                break;
        }
        // The filter only observes; the widget still has to receive its event.
        return false;
    }

  private:
    struct Entry {
        // Becomes null when the widget is deleted. The entry itself stays in the list, so each
        // loop that uses the child checks for null first.
        QPointer<QWidget> child;
        Align align = Align::kNone;
        unsigned anchors = kAnchorLeft | kAnchorTop;
        int rightDistance = 0;
        int bottomDistance = 0;
    };

    // A new entry has the default left and top anchors, which leave the child where it is. The
    // reference holds only until the next new entry, because push_back() may move the vector's
    // contents.
    Entry& EntryFor(QWidget* child) {
        for (Entry& entry : entries_) {
            if (entry.child == child) return entry;
        }
        entries_.push_back(Entry{child});
        return entries_.back();
    }

    bool IsAligned(QObject* watched) const {
        return std::ranges::any_of(entries_, [watched](const Entry& entry) {
            return entry.child == watched && entry.align != Align::kNone;
        });
    }

    QWidget* parent_;
    std::vector<Entry> entries_;
    bool arranging_ = false;
};

void SetTextColour(QWidget& widget, QColor colour) {
    QPalette palette = widget.palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Text, colour);
    widget.setPalette(palette);
}

QLabel* SetUpLabel(QLabel* label, const QString& objectName, const QString& text, const QFont& font,
                   QColor colour) {
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);  // names from disk are never markup
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setContentsMargins(0, 0, 0, 0);
    label->setIndent(0);
    label->setWordWrap(false);
    label->setFont(font);
    label->setAutoFillBackground(false);
    SetTextColour(*label, colour);
    label->setText(text);
    return label;
}

}  // namespace

QFrame* AddPanel(QWidget* parent, const QString& objectName, QRect geometry, QColor colour) {
    auto* panel = new QFrame(parent);
    panel->setObjectName(objectName);
    panel->setFrameShape(QFrame::NoFrame);
    // Without this a child widget does not fill itself with its Window colour, and the parent
    // would show through.
    panel->setAutoFillBackground(true);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, colour);
    panel->setPalette(palette);
    panel->setGeometry(geometry);
    return panel;
}

QLabel* AddPicture(QWidget* parent, const QString& objectName, QRect geometry) {
    auto* picture = new QLabel(parent);
    picture->setObjectName(objectName);
    picture->setTextFormat(Qt::PlainText);
    picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    picture->setContentsMargins(0, 0, 0, 0);
    picture->setScaledContents(false);
    picture->setAutoFillBackground(false);
    picture->setGeometry(geometry);
    return picture;
}

void SetPicture(QLabel& picture, const QPixmap& pixmap) {
    picture.setPixmap(pixmap);
}

QString ProcedurePictureName(const QString& stepTitle) {
    return stepTitle.isEmpty() ? QString() : QStringLiteral("現在の手順：") + stepTitle;
}

void SetPicture(QLabel& picture, const QPixmap& pixmap, const QString& words) {
    picture.setPixmap(pixmap);
    picture.setAccessibleName(words);
}

QLabel* AddLabel(QWidget* parent, const QString& objectName, const QString& text, QPoint topLeft,
                 const QFont& font, QColor colour) {
    return PlaceLabel(new QLabel(parent), objectName, text, topLeft, font, colour);
}

// Takes a label the caller has made, a QLabel subclass included. The size is fitted last because
// it depends on the font and text set before it.
QLabel* PlaceLabel(QLabel* label, const QString& objectName, const QString& text, QPoint topLeft,
                   const QFont& font, QColor colour) {
    SetUpLabel(label, objectName, text, font, colour);
    label->setProperty(kAutoSizeProperty, true);
    label->move(topLeft);
    label->adjustSize();
    return label;
}

// Lacks the auto-size property, so SetLabelText() later changes only the words; text too long for
// the rectangle is cut off, not wrapped.
QLabel* AddFixedLabel(QWidget* parent, const QString& objectName, const QString& text,
                      QRect geometry, const QFont& font, QColor colour) {
    QLabel* label = SetUpLabel(new QLabel(parent), objectName, text, font, colour);
    label->setGeometry(geometry);
    return label;
}

void SetLabelText(QLabel& label, const QString& text) {
    label.setText(text);
    if (label.property(kAutoSizeProperty).toBool()) label.adjustSize();
}

TplButton* AddButton(QWidget* parent, const QString& objectName, QRect geometry,
                     const ButtonLook& look) {
    auto* button = new TplButton(parent);
    button->setObjectName(objectName);
    button->setGeometry(geometry);
    button->captionA().setCaption(look.caption);
    button->setGradBeginColor(look.gradBegin);
    button->setGradEndColor(look.gradEnd);
    button->setFont(look.font);
    button->setFontColor(look.fontColour);
    // Zero is a real position, the very top; only a negative value leaves the button's own
    // vertical placement untouched.
    if (look.captionTop >= 0) {
        button->setCaptionTop(look.captionTop);
        button->setCaptionVertCenter(false);
    }
    button->setModalResult(look.modalResult);
    return button;
}

// A child without a parent has nothing to be aligned in, so the call is ignored.
void SetAlign(QWidget* child, Align align) {
    if (child == nullptr || child->parentWidget() == nullptr) return;
    ChildArranger::For(child->parentWidget())->SetAlign(child, align);
}

void SetAnchors(QWidget* child, unsigned anchors) {
    if (child == nullptr || child->parentWidget() == nullptr) return;
    ChildArranger::For(child->parentWidget())->SetAnchors(child, anchors);
}

// Lays out at once, without waiting for an event. Qt holds back the resize event of a widget that
// is not visible until it is shown, so this brings the children up to date before then.
void Realign(QWidget* parent) {
    if (parent != nullptr) ChildArranger::For(parent)->Arrange();
}

}  // namespace teishutsu
