#include "screens/design_pictures.h"

#include <QImage>

namespace teishutsu {

namespace {
QPixmap Blank(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return QPixmap::fromImage(image);
}
}  // namespace

QPixmap LogoPicture() {
    return Blank(196, 70);
}
QPixmap ExamEndedInstructionPicture() {
    return Blank(348, 62);
}
QPixmap ExamInfoHeadingPicture() {
    return Blank(75, 18);
}
QPixmap ExamInfoFramePicture() {
    return Blank(668, 77);
}
QPixmap CandidateInfoHeadingPicture() {
    return Blank(97, 19);
}
QPixmap CandidateTableFramePicture() {
    return Blank(433, 185);
}
QPixmap CautionPicture() {
    return Blank(556, 169);
}
QPixmap AllExamsEndedPicture() {
    return Blank(582, 44);
}
QPixmap ResultFramePicture() {
    return Blank(572, 104);
}
QPixmap HandInNoticePicture() {
    return Blank(321, 65);
}

}  // namespace teishutsu
