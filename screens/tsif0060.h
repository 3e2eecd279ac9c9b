// TfrmTSIF0060, the warning "提出用ファイルの確認": shown once for each part
// the survey flagged, it says that the part's knowledge test was not accepted
// or that its practical files are not saved, and asks whether to create the
// submission file anyway. Its result is 1 ("はい", go on) or 2 ("いいえ").
#pragma once

#include "platform/text.h"
#include "screens/kit_screen.h"
#include "screens/screen_services.h"

class QFrame;
class QLabel;

namespace teishutsu {

class TplButton;

class TfrmTSIF0060 : public KitScreen {
    Q_OBJECT

  public:
    explicit TfrmTSIF0060(ScreenServices services, QWidget* parent = nullptr);

    // The decimal number "1" to "5" of the part to warn about, set before
    // showing; cleared at creation.
    Text PartNumber;

  protected:
    void FormShow() override;

  private:
    void FormCreate();

    ScreenServices services_;

    QFrame* Panel1;
    QLabel* TRImg;
    QLabel* TitleLbl;
    QFrame* Panel2;
    QLabel* Tisiki1Lbl;
    QLabel* Tisiki2Lbl;
    QLabel* Zitugi1Lbl;
    QLabel* Zitugi2Lbl;
    QLabel* Zitugi3Lbl;
    QLabel* Zitugi4Lbl;
    QFrame* Panel4;
    QLabel* BImg;
    TplButton* plButton1;
    TplButton* BackBtn;
};

}  // namespace teishutsu
