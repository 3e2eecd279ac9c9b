// Texts of the screens' designs that more than one screen shows.
#pragma once

#include <QString>

#include "screens/qt_text.h"

namespace teishutsu {

// The copyright line of the footers (CRLbl), and the shorter wording shown
// for exam type 3.
inline QString CopyrightNotice() {
    return Ui("Copyright (C) teishutsu project. All Rights Reserved.");
}

inline QString ShortCopyrightNotice() {
    return Ui("(C) teishutsu project");
}

}  // namespace teishutsu
