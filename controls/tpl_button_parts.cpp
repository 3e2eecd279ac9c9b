// The button's sub-objects: its picture, its caption lines and its image
// placement. Each is a small value the button owns, and a change to it
// repaints the button.

#include "controls/tpl_button.h"

namespace teishutsu {

// The image is taken by value and moved on, so passing a temporary copies no pixels.
TplPicture TplPicture::Bitmap(QImage image) {
    return {Kind::kBitmap, std::move(image)};
}
TplPicture TplPicture::Icon(QImage image) {
    return {Kind::kIcon, std::move(image)};
}
TplPicture TplPicture::Other(QImage image) {
    return {Kind::kOther, std::move(image)};
}

// Without an owner the new value is still stored and nothing is repainted.
void TplBtnCaption::Changed() {
    if (owner_) owner_->Repaint();
}

void TplBtnCaption::setCaption(const QString& caption) {
    if (caption_ == caption) return;
    caption_ = caption;
    Changed();
}

void TplBtnCaption::setAlignment(TplBtnAlignment alignment) {
    if (alignment_ == alignment) return;
    alignment_ = alignment;
    Changed();
}

void TplBtnCaption::setLeft(int left) {
    if (left_ == left) return;
    left_ = left;
    Changed();
}

void TplBtnCaption::setRight(int right) {
    if (right_ == right) return;
    right_ = right;
    Changed();
}

// Copies the fields directly instead of through the setters, so there is one repaint rather than
// up to four. owner_ is not copied: this caption keeps repainting its own button.
void TplBtnCaption::assign(const TplBtnCaption& other) {
    caption_ = other.caption_;
    alignment_ = other.alignment_;
    left_ = other.left_;
    right_ = other.right_;
    Changed();
}

void TplBtnImage::Changed() {
    if (owner_) owner_->Repaint();
}

void TplBtnImage::setPicture(const TplPicture& picture) {
    picture_ = picture;  // QImage shares the pixels until either side writes
    Changed();
}

// A left that differs ends horizontal centring. The flag is cleared directly, so both changes
// share one repaint.
void TplBtnImage::setLeft(int left) {
    if (left_ == left) return;
    left_ = left;
    horzCenter_ = false;
    Changed();
}

void TplBtnImage::setTop(int top) {
    if (top_ == top) return;
    top_ = top;
    vertCenter_ = false;
    Changed();
}

void TplBtnImage::setVisible(bool visible) {
    if (visible_ == visible) return;
    visible_ = visible;
    Changed();
}

void TplBtnImage::setTransParent(bool transParent) {
    if (transParent_ == transParent) return;
    transParent_ = transParent;
    Changed();
}

// Only switching centring on repaints; switching it off just stores the flag, and top_ keeps its
// value.
void TplBtnImage::setVertCenter(bool vertCenter) {
    if (vertCenter_ == vertCenter) return;
    vertCenter_ = vertCenter;
    if (vertCenter) Changed();
}

void TplBtnImage::setHorzCenter(bool horzCenter) {
    if (horzCenter_ == horzCenter) return;
    horzCenter_ = horzCenter;
    if (horzCenter) Changed();
}

// Positions and centring flags are copied as they stand. Through the setters, a new left of 10
// would clear horzCenter_, and the result would depend on the order of the calls.
void TplBtnImage::assign(const TplBtnImage& other) {
    picture_ = other.picture_;
    left_ = other.left_;
    top_ = other.top_;
    visible_ = other.visible_;
    transParent_ = other.transParent_;
    vertCenter_ = other.vertCenter_;
    horzCenter_ = other.horzCenter_;
    Changed();
}

}  // namespace teishutsu
