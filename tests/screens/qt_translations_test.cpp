// Qt's own texts in the program's language: the entry fields' context menu
// and the standard buttons of a dialog.
#include "screens/qt_translations.h"

#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QMenu>
#include <QPushButton>

#include "tests/screens/tsmain_fixture.h"

namespace teishutsu::tsmain_test {
namespace {

// Checks that texts Qt itself supplies come out in Japanese once the translations are installed on
// the shared application. SetUp installs them after the base fixture's own setup; the tests then
// read a line edit's context menu and a button box.
class QtTranslationsTest : public TsMainTest {
  public:
    void SetUp() override {
        TsMainTest::SetUp();
        // The static runs the installation once per program, and its remembered result fails later
        // tests too.
        static const bool installed = InstallQtJapaneseTranslations(test::TestApplication());
        ASSERT_TRUE(installed) << "qtbase_ja.qm (Debian qt6-translations-l10n) is missing";
    }
};

TEST_F(QtTranslationsTest, TheVenueCodeFieldsContextMenuIsJapanese) {
    Open();
    QLineEdit* field = Edit("KaiCdEdt");
    ASSERT_NE(field, nullptr);
    field->setFocus();
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5),
                            field->mapToGlobal(QPoint(5, 5)));
    // Delivered synchronously, so the popup is already active on the next line.
    QApplication::sendEvent(field, &click);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr) << "no context menu";
    QStringList texts;
    for (const QAction* action : menu->actions()) {
        if (!action->isSeparator()) texts.append(action->text());
    }
    menu->close();
    const QString all = texts.join(QLatin1Char('|'));
    // Looks for substrings because menu texts can also carry mnemonics and shortcuts.
    for (const char* japanese : {"元に戻す", "やり直す", "切り取り", "コピー", "貼り付け"}) {
        EXPECT_TRUE(all.contains(QString::fromUtf8(japanese)))
            << japanese << " in " << all.toStdString();
    }
    EXPECT_FALSE(all.contains(QStringLiteral("Paste"))) << all.toStdString();
}

TEST_F(QtTranslationsTest, StandardDialogButtonsAreJapanese) {
    // Button texts are looked up at construction, so the translations must already be installed.
    QDialogButtonBox buttons(QDialogButtonBox::Cancel | QDialogButtonBox::Close);
    EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), QString::fromUtf8("キャンセル"));
    EXPECT_EQ(buttons.button(QDialogButtonBox::Close)->text(), QString::fromUtf8("閉じる"));
}

}  // namespace
}  // namespace teishutsu::tsmain_test
