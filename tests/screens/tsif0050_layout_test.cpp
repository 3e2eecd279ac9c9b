/*
 * Checks the decisions and pixel sums behind the confirmation screen without opening a window. The
 * keys read from each part's setup.ini lead to a mode, the mode picks the instruction lines, and
 * the mode with the facts of each part's files gives the panel and window positions. Screen()
 * builds the layout input and Practical() then turns single slots into practical parts, so
 * Screen() has to come first. The expected values are mostly written out as sums, so that a
 * changed constant can be followed through the tables. Only the tests on KitFolder touch the disk,
 * each in a temporary folder of its own.
 */
#include "screens/tsif0050_layout.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/file_system.h"

namespace teishutsu {
namespace {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------
// Mode

struct ModeCase {
    const char* name;
    std::vector<PartSetupKeys> parts;
    ConfirmationMode mode;
    bool noProblemDisplay;
    bool hasKnowledgePart;
};

// The keys of a part stand in the order kind, noProblemDisplay, examType. In the row where type 3
// wins, the first part asks for no problem display and the second has type 3: the mode becomes
// kCheckBox, yet the noProblemDisplay flag stays true, so mode and flag have to be checked
// separately.
TEST(DecideConfirmationMode, TableOfExams) {
    const ModeCase cases[] = {
        {"no parts", {}, ConfirmationMode::kPlain, false, false},
        {"knowledge and practical",
         {{"1", "", ""}, {"2", "", ""}},
         ConfirmationMode::kPlain,
         false,
         true},
        {"practical without problem display",
         {{"1", "", ""}, {"2", "1", ""}},
         ConfirmationMode::kNoProblemDisplay,
         true,
         true},
        {"type 3 wins over no problem display",
         {{"2", "1", ""}, {"2", "", "3"}},
         ConfirmationMode::kCheckBox,
         true,
         false},
        {"type 3 counts on practical parts only",
         {{"1", "1", "3"}, {"3", "1", "3"}},
         ConfirmationMode::kPlain,
         false,
         true},
        {"values compare whole",
         {{"2", "01", "3 "}, {"02", "1", "3"}},
         ConfirmationMode::kPlain,
         false,
         false},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ModeDecision d = DecideConfirmationMode(c.parts);
        EXPECT_EQ(d.mode, c.mode);
        EXPECT_EQ(d.noProblemDisplay, c.noProblemDisplay);
        EXPECT_EQ(d.hasKnowledgePart, c.hasKnowledgePart);
    }
}

// Gives each test an empty kit folder on disk, known both by its native path, for writing, and as
// a ProgramFolder, for the code under test.
class KitFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "teishutsu-tsif0050-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so the pattern has to be a writable string,
        // and it holds the real folder name only after this call.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        // The kit path gets a closing backslash here, because KitPathFromNative is given the
        // folder without a separator at its end.
        folder_.path = *KitPathFromNative(root_.string()) + "\\";
    }
    void TearDown() override { fs::remove_all(root_); }

    void Write(const fs::path& relative, const std::string& utf8) {
        fs::create_directories((root_ / relative).parent_path());
        // The text is converted from UTF-8 and written in binary, so the CR LF of the callers
        // arrives unchanged. The stream is a temporary: it closes at the end of this statement,
        // and the file is complete before anything reads it.
        std::ofstream(root_ / relative, std::ios::binary) << Sjis(utf8);
    }

    fs::path root_;
    ProgramFolder folder_;
};

