// Building blocks of the screens' layouts, which the designs give as fixed
// pixel places: panels, labels, picture controls and gradient buttons, each
// created with its design name as objectName (tests find controls by it), and
// the two layout rules of the designs' forms: alignment to the top, bottom
// or rest of the parent, and anchoring to the parent's right or bottom edge.
#pragma once

#include <QColor>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QPoint>
#include <QRect>
#include <QString>

#include "controls/tpl_button.h"

namespace teishutsu {

// The body colour of every screen, the Windows colour value 16444661.
inline constexpr QRgb kBodyColour = 0xFFF5ECFA;

// A panel: a plain widget filled with `colour` (no frame).
QFrame* AddPanel(QWidget* parent, const QString& objectName, QRect geometry, QColor colour);

// A picture control: shows its picture at its top-left corner, unscaled,
// clipped to its size (a band's picture is larger than the band). Empty and
// transparent until a picture is set.
QLabel* AddPicture(QWidget* parent, const QString& objectName, QRect geometry);
void SetPicture(QLabel& picture, const QPixmap& pixmap);
// A picture that carries text: its words, in one line, are its name to a
// screen reader.
void SetPicture(QLabel& picture, const QPixmap& pixmap, const QString& words);

// The name of a screen's procedure guide picture for a screen reader: the
// picture marks the current step, whose title the header shows.
QString ProcedurePictureName(const QString& stepTitle);

// A label that sizes itself to its text (the designs' AutoSize), transparent,
// plain text only: a folder or file name that looks like markup is shown as
// it is. `colour` is the text colour.
QLabel* AddLabel(QWidget* parent, const QString& objectName, const QString& text, QPoint topLeft,
                 const QFont& font, QColor colour = Qt::black);
// AddLabel for a label of a QLabel subclass the caller made (with its parent).
QLabel* PlaceLabel(QLabel* label, const QString& objectName, const QString& text, QPoint topLeft,
                   const QFont& font, QColor colour = Qt::black);
// A label of fixed size (word wrap off; "\n" breaks lines).
QLabel* AddFixedLabel(QWidget* parent, const QString& objectName, const QString& text,
                      QRect geometry, const QFont& font, QColor colour = Qt::black);
// Changes a label's text, keeping its AutoSize (labels made by AddLabel).
void SetLabelText(QLabel& label, const QString& text);

// What the screens set on a gradient button.
struct ButtonLook {
    QString caption;
    QColor gradBegin;
    QColor gradEnd;
    QFont font;
    QColor fontColour = Qt::white;
    int captionTop = -1;  // -1 keeps the caption centred
    int modalResult = 0;
};
// The screens' two gradients.
inline const QColor kBlueBegin{0x00, 0x94, 0xD7};
inline const QColor kBlueEnd{0x00, 0x49, 0x88};
inline const QColor kGreyBegin{0x88, 0x88, 0x88};
inline const QColor kGreyEnd{0x3F, 0x39, 0x39};

TplButton* AddButton(QWidget* parent, const QString& objectName, QRect geometry,
                     const ButtonLook& look);

// VCL's Align: the parent arranges its aligned children in the order they
// were aligned: top ones stacked from the top, bottom ones from the bottom,
// the client one in the rest. Arranged again whenever the parent or an
// aligned child changes size or is shown or hidden.
enum class Align { kNone, kTop, kBottom, kClient };
void SetAlign(QWidget* child, Align align);

// VCL's Anchors: with kRight (and kLeft) the child's right edge keeps its
// distance to the parent's right edge as the parent grows; kBottom likewise.
enum Anchor : unsigned { kAnchorLeft = 1, kAnchorTop = 2, kAnchorRight = 4, kAnchorBottom = 8 };
void SetAnchors(QWidget* child, unsigned anchors);

// Arranges `parent`'s aligned and anchored children now (it happens by itself
// on every resize).
void Realign(QWidget* parent);

}  // namespace teishutsu
