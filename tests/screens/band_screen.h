// A small screen with the common frame, built the way the screens build
// theirs: a textured header with a title, a body, a textured footer, the
// header drag, WM_AFTER_SHOW at the end of the show step.
#pragma once

#include <QFrame>
#include <QLabel>

#include "common/kit_ini.h"
#include "platform/text.h"
#include "screens/app_fonts.h"
#include "screens/backdrop.h"
#include "screens/kit_screen.h"
#include "screens/kit_widgets.h"
#include "screens/qt_text.h"

namespace teishutsu::test {

class BandScreen : public KitScreen {
  public:
    explicit BandScreen(ProgramFolder folder, QWidget* parent = nullptr)
        : KitScreen(parent), folder_(std::move(folder)) {
        SetDesignedClientSize(444, 209);
        header = AddPanel(this, QStringLiteral("Panel1"), QRect(0, 0, 444, 57), Qt::white);
        SetAlign(header, Align::kTop);
        trImg = AddPicture(header, QStringLiteral("TRImg"), QRect(-1, 0, 446, 122));
        SetAnchors(trImg, kAnchorLeft | kAnchorTop | kAnchorRight);
        titleLbl = AddLabel(header, QStringLiteral("TitleLbl"), Ui("提出用ファイルの確認"),
                            QPoint(17, 9), DesignFont(kMeiryo, 17), Qt::white);
        footer = AddPanel(this, QStringLiteral("Panel4"), QRect(0, 155, 444, 54), Qt::white);
        SetAlign(footer, Align::kBottom);
        bImg = AddPicture(footer, QStringLiteral("BImg"), QRect(-1, -25, 870, 85));
        body = AddPanel(this, QStringLiteral("Panel2"), QRect(0, 57, 444, 98),
                        QColor::fromRgb(kBodyColour));
        SetAlign(body, Align::kClient);
        AddHeaderDragControls({trImg, titleLbl});
    }

    int shows = 0;
    bool shapedWhenPosted = true;
    QFrame* header;
    QLabel* trImg;
    QLabel* titleLbl;
    QFrame* footer;
    QLabel* bImg;
    QFrame* body;

  protected:
    void FormShow() override {
        ++shows;
        PaintBackdrop(*trImg, folder_.Join(Sjis("system\\Image\\bg_main_top.jpg")));
        PaintBackdrop(*bImg, folder_.Join(Sjis("system\\Image\\bg_main_bottom.jpg")));
        PostAfterShow();
        shapedWhenPosted = isShaped();
    }

  private:
    ProgramFolder folder_;
};

}  // namespace teishutsu::test
