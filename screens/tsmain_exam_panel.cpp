// The exam information of the registration screen, filled from the kit at
// every show: committee, exam title (text or picture), level, pattern and
// version, the procedure guide picture and step title, the screen's place
// and the footer of exam type 3.
#include <QComboBox>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "common/date_number.h"
#include "common/error.h"
#include "common/image_dimension.h"
#include "common/procedure_guide.h"
#include "controls/tpl_button.h"
#include "platform/file_system.h"
#include "screens/app_fonts.h"
#include "screens/jpeg_image.h"
#include "screens/kit_bands.h"
#include "screens/kit_widgets.h"
#include "screens/qt_text.h"
#include "screens/tsmain_screen.h"

namespace teishutsu {
namespace {

// The box the exam-title picture is fitted into, and the level picture's.
constexpr double kTitleMaxWidth = 439;
constexpr double kLevelMaxWidth = 100;
constexpr double kPictureMaxHeight = 20;
constexpr double kTitlePictureLeft = 2;
constexpr int kGapAfterPicture = 10;

constexpr int kExamNameTopMeiryo = 219;
constexpr int kExamNameTopPGothic = 223;
constexpr int kNextButtonTop = 18;
constexpr int kNextButtonTopExamType3 = 19;

// The layout's rounding: to the nearest whole number, halves to the even
// neighbour (the rounding of the platform the designs were made on).
int RoundHalfEven(double value) {
    return static_cast<int>(std::nearbyint(value));
}

// The picture with pure white made transparent, as a colour key would draw it.
QImage WhiteKeyedOut(const QImage& picture) {
    QImage keyed = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < keyed.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(keyed.scanLine(y));
        for (int x = 0; x < keyed.width(); ++x) {
            if ((row[x] & 0x00FFFFFF) == 0x00FFFFFF) row[x] = 0;
        }
    }
    return keyed;
}

// Draws the picture at `path` (its size read from its header) into the box
// of `maxWidth` by 20 at `left`, scaled to fit; gives the drawn width.
double DrawFittedPicture(QPainter& painter, const Text& path, double left, double maxWidth) {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    GetImageDimension(path, width, height);
    const double scale = std::min(maxWidth / width, kPictureMaxHeight / height);
    const double drawnWidth = width * scale;
    // The whole picture is scaled into the box, so that the drawn picture is
    // exactly what the layout counts with; a picture of the designed height
    // (20) and not too wide is drawn at its own size.
    const QImage picture = LoadReportedPicture(path);
    painter.drawImage(QRectF(left, 0, drawnWidth, height * scale), WhiteKeyedOut(picture));
    return drawnWidth;
}

}  // namespace

Text TfrmTSMain::ReadBasicInfo(const char* key) const {
    return ReadIniString(services_.folder, "system\\system.ini", Sjis("基本情報"), Sjis(key));
}

void TfrmTSMain::PrepareScreen() {
    const Text bookletName = ReadBasicInfo("冊子名称");
    PaintBands(*TRImg, *BImg, services_.folder);

    LoadSavedEntry();

    const Text committee = ReadBasicInfo("委員会名");
    const Text pattern = ReadBasicInfo("パターン");
    const Text patternName = ReadBasicInfo("パターン名");
    const Text versionName = ReadBasicInfo("バージョン名");
    const Text titleExtension = ReadBasicInfo("試験画像拡張子");

    SetLabelText(*IinkaiNameLbl, QStringFromText(committee));
    if (titleExtension.empty()) {
        SetLabelText(*ShikenName2Lbl, QStringFromText(bookletName));
        ShikenName2Lbl->show();
        ShikenName3Lbl->hide();
    } else {
        ShikenName3Lbl->show();
        try {
            DrawExamTitle();
        } catch (const Error& error) {
            // A title picture that cannot be read leaves its place empty; the
            // rest of the screen is still prepared.
            ShowAfterShow(Sjis("E11") + error.text(), {});
        }
        ShikenName2Lbl->hide();
    }
    ApplyExamNameFont();

    const Text patternVersion = patternName.empty()
                                    ? pattern + Sjis("パターン(") + versionName + ")"
                                    : patternName + "(" + versionName + ")";
    SetLabelText(*KyuPatVerLbl, QStringFromText(patternVersion));

    const Text displayType = ReadBasicInfo("表示タイプ");
    try {
        ShowProcedureImage(services_.folder.Join("system\\Image\\") +
                           ProcedureImageName(displayType, {}, "frmTSMain", false));
    } catch (const Error& error) {
        ShowAfterShow(Sjis("E11") + error.text(), {});
    }
    const QString stepTitle = QStringFromText(ProcedureStepTitle(displayType, {}, "frmTSMain"));
    SetLabelText(*TitleLbl, stepTitle);
    TejunImg->setAccessibleName(ProcedurePictureName(stepTitle));

    CentreOnFullScreenClientArea();
    ApplyExamTypeFooter();
}