TEST_F(KitFolder, ReadsAtMostTheFiveSlots) {
    Write("system/system.ini", "[基本情報]\r\n部数=7\r\n");
    // Each part carries its own number as its exam type, so the value 3 at index 2 below proves
    // that the entries keep the order of the folders. Folders 6 and 7 exist too, so it is the slot
    // limit that ends the list at five and not a missing file.
    for (int part = 1; part <= 7; ++part) {
        Write("system/" + std::to_string(part) + "/setup.ini",
              "[基本情報]\r\n試験区分=2\r\n受験タイプ=" + std::to_string(part) + "\r\n");
    }
    const auto parts = ReadPartSetupKeys(folder_);
    ASSERT_EQ(parts.size(), 5U);
    EXPECT_EQ(parts[2].kind, "2");
    EXPECT_EQ(parts[2].examType, "3");
    // The key was not written at all: a missing key reads as an empty string.
    EXPECT_EQ(parts[4].noProblemDisplay, "");

    // The setup.ini files are still in place here, so the empty result comes from the part count
    // alone, first not a number and then absent along with its file.
    Write("system/system.ini", "[基本情報]\r\n部数=two\r\n");
    EXPECT_TRUE(ReadPartSetupKeys(folder_).empty());
    fs::remove(root_ / "system/system.ini");
    EXPECT_TRUE(ReadPartSetupKeys(folder_).empty());
}

// ---------------------------------------------------------------------------
// Instruction lines

TEST(InstructionsFor, VisibleLinesOfEachMode) {
    struct Case {
        // The decision is given by hand and not taken from DecideConfirmationMode, so a fault
        // there cannot hide or cause one here.
        ModeDecision decision;
        const char* midashiVisible;  // Midashi1Lbl first
        const char* checksVisible;   // Check1Chk, Check2Chk, Check2Lbl, Check3Chk, Check3Lbl
        bool caution;
        bool refreshBar;
        bool check1Ticked;
        int buttonTop;
    };
    // The strings hold one character per line or control, 1 for visible, and must be as long as
    // the arrays they are compared with. The last two rows differ in the knowledge part: without
    // one, the first check box is hidden and already ticked, so the two boxes that can be seen are
    // enough to go on.
    const Case cases[] = {
        {{ConfirmationMode::kPlain, false, true}, "111100000", "00000", true, false, false, 0},
        {{ConfirmationMode::kNoProblemDisplay, true, false},
         "111111111",
         "00000",
         true,
         false,
         false,
         0},
        {{ConfirmationMode::kCheckBox, false, true}, "111000000", "11111", false, true, false, 20},
        {{ConfirmationMode::kCheckBox, true, false}, "111000000", "01111", false, true, true, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.decision.mode));
        const InstructionLayout layout = InstructionsFor(c.decision);
        for (std::size_t i = 0; i < layout.midashi.size(); ++i) {
            EXPECT_EQ(layout.midashi[i].visible, c.midashiVisible[i] == '1') << "Midashi" << i + 1;
            // Text and visibility go together: a hidden line must have no text and a visible one
            // must have some.
            EXPECT_EQ(layout.midashi[i].text.empty(), !layout.midashi[i].visible);
        }
        for (std::size_t i = 0; i < layout.checks.size(); ++i) {
            EXPECT_EQ(layout.checks[i].visible, c.checksVisible[i] == '1') << "check " << i;
        }
        EXPECT_EQ(layout.cautionPanelVisible, c.caution);
        EXPECT_EQ(layout.refreshBarVisible, c.refreshBar);
        EXPECT_EQ(layout.check1Ticked, c.check1Ticked);
        EXPECT_EQ(layout.footerButtonTop, c.buttonTop);
        EXPECT_EQ(layout.refreshHint.empty(), !c.refreshBar);
    }
}

// ---------------------------------------------------------------------------
// Part panels and window

// The registration screen's size, the fake 1024 x 738 desktop.
PartLayoutInput Screen(ConfirmationMode mode, int partCount) {
    PartLayoutInput in;
    in.mode = mode;
    in.partCount = partCount;
    in.screenWidth = 720;
    in.screenHeight = 648;
    in.workAreaHeight = 738;
    in.fullScreenClientWidth = 1024;
    in.fullScreenClientHeight = 738;
    // partCount may be larger than the number of slots, as a kit can name more parts than the
    // screen holds, so the loop stops at the last slot. A shown slot counts as a knowledge part
    // until Practical() is called for it.
    for (int i = 0; i < std::min(partCount, kPartSlotCount); ++i) {
        in.partSlots[static_cast<std::size_t>(i)].shown = true;
    }
    return in;
}

