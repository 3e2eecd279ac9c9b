// What a screen reader finds on the screens: a name for every control it can
// reach, the words of the pictures that carry text, and labels' texts
// without the line breaks their frames need.
#include <QAccessible>
#include <QImage>
#include <QLabel>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "screens/design_pictures.h"
#include "screens/jpst0010.h"
#include "screens/tsif0060.h"
#include "screens/tsif0070.h"
#include "screens/tsif0080.h"
#include "tests/screens/tsif0050_fixture.h"
#include "tests/screens/tsmain_fixture.h"

namespace teishutsu {
namespace {

QString AccessibleName(QWidget* widget) {
    QAccessibleInterface* const face = QAccessible::queryAccessibleInterface(widget);
    return face != nullptr ? face->text(QAccessible::Name) : QString();
}

// The controls of `window` that Tab or a click can focus, and that show, with
// no accessible name.
std::vector<std::string> FocusableWithoutName(QWidget& window) {
    std::vector<std::string> unnamed;
    for (QWidget* child : window.findChildren<QWidget*>()) {
        if (child->focusPolicy() == Qt::NoFocus || !child->isVisibleTo(&window)) continue;
        if (child->focusProxy() != nullptr) continue;  // its proxy is the one focused
        if (AccessibleName(child).trimmed().isEmpty()) {
            unnamed.push_back(child->objectName().toStdString() + " (" +
                              child->metaObject()->className() + ")");
        }
    }
    return unnamed;
}

}  // namespace

namespace tsmain_test {
namespace {

// The given-name field, the month and day lists and 女 had no name.
TEST_F(TsMainTest, EveryRegistrationControlHasAName) {
    TfrmTSMain& screen = Open();
    EXPECT_EQ(FocusableWithoutName(screen), std::vector<std::string>{});
    const std::pair<const char*, const char*> names[] = {
        {"KaiCdEdt", "会場コード(団体ID)"},
        {"SeiEdt", "姓"},
        {"MeiEdt", "名"},
        {"YearCmb", "生年月日 年"},
        {"MonthCmb", "生年月日 月"},
        {"DayCmb", "生年月日 日"},
        {"ManRdo", "性別 男"},
        {"WomanRdo", "性別 女"},
    };
    for (const auto& [control, name] : names) {
        EXPECT_EQ(AccessibleName(Find<QWidget>(control)), Ui(name)) << control;
        EXPECT_FALSE(Find<QWidget>(control)->accessibleDescription().isEmpty()) << control;
    }
}

TEST_F(TsMainTest, RegistrationPicturesAreNamedByTheirWords) {
    Open();
    const std::pair<const char*, QString> pictures[] = {
        {"TLImg", LogoText()},
        {"Image5", ExamEndedInstructionText()},
        {"Image1", ExamInfoHeadingText()},
        {"JukenshaMidashiImg", CandidateInfoHeadingText()},
    };
    for (const auto& [picture, words] : pictures) {
        EXPECT_FALSE(words.isEmpty()) << picture;
        EXPECT_FALSE(words.contains(QLatin1Char('\n'))) << picture;
        EXPECT_EQ(AccessibleName(Find<QWidget>(picture)), words) << picture;
    }
    EXPECT_EQ(ExamEndedInstructionText(),
              Ui("試験はすべて終了しました。試験情報と入力した受験者情報を"
                 "確認してください。確認後、[次へ]ボタンをクリックしてください。"));
}

// The exam-name picture says the booklet's name (and the level's when the
// level picture is drawn into it).
TEST_F(TsMainTest, TheExamNamePictureIsNamedByTheExamsName) {
    QImage title(200, 20, QImage::Format_RGB32);
    title.fill(Qt::red);
    ASSERT_TRUE(title.save(
        QString::fromStdString((root_ / "system/Image/ShikenImage.png").string()), "PNG"));
    std::string ini = kSystemIni;
    ini.replace(ini.find("試験画像拡張子="), std::strlen("試験画像拡張子="), "試験画像拡張子=.png");
    WriteKitFile("system/system.ini", ini);
    Open();
    EXPECT_EQ(AccessibleName(Find<QWidget>("ShikenImg")), Ui("日本語文書処理検定試験"));
}

}  // namespace
}  // namespace tsmain_test

namespace tsif0050_test {
namespace {

TEST_F(ConfirmationTest, EveryConfirmationControlHasAName) {
    const std::vector<PartSpec> exams[] = {{Knowledge(), Practical("3")},
                                           {Knowledge(), Practical()}};
    for (const std::vector<PartSpec>& parts : exams) {
        WriteExam(parts);
        TfrmTSIF0050& screen = Open();
        EXPECT_EQ(FocusableWithoutName(screen), std::vector<std::string>{});
        // The lists are no tab stops, but a screen reader meets them.
        EXPECT_EQ(AccessibleName(List(1)), Ui("知識試験"));
        EXPECT_EQ(AccessibleName(List(2)), Ui("実技試験"));
        screen_.reset();
    }
}

TEST_F(ConfirmationTest, TheCautionPictureIsNamedByItsSteps) {
    WriteExam({Practical()});
    Open();
    const QString name = AccessibleName(Find<QWidget>("Image1"));
    EXPECT_EQ(name, CautionText());
    for (const char* step : {"①作成したすべてのファイル", "②右の[再確認]ボタン",
                             "③作成したファイルが上の欄に表示されている"}) {
        EXPECT_TRUE(name.contains(Ui(step))) << step;
    }
    EXPECT_FALSE(name.contains(QLatin1Char('\n')));
    EXPECT_FALSE(name.contains(Ui("→")));
}

// Every button says what it does, on every screen and dialog of the
// confirmation.
TEST_F(ConfirmationTest, EveryButtonHasADescription) {
    WriteExam({Knowledge(), Practical("3")});
    const ScreenServices services = Services().screen;
    std::vector<std::unique_ptr<QWidget>> windows;
    windows.push_back(std::make_unique<TfrmTSIF0050>(Services()));
    windows.push_back(std::make_unique<TfrmTSIF0060>(services));
    windows.push_back(std::make_unique<TfrmTSIF0070>(services));
    windows.push_back(std::make_unique<TfrmTSIF0080>(services));
    windows.push_back(std::make_unique<TfrmJPST0010>(services));
    for (const auto& window : windows) {
        for (TplButton* button : window->findChildren<TplButton*>()) {
            QAccessibleInterface* const face = QAccessible::queryAccessibleInterface(button);
            EXPECT_FALSE(face->text(QAccessible::Description).isEmpty())
                << window->objectName().toStdString() << " " << button->objectName().toStdString();
        }
    }
}

// The file name read "…(1).\njkp" and the folder ended in "\n\n".
TEST_F(ConfirmationTest, ResultScreenReadsNamesWithoutLineBreaks) {
    TfrmJPST0010 screen(Services().screen);
    const Text name =
        Sjis("日本語文書処理検定試験2級_A2010_12345_67890_テスト太郎【ABCDEFGH】(1).jkp");
    screen.SubmissionFileName = name;
    screen.show();
    QApplication::processEvents();
    auto* const file = screen.findChild<QLabel*>(QStringLiteral("FileNameLbl"));
    auto* const folder = screen.findChild<QLabel*>(QStringLiteral("FolderNameLbl"));
    ASSERT_TRUE(file != nullptr && folder != nullptr);
    EXPECT_TRUE(file->text().contains(QLatin1Char('\n'))) << "the name is long enough to break";
    EXPECT_EQ(AccessibleName(file), QStringFromText(name));
    EXPECT_EQ(AccessibleName(folder), QStringFromText(DisplayFolderText(kit_.folder())));
    EXPECT_FALSE(AccessibleName(folder).contains(QLatin1Char('\n')));
    EXPECT_EQ(FocusableWithoutName(screen), std::vector<std::string>{});
    for (const auto& [picture, words] :
         {std::pair{"Image1", AllExamsEndedText()}, std::pair{"TeisyutuImg", HandInNoticeText()}}) {
        EXPECT_EQ(AccessibleName(screen.findChild<QWidget*>(QString::fromLatin1(picture))), words)
            << picture;
    }
}

}  // namespace
}  // namespace tsif0050_test
}  // namespace teishutsu
