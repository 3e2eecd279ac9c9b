#include "screens/tsif0050_layout.h"

#include <algorithm>
#include <string>

#include "common/date_number.h"
#include "common/part_count.h"

namespace teishutsu {

ModeDecision DecideConfirmationMode(const std::vector<PartSetupKeys>& parts) {
    ModeDecision decision;
    bool checkBoxes = false;
    for (const PartSetupKeys& part : parts) {
        if (part.kind == "2" && part.noProblemDisplay == "1") {
            decision.noProblemDisplay = true;
        }
        if (part.kind == "2" && part.examType == "3") {
            checkBoxes = true;
        }
        if (part.kind == "1") {
            decision.hasKnowledgePart = true;
        }
    }
    if (checkBoxes) {
        decision.mode = ConfirmationMode::kCheckBox;
    } else if (decision.noProblemDisplay) {
        decision.mode = ConfirmationMode::kNoProblemDisplay;
    }
    return decision;
}

std::vector<PartSetupKeys> ReadPartSetupKeys(const ProgramFolder& folder) {
    const Text section = Sjis("基本情報");
    // The screen has five slots; a larger 部数 must not make it read (or
    // decide on) parts it never shows.
    const int partCount = std::min(
        PartCountOf(ReadIniString(folder, "system\\system.ini", section, Sjis("部数"))).parts,
        kPartSlotCount);
    std::vector<PartSetupKeys> parts;
    for (int part = 1; part <= partCount; ++part) {
        const Text setup = "system\\" + std::to_string(part) + "\\setup.ini";
        parts.push_back({ReadIniString(folder, setup, section, Sjis("試験区分")),
                         ReadIniString(folder, setup, section, Sjis("問題表示無し")),
                         ReadIniString(folder, setup, section, Sjis("受験タイプ"))});
    }
    return parts;
}

// ---------------------------------------------------------------------------
// Instruction lines

namespace {

const char* const kLeadLine =
    "以下の内容で解答を提出するための圧縮ファイル[提出用ファイル]を作成します。";

InstructionLine Line(const char* utf8, int left, int top,
                     InstructionFont font = InstructionFont::kDesign) {
    return {true, Sjis(utf8), left, top, font};
}

InstructionLine Place(int left, int top) {
    return {true, {}, left, top, InstructionFont::kUnchanged};
}

}  // namespace

Text CheckCaption(CheckControl control) {
    switch (control) {
        case kCheck1Chk:
            return Sjis("「知識問題」の欄に、「受験済み」と表示されている。");
        case kCheck2Chk:
            return Sjis("「実技問題」の欄に、作成・編集したファイルがすべて表示されている。");
        case kCheck2Lbl:
            return Sjis("→作成したファイルが表示されていない場合の対処方法");
        case kCheck3Chk:
            return Sjis(
                "「実技問題」の欄に表示されている作成・編集したファイルの更新日時が、"
                "最後に保存した日時と");
        case kCheck3Lbl:
            return Sjis("なっている。");
        case kCheckControlCount:
            break;
    }
    return {};
}

InstructionLayout InstructionsFor(const ModeDecision& decision) {
    InstructionLayout layout;
    auto& m = layout.midashi;
    switch (decision.mode) {
        case ConfirmationMode::kCheckBox: {
            const InstructionFont small = InstructionFont::kDesignAt10Points;
            m[0] = Line(kLeadLine, 90, 90, small);
            m[1] = Line(
                "以下の確認を行い、すべてのチェックボックスにチェックを入れた後、"
                "[提出用ファイル作成]",
                90, 107, small);
            m[2] = Line("ボタンをクリックしてください。", 90, 124, small);
            auto& c = layout.checks;
            c[kCheck1Chk] = Place(90, 158);
            c[kCheck2Chk] = Place(90, 175);
            c[kCheck2Lbl] = Place(115, 188);
            c[kCheck3Chk] = Place(90, 209);
            c[kCheck3Lbl] = Place(105, 226);
            // Without a knowledge part there is nothing to confirm in the first
            // box: it counts as ticked and is not shown.
            if (!decision.hasKnowledgePart) {
                c[kCheck1Chk].visible = false;
                layout.check1Ticked = true;
            }
            layout.cautionPanelVisible = false;
            layout.refreshBarVisible = true;
            layout.refreshHint = Sjis(
                "「実技問題」の欄に、作成・編集したファイル（更新日時）が表示されていない場合、"
                "それらのファイルが\r\n"
                "「実技用」フォルダーに保存されていません。\r\n"
                "作成・編集したすべてのファイルを「実技用」フォルダーに保存後、"
                "[表示の更新]ボタンをクリックしてく\r\n"
                "ださい。");
            layout.footerButtonTop = 20;
            break;
        }
        case ConfirmationMode::kNoProblemDisplay:
            m[0] = Line(kLeadLine, 54, 90);
            m[1] = Line("１．ファイル名の右に（更新日時）が表示されていることを確認してください。",
                        54, 107);
            m[2] =
                Line("２．ファイル名の右に（更新日時）が表示されていない場合は、[提出用ファイル]に",
                     54, 124);
            m[5] =
                Line("データが保存されませんので、該当のファイルを保存して閉じてから下の", 70, 141);
            m[6] = Line(
                "[再確認]ボタンをクリックして、（更新日時）が表示されたことを確認してください。",
                70, 158);
            m[7] = Line(
                "３．あなたが作成・編集したファイル名がすべて表示されていること、および（更新日時"
                "）",
                54, 175);
            m[8] = Line(
                "が表示されていることを確認し、[提出用ファイル作成]ボタンをクリックしてください。",
                70, 192);
            m[3] = Line("※実技問題では以下に表示されているファイルを採点します。", 150, 216);
            m[4] = Line("（ここに表示されていないファイルは採点の対象とはなりません。）", 133, 233);
            break;
        case ConfirmationMode::kPlain: {
            const InstructionFont body = InstructionFont::kPlainBody;
            m[0] = Line(kLeadLine, 64, 90, body);
            m[1] = Line(
                "あなたが作成・編集したファイル名が表示されていること、"
                "および（更新日時）が表示されていること",
                64, 110, body);
            m[2] =
                Line("を確認し、[提出用ファイル作成]ボタンをクリックしてください。", 64, 130, body);
            m[3] = Line("実技試験では以下に表示されているファイルを採点します。", 115, 160,
                        InstructionFont::kPlainWarning);
            break;
        }
    }
    return layout;
}

// ---------------------------------------------------------------------------
// Part panels and window

int CentreOffsetHalfAwayFromZero(int whole, int part) {
    return static_cast<int>(RoundToDigits(0, (whole - part) / 2.0));
}

int CentreOffsetHalfToEven(int whole, int part) {
    const int twice = whole - part;
    if (twice % 2 == 0) {
        return twice / 2;
    }
    // Of the two whole numbers next to the half, the even one; `below` is the
    // lower of them for either sign.
    const int below = (twice - 1) / 2;
    return below % 2 == 0 ? below : below + 1;
}

namespace {

using PanelHeights = std::array<int, kPartSlotCount>;

// Panels keep their designed tops, except that a panel grown past 52
// pushes the later ones down by its growth so none hides another.
PanelHeights PanelTops(const PanelHeights& heights, const PartLayoutInput& input) {
    using namespace tsif0050;
    PanelHeights tops{};
    int pushed = 0;
    for (std::size_t i = 0; i < kPartSlotCount; ++i) {
        tops[i] = kPartPanelStep * static_cast<int>(i) + pushed;
        if (input.partSlots[i].shown) pushed += heights[i] - kPartPanelHeight;
    }
    return tops;
}

// The least a shown panel may have: its border, the list's lines down to
// the first state line (the empty line, then 受験済み or 未受験, or the
// 採点対象ファイル line and the first file), the sideways scroll bar where a
// file line is wider than the list, and the not-saved notice where it shows.
int ReadableHeight(const PartSlotFacts& slot, const PartLayoutInput& input) {
    using namespace tsif0050;
    const int lines = slot.practical && slot.fileCount > 0 ? 3 : 2;
    int height = kPanelBorders + lines * kLineHeight;
    if (slot.practical && slot.widestFileLineWidth + 8 >= input.listWidth) {
        height += kScrollBarAllowance;
    }
    if (slot.practical && slot.hasNotice) height = std::max(height, kPanelBorders + kNoticeBottom);
    return height;
}

// The design's arithmetic can leave a panel too low to show what the
// examinee must confirm (a list cut off by the area, a panel of 13 pixels or
// of none). Such a panel gets its readable height, and the tallest lists
// give the room back, down to their own, and scroll. Returns how much
// taller the part area must still grow when even that is not enough.
int KeepEveryPanelReadable(PanelHeights& heights, int areaHeight, const PartLayoutInput& input) {
    PanelHeights least{};
    for (std::size_t i = 0; i < kPartSlotCount; ++i) {
        if (!input.partSlots[i].shown) continue;
        least[i] = ReadableHeight(input.partSlots[i], input);
        heights[i] = std::max(heights[i], least[i]);
    }
    const PanelHeights tops = PanelTops(heights, input);
    int bottom = 0;
    for (std::size_t i = 0; i < kPartSlotCount; ++i) {
        if (input.partSlots[i].shown) bottom = std::max(bottom, tops[i] + heights[i]);
    }
    int excess = bottom - areaHeight;
    while (excess > 0) {
        std::size_t tallest = kPartSlotCount;
        for (std::size_t i = 0; i < kPartSlotCount; ++i) {
            if (input.partSlots[i].shown && heights[i] > least[i] &&
                (tallest == kPartSlotCount || heights[i] > heights[tallest])) {
                tallest = i;
            }
        }
        if (tallest == kPartSlotCount) break;
        const int given = std::min(excess, heights[tallest] - least[tallest]);
        heights[tallest] -= given;
        excess -= given;
    }
    return std::max(excess, 0);
}

}  // namespace

PartLayout ArrangePartPanels(const PartLayoutInput& input) {
    using namespace tsif0050;
    PartLayout out;

    // Step 2: the running height of the part area starts at the designed 256
    // (five panels of 52 stepping by 51) and follows what each slot needs.
    int area = kPartAreaDesignedHeight;
    PanelHeights heights{};
    for (std::size_t i = 0; i < kPartSlotCount; ++i) {
        const PartSlotFacts& slot = input.partSlots[i];
        PartSlotLayout& laid = out.partSlots[i];
        laid.shown = slot.shown;
        heights[i] = kPartPanelHeight;
        if (!slot.shown) {
            area -= kPartPanelHeight;
            continue;
        }
        if (!slot.practical) {
            continue;
        }
        // A heading line and the empty first line, then one line per file.
        int height = kLineHeight + kLineHeight + kLineHeight * slot.fileCount;
        // Room for the horizontal scroll bar, judged on the file lines only.
        if (slot.widestFileLineWidth + 8 >= input.listWidth) {
            height += kScrollBarAllowance;
        }
        const int tail = slot.fileCount == 0 ? kLineHeight : 5;
        height += tail;
        heights[i] = height;
        laid.showNotice = slot.hasNotice;
        area += (height - kPartPanelHeight) + tail;
    }

    // Step 3.
    const bool checkBoxes = input.mode == ConfirmationMode::kCheckBox;
    out.partAreaTop = (checkBoxes || input.mode == ConfirmationMode::kNoProblemDisplay) ? 260 : 200;

    // Step 4: a survey too tall for the work area takes the excess from the
    // last practical part, whose list then scrolls.
    const int workArea = input.workAreaHeight;
    const int fixed = kHeaderHeight + out.partAreaTop + kCautionHeight + 1 + kFooterHeight + 1;
    if (area + fixed > workArea) {
        if (input.lastPracticalPart >= 1 && input.lastPracticalPart <= kPartSlotCount) {
            heights[static_cast<std::size_t>(input.lastPracticalPart - 1)] -=
                area + fixed - workArea;
        }
        area = workArea - fixed;
    }
    if (!checkBoxes) area += KeepEveryPanelReadable(heights, area, input);

    // Step 5.
    out.cautionTop = out.partAreaTop + area + 1;
    int verticalSpace = workArea;
    int screenHeight = input.screenHeight;

    if (checkBoxes) {
        // Step 6: the window grows to hold the part area; the part area and
        // the last shown panel then take whatever the window has beyond it,
        // less the refresh bar at the bottom.
        const int needed = kHeaderHeight + out.partAreaTop + area + kFooterHeight + 1;
        if (needed > screenHeight) {
            screenHeight = needed;
        } else {
            verticalSpace = input.fullScreenClientHeight;
        }
        const int extra = screenHeight - kHeaderHeight - out.partAreaTop - area - kFooterHeight -
                          kRefreshBarHeight;
        area += extra;
        const int lastShown = std::min(input.partCount, kPartSlotCount);
        if (lastShown >= 1) {
            heights[static_cast<std::size_t>(lastShown - 1)] += extra;
        }
        const int growth = KeepEveryPanelReadable(heights, area, input);
        area += growth;
        screenHeight += growth;
        out.refreshBarTop = screenHeight - kHeaderHeight - kFooterHeight - kRefreshBarHeight;
    } else {
        // Step 7: the caution panel sits at the bottom of the client panel.
        const int needed =
            kHeaderHeight + out.partAreaTop + area + kCautionHeight + 1 + kFooterHeight + 1;
        if (needed > screenHeight) {
            screenHeight = needed;
        } else {
            verticalSpace = input.fullScreenClientHeight;
            out.cautionTop = screenHeight - kHeaderHeight - kFooterHeight - kCautionHeight - 1;
        }
    }

    const PanelHeights tops = PanelTops(heights, input);
    for (std::size_t i = 0; i < kPartSlotCount; ++i) {
        out.partSlots[i].top = tops[i];
        out.partSlots[i].height = std::max(heights[i], 0);
    }

    // Step 8.
    out.partAreaHeight = std::max(area, 0);
    out.screenHeight = screenHeight;
    out.screenTop = CentreOffsetHalfAwayFromZero(verticalSpace, screenHeight);
    out.screenLeft = CentreOffsetHalfAwayFromZero(input.fullScreenClientWidth, input.screenWidth);
    return out;
}

}  // namespace teishutsu