// Overwrites the facts of one slot, so a second call for the same part replaces the first. Some
// tests use this to vary one input between two layouts.
void Practical(PartLayoutInput& in, int part, int files, int widest = 200, bool notice = false) {
    // Parts are numbered from 1 and slots from 0.
    PartSlotFacts& slot = in.partSlots[static_cast<std::size_t>(part - 1)];
    slot.practical = true;
    slot.fileCount = files;
    // With no files there is no line to measure, so the width is zero whatever the caller passes.
    slot.widestFileLineWidth = files > 0 ? widest : 0;
    slot.hasNotice = notice;
    // Keeping the larger number lets the calls come in any order.
    in.lastPracticalPart = std::max(in.lastPracticalPart, part);
}

struct LayoutCase {
    const char* name;
    PartLayoutInput input;
    // Tops and heights are compared only for shown slots. The entries of hidden slots are fillers,
    // which is why some do not follow on from the panels above them.
    std::array<int, 5> tops;
    std::array<int, 5> heights;
    int partAreaTop;
    int partAreaHeight;
    // Compared only outside check-box mode, and refreshBarTop only inside it. The value in the
    // other column of a row is not looked at.
    int cautionTop;
    int refreshBarTop;
    int screenHeight;
    int screenTop;
    int screenLeft;
};

