// The look the two help dialogs of the confirmation screen share (TfrmTSIF0070
// and TfrmTSIF0080): a textured header with the title, a body of fixed message
// lines in ＭＳ ゴシック 13 px bold, and a white footer with "閉じる". They come
// up centred, above other windows, with "閉じる" focused so Enter closes them.
#pragma once

#include <QRect>
#include <QString>
#include <vector>

#include "screens/kit_screen.h"
#include "screens/screen_services.h"

class QFrame;
class QLabel;

namespace teishutsu {

class TplButton;

struct HelpDialogDesign {
    QString objectName;
    QSize clientSize;
    QRect headerPicture;  // TRImg inside the header
    QString title;
    int footerHeight = 53;
    QRect footerPicture;  // BImg inside the footer
    QRect okButton;       // OkBtn inside the footer
    struct Line {
        QString objectName;
        int top;  // from the top of the dialog
        QString text;
    };
    int lineLeft = 40;
    int lineWidth = 0;  // 0: as wide as the text
    std::vector<Line> lines;
};

class HelpDialog : public KitScreen {
    Q_OBJECT

  public:
    HelpDialog(const HelpDialogDesign& design, ScreenServices services, QWidget* parent = nullptr);

  protected:
    void FormShow() override;

  private:
    ScreenServices services_;

    QFrame* Panel1;
    QLabel* TRImg;
    QLabel* TitleLbl;
    QFrame* Panel3;
    QFrame* Panel2;
    QLabel* BImg;
    TplButton* OkBtn;
};

}  // namespace teishutsu
