/*
 * Tests how a text with a three-character code in front becomes a message box request, and how the
 * answer comes back. ParseCodedMessage turns the code into caption, icon, buttons and default
 * button, adds the detail and cuts the result to length; ShowCodedMessage passes such a request to
 * a presenter and returns its answer, or kNoAnswer when there is no box. The last test fixes the
 * exact wording of the system's messages and log lines.
 */
#include "common/coded_message.h"

#include <stdexcept>

#include <gtest/gtest.h>

#include "common/messages.h"
#include "common/scripted_presenter.h"

namespace teishutsu {
namespace {

// One code and the box expected for it: the first character chooses caption and icon, the second
// the buttons, the third the default button.
struct CodeCase {
    const char* code;
    const char* captionUtf8;
    MessageIcon icon;
    MessageButtons buttons;
    int defaultButton;
};

// The code is case-sensitive, and an unknown first character still gives a box, only without
// caption and icon. The default button must exist among the buttons: X32 has three and takes the
// second, but E23 has only Yes and No, so it falls back to the first, as do E12, E19 and the
// non-digit in E2x.
TEST(CodedMessageTest, CodeCharactersGiveTheBox) {
    const CodeCase cases[] = {
        {"E11", "エラー", MessageIcon::kError, MessageButtons::kOk, 1},
        {"I11", "情報", MessageIcon::kInformation, MessageButtons::kOk, 1},
        {"Q22", "確認", MessageIcon::kQuestion, MessageButtons::kYesNo, 2},
        {"W21", "警告", MessageIcon::kWarning, MessageButtons::kYesNo, 1},
        {"Q33", "確認", MessageIcon::kQuestion, MessageButtons::kYesNoCancel, 3},
        {"X32", "", MessageIcon::kNone, MessageButtons::kYesNoCancel, 2},
        {"e11", "", MessageIcon::kNone, MessageButtons::kOk, 1},
        {"E19", "エラー", MessageIcon::kError, MessageButtons::kOk, 1},
        {"E2x", "エラー", MessageIcon::kError, MessageButtons::kYesNo, 1},
        {"E23", "エラー", MessageIcon::kError, MessageButtons::kYesNo, 1},
        {"E12", "エラー", MessageIcon::kError, MessageButtons::kOk, 1},
    };
    for (const CodeCase& c : cases) {
        const auto request = ParseCodedMessage(Text(c.code) + "text", {});
        // Fatal, because the lines below dereference the request.
        ASSERT_TRUE(request) << c.code;
        EXPECT_EQ(request->caption, Sjis(c.captionUtf8)) << c.code;
        EXPECT_EQ(request->icon, c.icon) << c.code;
        EXPECT_EQ(request->buttons, c.buttons) << c.code;
        EXPECT_EQ(request->defaultButton, c.defaultButton) << c.code;
        // The three code characters are not part of the shown message.
        EXPECT_EQ(request->message, "text") << c.code;
    }
}

// Only 1, 2 and 3 in second place make a box. Texts too short to have a second character are
// covered too, as is plain Japanese text without a code. The caller gets kNoAnswer and the
// presenter is not called.
TEST(CodedMessageTest, OtherSecondCharactersTakeTheStatusBarPath) {
    ScriptedPresenter presenter;
    for (const Text& text : {Text(), Text("E"), Text("E41text"), Text("E01"), Sjis("エラー")}) {
        EXPECT_FALSE(ParseCodedMessage(text, "detail")) << text;
        EXPECT_EQ(ShowCodedMessage(presenter, nullptr, text, "detail"), kNoAnswer) << text;
    }
    EXPECT_TRUE(presenter.shown.empty());
}

TEST(CodedMessageTest, DetailFollowsAnEmptyLine) {
    const auto request =
        ParseCodedMessage(messages::EntryWriteFailed(), Sjis("C:\\k\\x に書き込めません"));
    ASSERT_TRUE(request);
    EXPECT_EQ(request->message,
              Sjis("システム情報の書き込みに失敗しました。\r\n\r\nC:\\k\\x に書き込めません"));
    // Without a detail no separator is added, but with one the empty line comes even after an
    // empty message.
    EXPECT_EQ(ParseCodedMessage("E11", {})->message, "");
    EXPECT_EQ(ParseCodedMessage("E11", "d")->message, "\r\n\r\nd");
}

// The limit of 1000 bytes applies after the code is removed: "E11" and 1000 letters stay whole.
// Message, separator and detail count together, so 996 letters and the four bytes of CR LF twice
// fill it and nothing of the detail remains.
TEST(CodedMessageTest, MessageIsCutAtThousandBytes) {
    const Text ascii(1200, 'a');
    EXPECT_EQ(ParseCodedMessage("E11" + ascii, {})->message, Text(1000, 'a'));
    EXPECT_EQ(ParseCodedMessage("E11" + Text(1000, 'a'), {})->message, Text(1000, 'a'));
    // 999 bytes then 表: the character would end at byte 1001, so it goes.
    const Text split = Text(999, 'a') + Sjis("表表");
    EXPECT_EQ(ParseCodedMessage("E11" + split, {})->message, Text(999, 'a'));
    // The cut counts the detail too.
    EXPECT_EQ(ParseCodedMessage("E11" + Text(996, 'a'), "detail")->message,
              Text(996, 'a') + "\r\n\r\n");
}

// A detail that names files comes with a UTF-8 form holding each name as
// it is on disk; the box shows that, cut where the CP932 message is cut.
TEST(CodedMessageTest, TheDisplayFormOfADetailIsCutWhereTheMessageIs) {
    // The display form covers the whole box text and not just the detail: the message part is
    // converted to UTF-8 and the given form of the detail follows it.
    const auto request = ParseCodedMessage(Sjis("E11圧縮エラー"), Sjis("・caf?.txt"), "・café.txt");
    EXPECT_EQ(request->message, Sjis("圧縮エラー\r\n\r\n・caf?.txt"));
    EXPECT_EQ(request->displayMessage, "圧縮エラー\r\n\r\n・café.txt");
    EXPECT_EQ(ParseCodedMessage(Sjis("E11圧縮エラー"), Sjis("x"))->displayMessage, "")
        << "without a display form the box shows the message";

    // 993 bytes of message, CR LF twice, then 表 (2 bytes), é ("?", 1 byte)
    // and 表 again: the cut at 1000 bytes keeps 表 and é and drops the last.
    const Text message = "E11" + Text(993, 'a');
    // The limit counts CP932 bytes: 993 + 4 + 2 + 1 = 1000. The display form is cut after the same
    // character and not at its own byte 1000; here it is 1002 bytes long, as 表 takes three bytes
    // in UTF-8 and é two.
    const auto cut = ParseCodedMessage(message, Sjis("表?表"), "表é表");
    EXPECT_EQ(cut->message, Text(993, 'a') + "\r\n\r\n" + Sjis("表?"));
    EXPECT_EQ(cut->displayMessage, std::string(993, 'a') + "\r\n\r\n表é");
}

// The scripted answers are handed out in order, and the presenter records each request with its
// owner.
TEST(CodedMessageTest, AnswerComesFromThePresenter) {
    ScriptedPresenter presenter({kNo, kYes});
    // Any address will do as owner; the test only compares the pointer that arrives.
    int owner = 0;
    EXPECT_EQ(ShowCodedMessage(presenter, &owner, messages::ConfirmQuit()), kNo);
    EXPECT_EQ(ShowCodedMessage(presenter, &owner, messages::ConfirmQuit()), kYes);
    ASSERT_EQ(presenter.shown.size(), 2U);
    EXPECT_EQ(presenter.owners[0], &owner);
    const MessageBoxRequest& box = presenter.shown[0];
    EXPECT_EQ(box.caption, Sjis("確認"));
    EXPECT_EQ(box.icon, MessageIcon::kQuestion);
    EXPECT_EQ(box.buttons, MessageButtons::kYesNo);
    EXPECT_EQ(box.defaultButton, 2);
    EXPECT_EQ(box.message, Sjis("受験プログラムを終了します。\r\n本当に終了する場合は「はい」を\r\n"
                                "前の画面に戻る場合は「いいえ」を押してください。"));
}

// An exception from the presenter must not reach the caller; it ends as kNoAnswer, the same result
// as for a text that makes no box.
TEST(CodedMessageTest, BoxThatCannotBeShownAnswersZero) {
    struct Broken final : MessagePresenter {
        int Present(void*, const MessageBoxRequest&) override { throw std::runtime_error("no"); }
    } broken;
    EXPECT_EQ(ShowCodedMessage(broken, nullptr, messages::ConfirmQuit()), kNoAnswer);
}

// Each of the system's texts, byte for byte as the kit shows and logs it.
TEST(MessagesTest, SystemTextsAreExact) {
    // The expected texts are UTF-8 and are converted before the comparison. The application name
    // is inserted as given, even when empty, and only Word adds the lines about open files. Line
    // breaks are part of the text, including the one that falls inside から.
    const std::pair<Text, const char*> texts[] = {
        {messages::VenueCodeEmpty(), "E11会場コードを入力してください。"},
        {messages::VenueCodeNotFiveHalfWidth(), "E11会場コードは半角で5文字としてください。"},
        {messages::ExamineeNumberEmpty(), "E11受験番号を入力してください。"},
        {messages::ExamineeNumberNotNumeric(), "E11受験番号は数値で入力してください。"},
        {messages::SurnameEmpty(), "E11姓を入力してください。"},
        {messages::GivenNameEmpty(), "E11名を入力してください。"},
        {messages::BirthDateIncomplete(), "E11生年月日を選択してください。"},
        {messages::GenderNotChosen(), "E11性別を選択してください。"},
        {messages::EntryWriteFailed(), "E11システム情報の書き込みに失敗しました。"},
        {messages::AnswerFileOpen(),
         "E11開いているファイルがあります。\r\nファイルを保存して閉じてから、[提出用ファイル作成]"
         "ボタンを\r\nクリックしてください。"},
        {messages::OfficeApplicationRunning("Excel"),
         "E11Excel を終了してから、[提出用ファイル作成]ボタンを\r\nクリックしてください。"},
        {messages::OfficeApplicationRunning("Word"),
         "E11Word を終了してから、[提出用ファイル作成]ボタンを\r\nクリックしてください。\r\n"
         "なお、開いているファイルがある場合は閉じてか\r\nら Word を終了してください。"},
        {messages::OfficeApplicationRunning(""),
         "E11 を終了してから、[提出用ファイル作成]ボタンを\r\nクリックしてください。"},
        {messages::CompressionError(), "E11圧縮エラー"},
        {messages::ConfirmQuit(),
         "Q22受験プログラムを終了します。\r\n本当に終了する場合は「はい」を\r\n前の画面に戻る場合は"
         "「いいえ」を押してください。"},
        {log_lines::Header(), "以下のログを検出しました。"},
        {log_lines::TSMainStart(), "TSMain：開始"},
        {log_lines::TSMainNext(), "TSMain：次へ"},
        {log_lines::TSMainBuildSubmission(), "TSMain：提出用ファイル作成"},
        {log_lines::TSMainEntryWriteFailed(Sjis("x に書き込めません")),
         "TSMain：E11システム情報の書き込みに失敗しました。x に書き込めません"},
        {log_lines::TSMainPracticalFileName(Sjis("表.xlsx")),
         "TSMain：実技フォルダファイル名：表.xlsx"},
        {log_lines::TSIF0050Start(), "TSIF0050：開始"},
        {log_lines::TSIF0050Recheck(), "TSIF0050：再確認"},
        {log_lines::TSIF0050BuildSubmission(), "TSIF0050：提出用ファイル作成"},
    };
    for (const auto& [text, utf8] : texts) EXPECT_EQ(text, Sjis(utf8)) << utf8;
    // Every message of the system is a box: E11 with OK, Q22 with No preselected.
    EXPECT_EQ(ParseCodedMessage(messages::VenueCodeEmpty(), {})->buttons, MessageButtons::kOk);
    EXPECT_EQ(ParseCodedMessage(messages::CompressionError(), "x")->message,
              Sjis("圧縮エラー\r\n\r\nx"));
}

}  // namespace
}  // namespace teishutsu