std::vector<LayoutCase> LayoutCases() {
    std::vector<LayoutCase> cases;
    {
        // Knowledge part and one saved file: 256 - 3 x 52 + (59 - 52) + 5.
        PartLayoutInput in = Screen(ConfirmationMode::kPlain, 2);
        // One file makes a panel 59 high. Neighbouring panels share a one-pixel border, so below a
        // panel of 52 the next starts at 51. The window is centred: (738 - 648) / 2 = 45 from the
        // top and (1024 - 720) / 2 = 152 from the left.
        Practical(in, 2, 1);
        cases.push_back({"plain, two parts",
                         in,
                         {0, 51, 102, 153, 204},
                         {52, 59, 52, 52, 52},
                         200,
                         112,
                         648 - 70 - 54 - 163 - 1,
                         0,
                         648,
                         45,
                         152});
    }
    {
        // 461 + 8 reaches the list's width: room for the scroll bar.
        PartLayoutInput in = Screen(ConfirmationMode::kPlain, 1);
        Practical(in, 1, 2, 461);
        cases.push_back({"wide file line",
                         in,
                         {0, 51, 102, 153, 204},
                         {93, 52, 52, 52, 52},
                         200,
                         256 - 4 * 52 + 41 + 5,
                         360,
                         0,
                         648,
                         45,
                         152});
        // Each row keeps its own copy of the input, so changing it here leaves the previous row
        // alone. Now 460 + 8 is one pixel short of the limit: two files take 59 + 18 = 77, against
        // 93 above, where the scroll bar added 16.
        Practical(in, 1, 2, 460);
        cases.push_back({"file line just narrower",
                         in,
                         {0, 51, 102, 153, 204},
                         {77, 52, 52, 52, 52},
                         200,
                         256 - 4 * 52 + 25 + 5,
                         360,
                         0,
                         648,
                         45,
                         152});
    }
    {
        // Not saved: a panel of three lines, and one line more in the area.
        PartLayoutInput in = Screen(ConfirmationMode::kNoProblemDisplay, 1);
        // The notice makes the panel 54 high, 2 more than the basic 52, and the 18 in the area sum
        // is the additional line.
        Practical(in, 1, 0, 0, true);
        cases.push_back({"not saved, no problem display",
                         in,
                         {0, 51, 102, 153, 204},
                         {54, 52, 52, 52, 52},
                         260,
                         256 - 4 * 52 + 2 + 18,
                         360,
                         0,
                         648,
                         45,
                         152});
    }
    {
        // 20 files need 401 pixels; the work area leaves the part area 249.
        PartLayoutInput in = Screen(ConfirmationMode::kPlain, 2);
        // Twenty files need 59 + 19 x 18 = 401. The area would then want 256 - 3 x 52 + 349 + 5 =
        // 454, which is 205 more than the 249 available, and the practical panel gives up exactly
        // those 205.
        Practical(in, 2, 20);
        cases.push_back({"too tall for the work area",
                         in,
                         {0, 51, 102, 153, 204},
                         {52, 401 - 205, 52, 52, 52},
                         200,
                         738 - 489,
                         200 + 249 + 1,
                         0,
                         738,
                         0,
                         152});
    }
    {
        // A grown panel pushes the later ones down by its growth.
        PartLayoutInput in = Screen(ConfirmationMode::kPlain, 3);
        // Two files add 25, so the second panel starts at 51 + 25 = 76. The area is 256 - 2 x 52 +
        // 25 + 5 for part 1, and 2 + 18 more for the notice of part 3, together 202. The window
        // grows to 202 + 489 = 691, where 489 is everything outside the part area.
        Practical(in, 1, 2);
        Practical(in, 3, 0, 0, true);
        cases.push_back({"later panels move down",
                         in,
                         {0, 76, 127, 178, 229},
                         {77, 52, 54, 52, 52},
                         200,
                         202,
                         200 + 202 + 1,
                         0,
                         691,
                         24,
                         152});
    }
    {
        // The part area and the last shown panel take the window's spare
        // height; the refresh bar sits right below the part area.
        PartLayoutInput in = Screen(ConfirmationMode::kCheckBox, 2);
        // The panel and area need 59 and 112 as in plain mode. The refresh bar belongs at 648 - 70
        // - 54 - 40 = 484, which leaves 484 - 260 - 112 = 112 spare pixels for both.
        Practical(in, 2, 1);
        cases.push_back({"check boxes",
                         in,
                         {0, 51, 102, 153, 204},
                         {52, 59 + 112, 52, 52, 52},
                         260,
                         112 + 112,
                         260 + 112 + 1,
                         484,
                         648,
                         45,
                         152});
        // A window lower than the part area grows to it and gives back the
        // refresh bar's height less one: the practical panel would keep 20
        // pixels. It gets the 56 down to its file line, 14 of them from the
        // knowledge panel (down to its own 38), and the window grows by 20.
        in.screenHeight = 480;
        // The panels fill the area exactly: 38 + 56, less the shared border, is 93. The top shows
        // the rounding as well: (738 - 517) / 2 = 110.5 becomes 111.
        cases.push_back({"check boxes, short window",
                         in,
                         {0, 37, 102, 153, 204},
                         {38, 56, 52, 52, 52},
                         260,
                         93,
                         260 + 112 + 1,
                         517 - 70 - 54 - 40,
                         517,
                         111,
                         152});
    }
    {
        // Two practical parts of 13 files on a 768-pixel work area: the
        // design cuts part 2 to -2 pixels. It keeps its lines down to the
        // first file, and part 1's list gives them up and scrolls.
        PartLayoutInput in = Screen(ConfirmationMode::kPlain, 2);
        in.workAreaHeight = 768;
        in.fullScreenClientHeight = 768;
        // The area gets 768 - 489 = 279. Part 2 is held at 56, so part 1 is left with 279 - 56 + 1
        // = 224, the one pixel being the shared border.
        Practical(in, 1, 13);
        Practical(in, 2, 13);
        cases.push_back({"two long practical parts, low work area",
                         in,
                         {0, 223, 102, 153, 204},
                         {224, 56, 52, 52, 52},
                         200,
                         279,
                         200 + 279 + 1,
                         0,
                         768,
                         0,
                         152});
    }
    {
        // Check-box mode on 1280 x 1024 with the knowledge part last: the
        // design leaves it 13 pixels, too few for 受験済み.
        PartLayoutInput in = Screen(ConfirmationMode::kCheckBox, 2);
        in.workAreaHeight = 1024;
        in.fullScreenClientWidth = 1280;
        in.fullScreenClientHeight = 1024;
        // The window ends at 860, so the area is 860 - 70 - 54 - 40 - 260 = 436. The knowledge
        // panel is held at 38 and the practical one gets 436 - 38 + 1 = 399. The larger desktop
        // also moves the window to (1280 - 720) / 2 = 280.
        Practical(in, 1, 25);
        cases.push_back({"check boxes, knowledge last, long list",
                         in,
                         {0, 398, 102, 153, 204},
                         {399, 38, 52, 52, 52},
                         260,
                         436,
                         0,
                         860 - 70 - 54 - 40,
                         860,
                         82,
                         280});
    }
    {
        // The last shown slot is a knowledge part: it takes the growth.
        PartLayoutInput in = Screen(ConfirmationMode::kCheckBox, 2);
        // The spare 112 pixels go to the last shown slot whatever its kind: here the practical
        // panel keeps its 59 and the knowledge panel grows from 52 to 164.
        Practical(in, 1, 1);
        cases.push_back({"check boxes, knowledge last",
                         in,
                         {0, 58, 109, 160, 211},
                         {59, 52 + 112, 52, 52, 52},
                         260,
                         224,
                         373,
                         484,
                         648,
                         45,
                         152});
    }
    {
        // No part at all: the area's running height goes below zero.
        PartLayoutInput in = Screen(ConfirmationMode::kPlain, 0);
        // No slot is shown, so no top or height of this row is compared. What counts is that the
        // area is 0 and not negative, and that the window keeps its 648.
        cases.push_back({"no part",
                         in,
                         {0, 51, 102, 153, 204},
                         {52, 52, 52, 52, 52},
                         200,
                         0,
                         360,
                         0,
                         648,
                         45,
                         152});
    }
    return cases;
}

