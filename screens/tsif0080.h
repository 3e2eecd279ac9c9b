// TfrmTSIF0080, the help "確認用のチェックボックスについて": shown when the
// submit button is pressed in check-box mode before every confirmation box
// is ticked.
#pragma once

#include "screens/tsif0070_help_dialog.h"

namespace teishutsu {

class TfrmTSIF0080 : public HelpDialog {
    Q_OBJECT

  public:
    explicit TfrmTSIF0080(const ScreenServices& services, QWidget* parent = nullptr);
};

}  // namespace teishutsu
