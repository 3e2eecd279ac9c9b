#include "common/procedure_guide.h"

#include <string_view>

namespace teishutsu {
namespace {

// Display types come in pairs: 1 and 2 name the steps with 試験, 3 to 6 with
// 問題, and 5 and 6 repeat 3 and 4. Odd types have practical steps only, even
// types a knowledge part and a practical part.
struct DisplayType {
    bool valid = false;
    bool withKnowledgePart = false;  // even types
    bool problemWording = false;     // types 3 to 6
};

DisplayType ClassifyDisplayType(const Text& displayType) {
    if (displayType.size() != 1 || displayType[0] < '1' || displayType[0] > '6') return {};
    const int number = displayType[0] - '0';
    return {true, number % 2 == 0, number >= 3};
}

// Index of the part kind in the even types' columns: 0 knowledge, 1 practical,
// -1 any other text (the empty one included).
int PartKindColumn(const Text& partKind) {
    if (partKind == "1") return 0;
    if (partKind == "2") return 1;
    return -1;
}

struct ImageRow {
    std::string_view screenId;
    // Odd types: by the flag (true, false).
    std::string_view practicalOnly[2];
    // Even types: by the flag (true, false), then the part kind column.
    std::string_view withKnowledge[2][2];
    // The submission screens show their picture whatever the part kind.
    bool anyPartKind;
};

constexpr ImageRow kImageRows[] = {
    {"frmJPTP0020",
     {"procedure02.jpg", "procedure02.jpg"},
     {{"procedure02.jpg", "procedure06.jpg"}, {"procedure02.jpg", "procedure06.jpg"}},
     false},
    {"frmJPTP0030",
     {"procedure03.jpg", "procedure03.jpg"},
     {{"procedure03.jpg", "procedure07.jpg"}, {"procedure03.jpg", "procedure07.jpg"}},
     false},
    {"frmJPJP0030",
     {"procedure04.jpg", "procedure04.jpg"},
     {{"procedure04.jpg", "procedure08.jpg"}, {"procedure04.jpg", "procedure08.jpg"}},
     false},
    {"frmJPTP0060",
     {"procedure05.jpg", "procedure05_1.jpg"},
     {{"procedure05.jpg", "procedure09.jpg"}, {"procedure05_1.jpg", "procedure09_1.jpg"}},
     false},
    {"frmTSMain",
     {"procedure07.jpg", "procedure07.jpg"},
     {{"procedure11.jpg", "procedure11.jpg"}, {"procedure11.jpg", "procedure11.jpg"}},
     true},
    {"frmTSIF0050",
     {"procedure07.jpg", "procedure07.jpg"},
     {{"procedure11.jpg", "procedure11.jpg"}, {"procedure11.jpg", "procedure11.jpg"}},
     true},
};

struct TitleRow {
    std::string_view screenId;
    // Odd types: by the wording (試験 for type 1, 問題 for types 3 and 5).
    std::string_view practicalOnly[2];
    // Even types: by the wording (type 2, types 4 and 6), then the part kind.
    std::string_view withKnowledge[2][2];
    bool anyPartKind;
};

// UTF-8 here, converted to CP932 on the way out. "frmJPTP0060" has no title.
constexpr TitleRow kTitleRows[] = {
    {"frmJPTP0020",
     {"02 受験者情報入力", "02 受験者情報入力"},
     {{"02 受験者情報入力", "06 受験者情報確認"}, {"02 受験者情報入力", "06 受験者情報確認"}},
     false},
    {"frmJPTP0030",
     {"03 実技試験注意事項", "03 実技問題注意事項"},
     {{"03 知識試験注意事項", "07 実技試験注意事項"},
      {"03 知識問題注意事項", "07 実技問題注意事項"}},
     false},
    {"frmJPJP0030",
     {"04 実技試験操作説明", "04 実技問題操作説明"},
     {{"04 知識試験操作説明", "08 実技試験操作説明"},
      {"04 知識問題操作説明", "08 実技問題操作説明"}},
     false},
    {"frmTSMain",
     {"07 提出用ファイル作成", "06 提出用ファイル作成"},
     {{"11 提出用ファイル作成", "11 提出用ファイル作成"},
      {"10 提出用ファイル作成", "10 提出用ファイル作成"}},
     true},
    {"frmTSIF0050",
     {"07 提出用ファイル作成", "06 提出用ファイル作成"},
     {{"11 提出用ファイル作成", "11 提出用ファイル作成"},
      {"10 提出用ファイル作成", "10 提出用ファイル作成"}},
     true},
};

// The entry of `row` for the type and part kind; empty where the table has none.
template <typename Row>
std::string_view Lookup(const Row& row, const DisplayType& type, const Text& partKind,
                        int variant) {
    if (!type.withKnowledgePart) return row.practicalOnly[variant];
    int column = PartKindColumn(partKind);
    // Both columns of these rows hold the same text.
    if (column < 0 && row.anyPartKind) column = 0;
    if (column < 0) return {};
    return row.withKnowledge[variant][column];
}

}  // namespace

Text ProcedureImageName(const Text& displayType, const Text& partKind, const Text& screenId,
                        bool flag) {
    const DisplayType type = ClassifyDisplayType(displayType);
    if (!type.valid) return {};
    for (const ImageRow& row : kImageRows) {
        if (row.screenId == screenId) return Text(Lookup(row, type, partKind, flag ? 0 : 1));
    }
    return {};
}

Text ProcedureStepTitle(const Text& displayType, const Text& partKind, const Text& screenId) {
    const DisplayType type = ClassifyDisplayType(displayType);
    if (!type.valid) return {};
    for (const TitleRow& row : kTitleRows) {
        if (row.screenId == screenId) {
            const std::string_view title = Lookup(row, type, partKind, type.problemWording ? 1 : 0);
            return title.empty() ? Text() : Sjis(title);
        }
    }
    return {};
}

}  // namespace teishutsu
