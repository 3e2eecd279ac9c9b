// A sample screen of the kit: the common frame (textured header with logo,
// title and close button; body; textured footer with two buttons) and every
// picture of the design. It shows what the kit draws, for screenshots and
// for a person's eye; the program never shows it.
#pragma once

#include <QLabel>

#include "common/kit_ini.h"
#include "controls/tpl_button.h"
#include "screens/kit_screen.h"

namespace teishutsu {

class SampleScreen : public KitScreen {
    Q_OBJECT

  public:
    // `folder`: the kit whose system\Image\ textures paint the bands.
    // `tall`: the screen starts taller, to show the shape following the size.
    explicit SampleScreen(ProgramFolder folder, QWidget* parent = nullptr);

    TplButton* EndBtn = nullptr;
    TplButton* BackBtn = nullptr;
    TplButton* NextBtn = nullptr;

  protected:
    void FormShow() override;

  private:
    void BuildHeader();
    void BuildBody();
    void BuildFooter();

    ProgramFolder folder_;
    QLabel* TRImg = nullptr;
    QLabel* TLImg = nullptr;
    QLabel* TitleLbl = nullptr;
    QLabel* BImg = nullptr;
};

// Every picture of the design next to its name, on the body colour.
QImage DesignPictureSheet();

}  // namespace teishutsu
