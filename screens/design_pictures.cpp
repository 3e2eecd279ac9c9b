// The pictures of the screen design, drawn by code. Each one is laid out
// against the controls its screen places over or beside it (the captions of
// the table frames, the 再確認 button beside step ② of the caution note), so
// the coordinates below follow those screens' layouts.

#include "screens/design_pictures.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "screens/app_fonts.h"

namespace teishutsu {

namespace {

// The design's palette: the navy of the instruction lines, the lavender of
// the body and its tint for caption columns, the greens of the header.
const QColor kNavy(0x25, 0x40, 0x61);
const QColor kBullet(0x5B, 0x3A, 0x8C);
const QColor kCaptionTint(0xE2, 0xD3, 0xEE);
const QColor kFrameLine(0xA8, 0x94, 0xC0);
const QColor kDarkGreen(0x00, 0x64, 0x00);
const QColor kCautionRed(0xC0, 0x00, 0x00);

// A transparent canvas with smooth shapes and text.
class Canvas {
  public:
    Canvas(int width, int height) : image_(width, height, QImage::Format_ARGB32_Premultiplied) {
        image_.fill(Qt::transparent);
        painter_.begin(&image_);
        painter_.setRenderHint(QPainter::Antialiasing);
        painter_.setRenderHint(QPainter::TextAntialiasing);
    }

    QPainter& painter() { return painter_; }

    // Text with the top of its cell at `top` (the way the screens place
    // labels), from `left`.
    void Text(const QString& text, int left, int top, const QFont& font, QColor colour) {
        painter_.setFont(font);
        painter_.setPen(colour);
        painter_.drawText(left, top + QFontMetrics(font).ascent(), text);
    }

    // Text centred horizontally in [left, right).
    void CentredText(const QString& text, int left, int right, int top, const QFont& font,
                     QColor colour) {
        const int width = QFontMetrics(font).horizontalAdvance(text);
        Text(text, left + (right - left - width) / 2, top, font, colour);
    }

    QPixmap Take() {
        painter_.end();
        return QPixmap::fromImage(image_);
    }