TEST(ArrangePartPanels, TableOfSurveys) {
    for (const LayoutCase& c : LayoutCases()) {
        SCOPED_TRACE(c.name);
        const PartLayout out = ArrangePartPanels(c.input);
        for (std::size_t i = 0; i < kPartSlotCount; ++i) {
            EXPECT_EQ(out.partSlots[i].shown, c.input.partSlots[i].shown) << "slot " << i + 1;
            // The positions of a hidden slot are left open, so ArrangePartPanels may return
            // anything for it.
            if (!out.partSlots[i].shown) continue;
            EXPECT_EQ(out.partSlots[i].top, c.tops[i]) << "slot " << i + 1;
            EXPECT_EQ(out.partSlots[i].height, c.heights[i]) << "slot " << i + 1;
            EXPECT_EQ(out.partSlots[i].showNotice, c.input.partSlots[i].hasNotice);
        }
        EXPECT_EQ(out.partAreaTop, c.partAreaTop);
        EXPECT_EQ(out.partAreaHeight, c.partAreaHeight);
        if (c.input.mode == ConfirmationMode::kCheckBox) {
            EXPECT_EQ(out.refreshBarTop, c.refreshBarTop);
        } else {
            EXPECT_EQ(out.cautionTop, c.cautionTop);
        }
        EXPECT_EQ(out.screenHeight, c.screenHeight);
        EXPECT_EQ(out.screenTop, c.screenTop);
        EXPECT_EQ(out.screenLeft, c.screenLeft);
    }
}

