/*
 * Describes a three-line help dialog as data and leaves building and showing it to HelpDialog.
 */
#include "screens/tsif0080.h"

#include "screens/qt_text.h"

namespace teishutsu {
namespace {

HelpDialogDesign Design() {
    HelpDialogDesign design;
    design.objectName = QStringLiteral("frmTSIF0080");
    design.clientSize = QSize(455, 157);
    design.headerPicture = QRect(-1, -1, 457, 122);
    design.title = Ui("確認用のチェックボックスについて");
    design.footerHeight = 53;
    design.footerPicture = QRect(-1, -26, 457, 80);
    design.okButton = QRect(363, 19, 80, 26);
    // A width above 0 makes HelpDialog give each line a fixed box, 457 by 18 pixels, instead of
    // sizing the label to its text as it does for the default 0.
    design.lineWidth = 457;
    design.lines = {
        {QStringLiteral("MesLbl"), 53, Ui("確認用のチェックボックスすべてにチェックを入れた後、")},
        {QStringLiteral("StaticText2"), 71,
         Ui("再度[提出用ファイル作成]ボタンをクリックしてくださ")},
        {QStringLiteral("StaticText3"), 89, Ui("い。")},
    };
    return design;
}

}  // namespace

TfrmTSIF0080::TfrmTSIF0080(const ScreenServices& services, QWidget* parent)
    : HelpDialog(Design(), services, parent) {}

}  // namespace teishutsu