  private:
    QImage image_;
    QPainter painter_;
};

// The words drawn into the pictures, line by line; the pictures' texts
// below join them for the screen reader.
const QString kLogoWords[] = {QStringLiteral("認定試験"), QStringLiteral("提出用ファイル作成")};
const QString kExamEndedLines[] = {
    QStringLiteral("試験はすべて終了しました。"),
    QStringLiteral("試験情報と入力した受験者情報を確認してください。"),
    QStringLiteral("確認後、[次へ]ボタンをクリックしてください。"),
};
// Step ② ends in an arrow towards the 再確認 button, which only the picture
// shows; the steps' numbers are drawn apart.
const QString kCautionLines[] = {
    QStringLiteral("※作成したファイルが上の欄に表示されていない場合は、このメッセージを"),
    QStringLiteral("表示したまま、次の①～③を行ってください。"),
    QStringLiteral("作成したすべてのファイルを「実技用」フォルダーに保存してください。"),
    QStringLiteral("右の[再確認]ボタンをクリックしてください。"),
    QStringLiteral("作成したファイルが上の欄に表示されていることを確認して、"),
    QStringLiteral("[提出用ファイル作成]ボタンをクリックしてください。"),
};
const QString kHandInLines[] = {QStringLiteral("試験監督者の指示に従い、"),
                                QStringLiteral("提出用ファイルを提出してください。")};

// A heading: a round bullet and bold words.
QPixmap Heading(int width, int height, const QString& words) {
    Canvas canvas(width, height);
    QPainter& p = canvas.painter();
    const qreal diameter = 11;
    const qreal top = (height - diameter) / 2.0;
    QRadialGradient shine(QPointF(4.5, top + 3.5), diameter);
    shine.setColorAt(0.0, kBullet.lighter(160));
    shine.setColorAt(1.0, kBullet);
    p.setPen(Qt::NoPen);
    p.setBrush(shine);
    p.drawEllipse(QRectF(1, top, diameter, diameter));
    const QFont font = DesignFont(kMsPGothic, 13, true);
    canvas.Text(words, 17, (height - QFontMetrics(font).height()) / 2, font, kNavy);
    return canvas.Take();
}

// A table frame: a tinted caption column of `captionWidth`, lines between
// the rows at `rowLines` (which cross only the value column when
// `mergedCaption`), an outline round it all. The value cells stay clear: the
// panel's colour shows there, as it does in the plain pictures the screens
// draw into those cells (the exam-title picture).
QPixmap TableFrame(int width, int height, int captionWidth, std::initializer_list<int> rowLines,
                   bool mergedCaption) {
    Canvas canvas(width, height);
    QPainter& p = canvas.painter();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(0, 0, captionWidth, height, kCaptionTint);
    p.setPen(kFrameLine);
    for (int y : rowLines) p.drawLine(mergedCaption ? captionWidth : 0, y, width - 1, y);
    p.drawLine(captionWidth, 0, captionWidth, height - 1);
    p.drawRect(0, 0, width - 1, height - 1);
    return canvas.Take();
}

}  // namespace

QPixmap LogoPicture() {
    constexpr int kWidth = 196;
    constexpr int kHeight = 70;
    Canvas canvas(kWidth, kHeight);
    QPainter& p = canvas.painter();

    // A light card that fades into the header texture at its right end.
    QLinearGradient card(0, 0, kWidth, 0);
    card.setColorAt(0.0, QColor(0xFF, 0xFF, 0xFF));
    card.setColorAt(0.80, QColor(0xF1, 0xF8, 0xF0));
    card.setColorAt(1.0, QColor(0xF1, 0xF8, 0xF0, 0));
    p.fillRect(0, 0, kWidth, kHeight, card);
    // The band's dark green line carries on along the top and left.
    p.setRenderHint(QPainter::Antialiasing, false);
    QLinearGradient line(0, 0, kWidth, 0);
    line.setColorAt(0.0, kDarkGreen);
    line.setColorAt(0.9, kDarkGreen);
    line.setColorAt(1.0, QColor(0x00, 0x64, 0x00, 0));
    p.fillRect(0, 0, kWidth, 1, line);
    p.fillRect(0, 0, 1, kHeight, kDarkGreen);
    p.setRenderHint(QPainter::Antialiasing, true);

    // The mark: a green disc holding a sheet with a tick.
    const QRectF disc(12, 14, 42, 42);
    QLinearGradient green(disc.topLeft(), disc.bottomLeft());
    green.setColorAt(0.0, QColor(0x4C, 0xAF, 0x50));
    green.setColorAt(1.0, QColor(0x0B, 0x6B, 0x1E));
    p.setPen(Qt::NoPen);
    p.setBrush(green);
    p.drawEllipse(disc);
    QPainterPath sheet;
    sheet.moveTo(24, 22);
    sheet.lineTo(37, 22);
    sheet.lineTo(43, 28);
    sheet.lineTo(43, 48);
    sheet.lineTo(24, 48);
    sheet.closeSubpath();
    p.setBrush(Qt::white);
    p.drawPath(sheet);
    p.setPen(QPen(QColor(0x0B, 0x6B, 0x1E), 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF({QPointF(28, 36), QPointF(32.5, 41), QPointF(40, 31)}));

    canvas.Text(kLogoWords[0], 62, 15, DesignFont(kMsPGothic, 21, true), QColor(0x0B, 0x4F, 0x16));
    canvas.Text(kLogoWords[1], 63, 41, DesignFont(kMsPGothic, 11, true), QColor(0x3D, 0x6B, 0x45));
    return canvas.Take();
}

QPixmap ExamEndedInstructionPicture() {
    Canvas canvas(348, 62);
    const QFont font = DesignFont(kMsPGothic, 13, true);
    canvas.Text(kExamEndedLines[0], 2, 2, font, kNavy);
    canvas.Text(kExamEndedLines[1], 2, 23, font, kNavy);
    canvas.Text(kExamEndedLines[2], 2, 44, font, kNavy);
    return canvas.Take();
}

QPixmap ExamInfoHeadingPicture() {
    return Heading(75, 18, ExamInfoHeadingText());
}

// The caption 試 験 名 sits over the middle of the merged caption cell; the
// committee name fills the thin upper row, title, level, pattern and version
// the lower one.
QPixmap ExamInfoFramePicture() {
    return TableFrame(668, 77, 126, {25}, true);
}

QPixmap CandidateInfoHeadingPicture() {
    return Heading(97, 19, CandidateInfoHeadingText());
}

// Five rows under the captions 会場コード(団体ID), 受験番号, 姓 名, 生年月日
// and 性別, each row around its entry controls.
QPixmap CandidateTableFramePicture() {
    return TableFrame(433, 185, 150, {43, 78, 113, 148}, false);
}

QPixmap CautionPicture() {
    constexpr int kWidth = 556;
    constexpr int kHeight = 169;
    Canvas canvas(kWidth, kHeight);
    QPainter& p = canvas.painter();
    // The panel shows rows 11 and below; the note keeps inside them.
    const QRectF note(4, 14, kWidth - 9, 149);
    p.setPen(QPen(kCautionRed, 2));
    p.setBrush(QColor(0xFF, 0xFB, 0xF0));
    p.drawRoundedRect(note, 8, 8);

    const QFont bold = DesignFont(kMsPGothic, 13, true);
    const QFont plain = DesignFont(kMsPGothic, 13, false);
    canvas.Text(kCautionLines[0], 18, 22, bold, kCautionRed);
    canvas.Text(kCautionLines[1], 32, 40, bold, kCautionRed);
    canvas.Text(QStringLiteral("①"), 32, 66, bold, kNavy);
    canvas.Text(kCautionLines[2], 52, 66, plain, kNavy);
    // Step ② lines up with the 再確認 button the screen places to its right
    // (picture rows 87 to 114).
    canvas.Text(QStringLiteral("②"), 32, 94, bold, kNavy);
    canvas.Text(kCautionLines[3] + QStringLiteral("　→"), 52, 94, plain, kNavy);
    canvas.Text(QStringLiteral("③"), 32, 122, bold, kNavy);
    canvas.Text(kCautionLines[4], 52, 122, plain, kNavy);
    canvas.Text(kCautionLines[5], 52, 140, plain, kNavy);
    return canvas.Take();
}

QPixmap AllExamsEndedPicture() {
    constexpr int kWidth = 582;
    constexpr int kHeight = 44;
    Canvas canvas(kWidth, kHeight);
    QPainter& p = canvas.painter();
    QLinearGradient rule(0, 0, kWidth, 0);
    rule.setColorAt(0.0, QColor(0x5B, 0x3A, 0x8C, 0));
    rule.setColorAt(0.5, QColor(0x5B, 0x3A, 0x8C));
    rule.setColorAt(1.0, QColor(0x5B, 0x3A, 0x8C, 0));
    p.fillRect(QRectF(0, 40, kWidth, 2), rule);
    canvas.CentredText(AllExamsEndedText(), 0, kWidth, 6, DesignFont(kMsPGothic, 26, true), kNavy);
    return canvas.Take();
}

// 保存先フォルダー over the upper row (three folder lines fit it), 提出用
// ファイル over the lower.
QPixmap ResultFramePicture() {
    return TableFrame(572, 104, 160, {54}, false);
}

QPixmap HandInNoticePicture() {
    constexpr int kWidth = 321;
    constexpr int kHeight = 65;
    Canvas canvas(kWidth, kHeight);
    QPainter& p = canvas.painter();
    p.setPen(QPen(kNavy, 1.5));
    p.setBrush(QColor(0xFF, 0xFF, 0xFF));
    p.drawRoundedRect(QRectF(1, 1, kWidth - 2.5, kHeight - 2.5), 10, 10);
    const QFont font = DesignFont(kMsPGothic, 16, true);
    canvas.CentredText(kHandInLines[0], 0, kWidth, 11, font, kNavy);
    canvas.CentredText(kHandInLines[1], 0, kWidth, 34, font, kCautionRed);
    return canvas.Take();
}

QString LogoText() {
    return kLogoWords[0] + QLatin1Char(' ') + kLogoWords[1];
}

QString ExamEndedInstructionText() {
    return kExamEndedLines[0] + kExamEndedLines[1] + kExamEndedLines[2];
}

QString ExamInfoHeadingText() {
    return QStringLiteral("試験情報");
}

QString CandidateInfoHeadingText() {
    return QStringLiteral("受験者情報");
}

QString CautionText() {
    return kCautionLines[0] + kCautionLines[1] + QStringLiteral(" ①") + kCautionLines[2] +
           QStringLiteral(" ②") + kCautionLines[3] + QStringLiteral(" ③") + kCautionLines[4] +
           kCautionLines[5];
}

QString AllExamsEndedText() {
    return QStringLiteral("以上で、すべての試験が終了しました。");
}

QString HandInNoticeText() {
    return kHandInLines[0] + kHandInLines[1];
}

}  // namespace teishutsu
