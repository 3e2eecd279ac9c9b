/*
 * Supplies the texts and measurements of one help dialog as plain data; HelpDialog builds and
 * shows the window from them, so a change of wording or place is made in Design alone.
 */
#include "screens/tsif0070.h"

#include "screens/qt_text.h"

namespace teishutsu {
namespace {

// The smallest line top also fixes the header's height: 56 less HelpDialog's gap of 10 gives 46.
// The tops step by 18, and skipping 110 leaves an empty line between the two paragraphs.
HelpDialogDesign Design() {
    HelpDialogDesign design;
    design.objectName = QStringLiteral("frmTSIF0070");
    design.clientSize = QSize(443, 241);
    design.headerPicture = QRect(-1, -1, 445, 122);
    design.title = Ui("作成したファイルが表示されていない場合の対処方法");
    design.footerHeight = 53;
    design.footerPicture = QRect(-1, -26, 445, 80);
    design.okButton = QRect(343, 19, 80, 26);
    // The breaks fall inside words, as designed; each line shows exactly its
    // own text.
    design.lines = {
        {QStringLiteral("Mes1Lbl"), 56, Ui("「実技問題」の欄に、作成・編集したファイル（更新")},
        {QStringLiteral("Mes2Lbl"), 74, Ui("日時）が表示されていない場合、それらのファイルが")},
        {QStringLiteral("Mes3Lbl"), 92, Ui("「実技用」フォルダーに保存されていません。")},
        {QStringLiteral("Mes5Lbl"), 128, Ui("作成・編集したすべてのファイルを「実技用」フォル")},
        {QStringLiteral("Mes6Lbl"), 146, Ui("ダーに保存後、[表示の更新]ボタンをクリックして")},
        {QStringLiteral("Mes7Lbl"), 164, Ui("ください。")},
    };
    return design;
}

}  // namespace

TfrmTSIF0070::TfrmTSIF0070(const ScreenServices& services, QWidget* parent)
    : HelpDialog(Design(), services, parent) {}

}  // namespace teishutsu
