// The procedure guide of the exam kit: which picture (in system\Image\) and
// which numbered step title each screen of the procedure shows, by the kit's
// display type (表示タイプ), the kind of exam part and the screen. The tables
// cover the whole procedure, the screens of the kit's other programs too.
#pragma once

#include "platform/text.h"

namespace teishutsu {

// The picture's file name ("procedure07.jpg"), or empty when the table has
// none. `displayType` "1" to "6" (odd types have practical steps only and
// ignore `partKind`; even types pick by `partKind` "1" knowledge or "2"
// practical); `screenId` one of "frmJPTP0020", "frmJPTP0030", "frmJPJP0030",
// "frmJPTP0060", "frmTSMain", "frmTSIF0050". `flag` matters for "frmJPTP0060"
// alone. All texts are compared whole, byte for byte.
Text ProcedureImageName(const Text& displayType, const Text& partKind, const Text& screenId,
                        bool flag);

// The step title ("07 提出用ファイル作成", in CP932), or empty when the table
// has none. Arguments as above.
Text ProcedureStepTitle(const Text& displayType, const Text& partKind, const Text& screenId);

}  // namespace teishutsu
