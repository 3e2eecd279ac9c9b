/*
 * Builds a sample screen of 720 by 420 pixels that shows the kit's bands, pictures, labels and
 * button styles together. The constructor creates the controls once; FormShow() then fills the two
 * band pictures, TRImg and BImg, at each show, so both must have been stored by the header and
 * footer builders before. DesignPictureSheet() stands apart from the screen and draws the design
 * pictures with their names and sizes onto one image.
 */
#include "screens/sample/sample_screen.h"

#include <QPainter>
#include <utility>

#include "screens/app_fonts.h"
#include "screens/design_pictures.h"
#include "screens/kit_bands.h"
#include "screens/kit_widgets.h"
#include "screens/qt_text.h"

namespace teishutsu {

SampleScreen::SampleScreen(ProgramFolder folder, QWidget* parent)
    : KitScreen(parent), folder_(std::move(folder)) {
    setObjectName(QStringLiteral("SampleScreen"));
    setWindowTitle(Ui("画面キットの見本"));
    setFont(DesignFont(kMsPGothic, 13));
    // Set before the bands are built, because their panels are laid out for this width and aligned
    // within this window.
    SetDesignedClientSize(720, 420);
    BuildHeader();
    BuildFooter();
    BuildBody();
}

void SampleScreen::BuildHeader() {
    QFrame* header = AddPanel(this, QStringLiteral("Panel1"), QRect(0, 0, 720, 70), Qt::white);
    SetAlign(header, Align::kTop);
    TRImg = AddPicture(header, QStringLiteral("TRImg"), QRect(190, 0, 536, 122));
    // The picture ends at 190 + 536 = 726, 6 pixels past the header, so the stored right distance
    // is -6. In a header 800 wide it becomes 800 - 190 + 6 = 616 wide and still covers the right
    // edge.
    SetAnchors(TRImg, kAnchorLeft | kAnchorTop | kAnchorRight);
    // Created after TRImg and therefore above it where the two overlap, from x 190 to 196. The
    // title and the button rely on the same order to lie over the band picture.
    TLImg = AddPicture(header, QStringLiteral("TLImg"), QRect(0, 0, 196, 70));
    SetPicture(*TLImg, LogoPicture());
    TitleLbl = AddLabel(header, QStringLiteral("TitleLbl"), Ui("画面キットの見本"), QPoint(225, 9),
                        DesignFont(kMeiryo, 17), Qt::white);
    // The two sevens at the end are different things: the caption's top in pixels, then the modal
    // result.
    EndBtn = AddButton(
        header, QStringLiteral("EndBtn"), QRect(608, 8, 83, 28),
        {Ui("閉じる"), kGreyBegin, kGreyEnd, DesignFont(kMsPGothic, 13), Qt::white, 7, 7});
    // A press goes to the topmost control under the mouse, so each of the three needs the drag.
    // The button is left out, so that pressing it does not move the window.
    AddHeaderDragControls({TRImg, TLImg, TitleLbl});
}

void SampleScreen::BuildBody() {
    QFrame* body = AddPanel(this, QStringLiteral("Panel2"), QRect(0, 70, 720, 296),
                            QColor::fromRgb(kBodyColour));
    // Takes the height left between the bands; the designed 296 is 420 less 70 for the header and
    // 54 for the footer.
    SetAlign(body, Align::kClient);
    QLabel* instruction = AddPicture(body, QStringLiteral("Image5"), QRect(40, 14, 348, 62));
    SetPicture(*instruction, ExamEndedInstructionPicture());
    QLabel* heading = AddPicture(body, QStringLiteral("Image1"), QRect(34, 88, 75, 18));
    SetPicture(*heading, ExamInfoHeadingPicture());
    QLabel* frame = AddPicture(body, QStringLiteral("Image4"), QRect(23, 105, 668, 77));
    SetPicture(*frame, ExamInfoFramePicture());
    // This label and the next three start inside the frame picture, which spans y 105 to 182, and
    // are created after it so that their text is drawn over it.
    AddLabel(body, QStringLiteral("Label2"), Ui("試 験 名"), QPoint(62, 135),
             DesignFont(kMsPGothic, 13));
    AddLabel(body, QStringLiteral("IinkaiNameLbl"), Ui("認定試験委員会（見本）"), QPoint(162, 112),
             DesignFont(kMsPGothic, 13));
    AddLabel(body, QStringLiteral("ShikenName2Lbl"), Ui("文書処理技能認定試験 Word 2019"),
             QPoint(160, 131), DesignFont(kMeiryo, 20, true));
    AddLabel(body, QStringLiteral("KyuPatVerLbl"), Ui("Aパターン(2019)"), QPoint(162, 162),
             DesignFont(kMsPGothic, 13));
    AddLabel(body, QStringLiteral("Midashi1Lbl"),
             Ui("全角カナ・半角ｶﾅ・ＡＢＣ abc 123 ①②③ 「」［］～ が正しく表示されること。"),
             QPoint(40, 196), DesignFontPt(kMsPGothic, 10, true), QColor(0x1F, 0x49, 0x7D));
    AddLabel(body, QStringLiteral("Midashi4Lbl"),
             Ui("実技試験では以下に表示されているファイルを採点します。"), QPoint(40, 220),
             DesignFontPt(kMsPGothic, 14, true), Qt::red);

    // The button styles, side by side.
    const struct {
        const char* name;
        const char* caption;
        TplButtonStyle style;
        bool enabled;
    } styles[] = {
        {"NormalBtn", "標準", TplButtonStyle::bsNormal, true},
        {"FlatBtn", "フラット", TplButtonStyle::bsFlat, true},
        {"RoundBtn", "角丸", TplButtonStyle::bsRoundRect, true},
        {"DisabledBtn", "使用不可", TplButtonStyle::bsNormal, false},
    };
    int left = 40;
    for (const auto& style : styles) {
        // The modal result 0 lets these buttons be pressed without ending a modal run, and -1
        // keeps their captions centred.
        TplButton* button =
            AddButton(body, QString::fromLatin1(style.name), QRect(left, 252, 96, 28),
                      {Ui(style.caption), QColor(0xFF, 0xFF, 0xFF), QColor(0xC0, 0xC0, 0xC0),
                       DesignFont(kMsPGothic, 12, true), Qt::black, -1, 0});
        button->setButtonStyle(style.style);
        button->setEnabled(style.enabled);
        // 96 pixels of button and a gap of 14: the buttons start at x 40, 150, 260 and 370.
        left += 110;
    }
}

void SampleScreen::BuildFooter() {
    const FooterBand footer = AddFooterBand(this, QSize(720, 420), 54);
    // Kept because FormShow() needs it at each show.
    BImg = footer.backdrop;
    // The footer's controls are children of its panel, so their places count from the panel's
    // corner, not the window's.
    AddLabel(footer.panel, QStringLiteral("CRLbl"), Ui("Copyright © teishutsu project"),
             QPoint(203, 28), DesignFont(kMsPGothic, 12, true), QColor(0xA0, 0xA0, 0xA4));
    BackBtn = AddButton(footer.panel, QStringLiteral("BackBtn"), QRect(31, 19, 79, 28),
                        FooterButtonLook(Ui("< 戻る"), 2));
    NextBtn = AddButton(footer.panel, QStringLiteral("NextBtn"), QRect(608, 18, 83, 28),
                        FooterButtonLook(Ui("次へ >"), 1));
}

void SampleScreen::FormShow() {
    PaintBands(*TRImg, *BImg, folder_);
    // Comes last, so that AfterShow() finds the show step complete.
    PostAfterShow();
}

QImage DesignPictureSheet() {
    const std::pair<const char*, QPixmap> pictures[] = {
        {"LogoPicture", LogoPicture()},
        {"ExamEndedInstructionPicture", ExamEndedInstructionPicture()},
        {"ExamInfoHeadingPicture", ExamInfoHeadingPicture()},
        {"ExamInfoFramePicture", ExamInfoFramePicture()},
        {"CandidateInfoHeadingPicture", CandidateInfoHeadingPicture()},
        {"CandidateTableFramePicture", CandidateTableFramePicture()},
        {"CautionPicture", CautionPicture()},
        {"AllExamsEndedPicture", AllExamsEndedPicture()},
        {"ResultFramePicture", ResultFramePicture()},
        {"HandInNoticePicture", HandInNoticePicture()},
    };
    // The image cannot grow while it is drawn on, so the height is added up first. The 30 must
    // match the step in the drawing loop: pictures 62 and 18 high give 10 + 92 + 48 = 150.
    int height = 10;
    for (const auto& entry : pictures) height += entry.second.height() + 30;
    QImage sheet(720, height, QImage::Format_RGB32);
    sheet.fill(QColor::fromRgb(kBodyColour));
    QPainter painter(&sheet);
    painter.setFont(DesignFont(kMsPGothic, 12));
    int top = 10;
    for (const auto& [name, pixmap] : pictures) {
        painter.setPen(Qt::darkGray);
        // The y given to drawText() is the baseline; the picture starts 6 pixels below it, which
        // leaves room for descenders, and 12 pixels stay free under the picture.
        painter.drawText(10, top + 12,
                         QStringLiteral("%1  %2 x %3")
                             .arg(QString::fromLatin1(name))
                             .arg(pixmap.width())
                             .arg(pixmap.height()));
        painter.drawPixmap(10, top + 18, pixmap);
        top += pixmap.height() + 30;
    }
    return sheet;
}

}  // namespace teishutsu
