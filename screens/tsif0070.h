// TfrmTSIF0070, the help "作成したファイルが表示されていない場合の対処方法":
// opened from the link under the second confirmation box, it tells the
// examinee to save every file into the practical folder and refresh.
#pragma once

#include "screens/tsif0070_help_dialog.h"

namespace teishutsu {

class TfrmTSIF0070 : public HelpDialog {
    Q_OBJECT

  public:
    explicit TfrmTSIF0070(const ScreenServices& services, QWidget* parent = nullptr);
};

}  // namespace teishutsu