void TfrmTSMain::ApplyExamNameFont() {
    const bool meiryo = services_.fonts->IsInstalled(kMeiryo);
    for (QLabel* label : {ShikenName2Lbl, ShikenName3Lbl}) {
        QFont font = label->font();
        font.setFamily(meiryo ? kMeiryo : kMsPGothic);
        label->setFont(font);
        label->adjustSize();
        label->move(label->x(), meiryo ? kExamNameTopMeiryo : kExamNameTopPGothic);
    }
}

void TfrmTSMain::DrawExamTitle() {
    const Text imageFolder = services_.folder.Join("system\\Image\\");
    const Text titlePath = imageFolder + "ShikenImage" + ReadBasicInfo("試験画像拡張子");
    if (!FileExists(titlePath)) return;

    QImage canvas(ShikenImg->size(), QImage::Format_ARGB32);
    canvas.fill(QColor::fromRgb(kBodyColour));
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);

    double lastLeft = kTitlePictureLeft;
    double lastWidth = DrawFittedPicture(painter, titlePath, lastLeft, kTitleMaxWidth);

    const Text levelName = ReadBasicInfo("級名");
    const Text levelExtension = ReadBasicInfo("級個人情報画像拡張子");
    SetLabelText(*ShikenName3Lbl, QString());
    if (levelExtension.empty()) {
        SetLabelText(*ShikenName3Lbl, QStringFromText(levelName));
    } else {
        const Text levelPath = imageFolder + "KyuInfoImage" + levelExtension;
        if (FileExists(levelPath)) {
            const double levelLeft =
                RoundHalfEven(kTitlePictureLeft) + RoundHalfEven(lastWidth) + kGapAfterPicture;
            lastWidth = DrawFittedPicture(painter, levelPath, levelLeft, kLevelMaxWidth);
            lastLeft = levelLeft;
        }
    }
    painter.end();
    // The picture shows the exam's name (and the level's, when it is drawn
    // too): the names the configuration gives are its words.
    QString words = QStringFromText(ReadBasicInfo("冊子名称"));
    if (!levelExtension.empty() && FileExists(imageFolder + "KyuInfoImage" + levelExtension)) {
        words += QLatin1Char(' ') + QStringFromText(levelName);
    }
    SetPicture(*ShikenImg, QPixmap::fromImage(canvas), words);

    ShikenName3Lbl->move(
        ShikenImg->x() + RoundHalfEven(lastLeft) + RoundHalfEven(lastWidth) + kGapAfterPicture,
        ShikenName3Lbl->y());
}

void TfrmTSMain::ShowProcedureImage(const Text& path) {
    if (!FileExists(path)) return;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    GetImageDimension(path, width, height);
    const QImage picture = LoadReportedPicture(path);
    TejunImg->move(RoundHalfEven((this->width() - static_cast<double>(width)) / 2), TejunImg->y());
    SetPicture(*TejunImg, QPixmap::fromImage(picture));
}

void TfrmTSMain::CentreOnFullScreenClientArea() {
    const QSize area = services_.metrics->FullScreenClientArea();
    const int top = static_cast<int>(RoundToDigits(0, (area.height() - height()) / 2.0));
    const int left = static_cast<int>(RoundToDigits(0, (area.width() - width()) / 2.0));
    move(left, top);
}

void TfrmTSMain::ApplyExamTypeFooter() {
    const bool examType3 = ApplyExamTypeCopyright(*CRLbl, services_.folder);
    NextBtn->move(NextBtn->x(), examType3 ? kNextButtonTopExamType3 : kNextButtonTop);
}

}  // namespace teishutsu