// Over many surveys, modes and desktops: every shown panel holds its first
// two lines, and the panels end inside the part area, so nothing the
// examinee must confirm is cut off without a scroll bar.
TEST(ArrangePartPanels, EveryShownPanelShowsItsFirstLinesInsideThePartArea) {
    // Checks limits instead of exact values, so that combinations missing from the table above are
    // covered too. Part 3 stays a knowledge part throughout and has to keep its place below two
    // long lists.
    for (ConfirmationMode mode : {ConfirmationMode::kPlain, ConfirmationMode::kNoProblemDisplay,
                                  ConfirmationMode::kCheckBox}) {
        for (int workArea : {600, 738, 768, 1024}) {
            for (int first : {0, 1, 13, 40}) {
                for (int second : {-1, 0, 13, 40}) {  // -1: a knowledge part
                    PartLayoutInput in = Screen(mode, 3);
                    in.workAreaHeight = workArea;
                    in.fullScreenClientHeight = workArea;
                    // Forty files come with a line of 470 pixels, and 470 + 8 passes the limit of
                    // 469, so this panel needs room for the horizontal scroll bar as well.
                    Practical(in, 1, first, first == 40 ? 470 : 200);
                    if (second >= 0) Practical(in, 2, second, 200, second == 0);
                    const PartLayout out = ArrangePartPanels(in);
                    SCOPED_TRACE(testing::Message() << "mode " << static_cast<int>(mode) << ", "
                                                    << workArea << ", " << first << "/" << second);
                    int bottom = 0;
                    for (std::size_t i = 0; i < 3; ++i) {
                        // 38 is the height a knowledge panel needs down to its second line. It is
                        // the lowest limit, and the checks below raise it for practical parts.
                        EXPECT_GE(out.partSlots[i].height, 38) << "slot " << i + 1;
                        bottom = std::max(bottom, out.partSlots[i].top + out.partSlots[i].height);
                    }
                    // The largest bottom edge is compared rather than the last one, so a panel
                    // reaching past its successors is noticed as well.
                    EXPECT_LE(bottom, out.partAreaHeight);
                    if (first > 0) {
                        // 56 reaches down to the first file line, and the 16 keeps the scroll bar
                        // from covering that line.
                        EXPECT_GE(out.partSlots[0].height, first == 40 ? 56 + 16 : 56);
                    }
                    if (second > 0) {
                        EXPECT_GE(out.partSlots[1].height, 56);
                    }
                    if (second == 0) {
                        // A part with no saved file has no file line, so its limit is set by the
                        // notice instead.
                        EXPECT_GE(out.partSlots[1].height, 45);
                    }
                }
            }
        }
    }
}

TEST(ArrangePartPanels, WindowNeverShrinks) {
    PartLayoutInput in = Screen(ConfirmationMode::kPlain, 2);
    // Twelve files need 59 + 11 x 18 = 257, so the area wants 256 - 3 x 52 + 205 + 5 = 310. With
    // the 489 around it that is more than the 738 of the work area, so the window has to grow from
    // 648 as far as it may.
    Practical(in, 2, 12);
    const PartLayout grown = ArrangePartPanels(in);
    EXPECT_GT(grown.screenHeight, 648);
    // Feeds the grown height back as the current one, as when the lists are drawn again on an open
    // screen, and then leaves a single file. That file alone would fit in 648, so only the rule
    // against shrinking keeps the height.
    in.screenHeight = grown.screenHeight;
    Practical(in, 2, 1);
    const PartLayout again = ArrangePartPanels(in);
    EXPECT_EQ(again.screenHeight, grown.screenHeight);
    // The caution panel goes to the bottom of the taller window.
    EXPECT_EQ(again.cautionTop, grown.screenHeight - 70 - 54 - 163 - 1);
}

TEST(CentreOffsets, HalvesRoundAsDesigned) {
    struct Case {
        int whole, part, awayFromZero, toEven;
    };
    // The two roundings differ only on halves whose whole part is even: 241 / 2 = 120.5 gives 121
    // and 120, while 31 / 2 = 15.5 gives 16 both ways. Negative halves follow the same rules, so
    // -2.5 gives -3 and -2. A plain integer division would cut these to 120 and -2 and fail the
    // first column.
    const Case cases[] = {
        {738, 648, 45, 45}, {738, 497, 121, 120}, {497, 738, -121, -120},
        {714, 683, 16, 16}, {714, 681, 17, 16},   {0, 5, -3, -2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CentreOffsetHalfAwayFromZero(c.whole, c.part), c.awayFromZero)
            << c.whole << " " << c.part;
        EXPECT_EQ(CentreOffsetHalfToEven(c.whole, c.part), c.toEven) << c.whole << " " << c.part;
    }
}

}  // namespace
}  // namespace teishutsu
