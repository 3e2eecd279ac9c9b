// What the confirmation screen decides before it touches a widget: its mode,
// the texts and places of its instruction lines, and the heights and places
// of its part panels and of the window. Plain numbers and texts in, plain
// numbers and texts out, so the arithmetic is tested without a screen.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "common/kit_ini.h"
#include "platform/text.h"

namespace teishutsu {

inline constexpr int kPartSlotCount = 5;

// The three ways the screen instructs the examinee.
enum class ConfirmationMode {
    kPlain,             // instructions and the caution picture
    kNoProblemDisplay,  // the longer instructions of exams without a problem display
    kCheckBox,          // three confirmation boxes and the refresh bar
};

// What the screen reads of one part: system\<n>\setup.ini, section 基本情報.
struct PartSetupKeys {
    Text kind;              // 試験区分: "1" knowledge, "2" practical
    Text noProblemDisplay;  // 問題表示無し
    Text examType;          // 受験タイプ
};

struct ModeDecision {
    ConfirmationMode mode = ConfirmationMode::kPlain;
    bool noProblemDisplay = false;  // a practical part with 問題表示無し "1"
    bool hasKnowledgePart = false;  // a part with 試験区分 "1"
};

// Check-box mode when a practical part has 受験タイプ "3" (it wins), else
// no-problem-display mode when a practical part has 問題表示無し "1", else
// plain mode. `parts` are parts 1 to 部数 in order.
ModeDecision DecideConfirmationMode(const std::vector<PartSetupKeys>& parts);

// The keys of parts 1 to 部数 (system\system.ini, 基本情報; 0 when missing
// or not a number), at most the five slots the screen has.
std::vector<PartSetupKeys> ReadPartSetupKeys(const ProgramFolder& folder);

// ---------------------------------------------------------------------------
// Instruction lines

// Font of an instruction line. kDesign is the line's designed font (メイリオ
// 15 px bold, #254061, Midashi4Lbl and Midashi5Lbl red); the others replace it.
enum class InstructionFont {
    kDesign,
    kDesignAt10Points,  // the designed family, weight and colour at 10 pt
    kPlainBody,         // ＭＳ Ｐゴシック 10 pt bold, #1F497D
    kPlainWarning,      // ＭＳ Ｐゴシック 14 pt bold, red
    kUnchanged,         // the control's own font (check boxes and their labels)
};

struct InstructionLine {
    bool visible = false;
    Text text;  // CP932; empty for a control whose caption is fixed
    int left = 0;
    int top = 0;
    InstructionFont font = InstructionFont::kDesign;
};

// Indices into InstructionLayout::checks.
enum CheckControl : std::size_t {
    kCheck1Chk,
    kCheck2Chk,
    kCheck2Lbl,
    kCheck3Chk,
    kCheck3Lbl,
    kCheckControlCount
};

struct InstructionLayout {
    std::array<InstructionLine, 9> midashi;  // Midashi1Lbl at index 0
    std::array<InstructionLine, kCheckControlCount> checks;
    bool cautionPanelVisible = true;  // TyuiPnl
    bool refreshBarVisible = false;   // KakuninPnl
    bool check1Ticked = false;        // ticked (and hidden) when no knowledge part exists
    Text refreshHint;                 // hint of Kakunin2Btn; empty for none
    int footerButtonTop = 0;          // new top of BackBtn and NextBtn; 0 keeps theirs
};

InstructionLayout InstructionsFor(const ModeDecision& decision);

// The fixed captions of the check boxes and their two labels (CP932).
Text CheckCaption(CheckControl control);

// ---------------------------------------------------------------------------
// Part panels and window

// The designed geometry these numbers come from.
namespace tsif0050 {
inline constexpr int kHeaderHeight = 70;
inline constexpr int kFooterHeight = 54;
inline constexpr int kCautionHeight = 163;
inline constexpr int kRefreshBarHeight = 40;
inline constexpr int kPartPanelHeight = 52;
inline constexpr int kPartPanelStep = 51;  // panels overlap by their one-pixel border
inline constexpr int kLineHeight = 18;
inline constexpr int kScrollBarAllowance = 16;
inline constexpr int kListWidth = 469;
inline constexpr int kPartAreaDesignedHeight = 256;
inline constexpr int kPanelBorders = 2;   // the heading cell and list start 1 pixel in
inline constexpr int kNoticeBottom = 43;  // of the notice's second line, in the list's area
}  // namespace tsif0050

// What the survey says of one slot, as far as the layout cares.
struct PartSlotFacts {
    bool shown = false;
    bool practical = false;
    int fileCount = 0;
    // Text width (in the list's font) of the widest answer-file line; the
    // heading and placeholder lines do not count.
    int widestFileLineWidth = 0;
    bool hasNotice = false;
};

struct PartLayoutInput {
    ConfirmationMode mode = ConfirmationMode::kPlain;
    std::array<PartSlotFacts, kPartSlotCount> partSlots{};
    int partCount = 0;          // 部数 as read; may exceed the five slots
    int lastPracticalPart = 0;  // 0 when no practical part is shown
    int listWidth = tsif0050::kListWidth;
    int screenWidth = 0;  // the window as it is now
    int screenHeight = 0;
    int workAreaHeight = 0;  // the desktop without its panels
    int fullScreenClientWidth = 0;
    int fullScreenClientHeight = 0;
};

struct PartSlotLayout {
    bool shown = false;
    int top = 0;  // inside the part area
    int height = 0;
    bool showNotice = false;
};

struct PartLayout {
    std::array<PartSlotLayout, kPartSlotCount> partSlots{};
    int partAreaTop = 0;  // inside the client panel
    int partAreaHeight = 0;
    int cautionTop = 0;     // TyuiPnl, inside the client panel
    int refreshBarTop = 0;  // KakuninPnl, inside the client panel (check-box mode)
    int screenHeight = 0;
    int screenLeft = 0;
    int screenTop = 0;
};

// The panel heights, the part area, the window's height (which only grows)
// and its centred place, for one run of the survey. Every shown panel keeps
// room for its first two lines (and its notice, and its sideways scroll bar):
// where the design's arithmetic leaves less, the tallest lists give it up.
PartLayout ArrangePartPanels(const PartLayoutInput& input);

// (whole - part) / 2 rounded half away from zero: the centring of the window.
int CentreOffsetHalfAwayFromZero(int whole, int part);

// (whole - part) / 2 rounded half to even: the centring of the guide picture.
int CentreOffsetHalfToEven(int whole, int part);

}  // namespace teishutsu
