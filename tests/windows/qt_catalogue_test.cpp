// Qt's Japanese catalogue in the Windows Qt: found where that Qt looks for
// it, and read, so the standard buttons and the entry fields' context menus
// speak Japanese as on Linux.
#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QLibraryInfo>
#include <QPushButton>

#include "screens/qt_translations.h"
#include "screens/screen_test_harness.h"

namespace teishutsu {
namespace {

TEST(QtCatalogueTest, StandardButtonsAreJapanese) {
    QApplication& application = test::TestApplication();
    ASSERT_TRUE(InstallQtJapaneseTranslations(application))
        << "no qtbase_ja.qm in "
        << QLibraryInfo::path(QLibraryInfo::TranslationsPath).toStdString();
    const struct {
        QDialogButtonBox::StandardButton button;
        const char* text;
    } cases[] = {
        {QDialogButtonBox::Ok, "OK"},         {QDialogButtonBox::Cancel, "キャンセル"},
        {QDialogButtonBox::Close, "閉じる"},  {QDialogButtonBox::Yes, "はい(&Y)"},
        {QDialogButtonBox::No, "いいえ(&N)"},
    };
    for (const auto& c : cases) {
        QDialogButtonBox box(c.button);
        EXPECT_EQ(box.button(c.button)->text().toStdString(), c.text);
    }
}

}  // namespace
}  // namespace teishutsu
