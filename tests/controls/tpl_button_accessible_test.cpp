// TplButton through Qt's accessibility API, as a screen reader sees it: a
// push button named by its caption, pressed while held, and pressed by its
// action.
#include "controls/tpl_button.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QMouseEvent>
#include <QSignalSpy>

#include "screens/screen_test_harness.h"

namespace teishutsu {
namespace {

class TplButtonAccessibleTest : public ::testing::Test {
  protected:
    // Qt widgets cannot be created without an application object, so this comes before the first
    // test.
    static void SetUpTestSuite() { test::TestApplication(); }
};

// Qt keeps the interface in its own cache and owns it, so the tests do not delete it.
QAccessibleInterface* Interface(QWidget& widget) {
    return QAccessible::queryAccessibleInterface(&widget);
}

TEST_F(TplButtonAccessibleTest, APushButtonNamedByItsCaptionLines) {
    QWidget form;
    TplButton button(&form);
    button.captionA().setCaption(QStringLiteral("終了する"));
    button.setHint(QStringLiteral("プログラムを終了します"));
    QAccessibleInterface* accessible = Interface(button);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Button);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("終了する"));
    EXPECT_EQ(accessible->text(QAccessible::Description), QStringLiteral("プログラムを終了します"));

    button.captionB().setCaption(QStringLiteral("(F12)"));
    // The two caption lines are joined by a line break. When line A is emptied the name is line B
    // alone, with no break left in front, and an accessible name set explicitly replaces the
    // captions.
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("終了する\n(F12)"));
    button.captionA().setCaption(QString());
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("(F12)"));
    button.setAccessibleName(QStringLiteral("閉じる"));
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("閉じる"));
}

TEST_F(TplButtonAccessibleTest, ThePressActionClicksAnEnabledButtonOnly) {
    QWidget form;
    TplButton button(&form);
    const QSignalSpy clicks(&button, &TplButton::OnClick);
    // The action interface is what assistive tools call to operate a control without mouse or
    // keyboard events.
    QAccessibleActionInterface* actions = Interface(button)->actionInterface();
    ASSERT_NE(actions, nullptr);
    ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    actions->doAction(QAccessibleActionInterface::pressAction());
    // The count is read straight after doAction, so the click has to happen within the call and
    // not later from the event loop.
    EXPECT_EQ(clicks.count(), 1);
    button.setEnabled(false);
    actions->doAction(QAccessibleActionInterface::pressAction());
    // Still 1: the action is accepted as a call but does nothing on a disabled button.
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_TRUE(Interface(button)->state().disabled);
}

TEST_F(TplButtonAccessibleTest, PressedWhileTheMouseHoldsIt) {
    QWidget form;
    TplButton button(&form);
    button.resize(80, 28);
    QTest::mousePress(&button, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    // The state is asked for again after each event, so it has to follow the button's current
    // condition.
    EXPECT_TRUE(Interface(button)->state().pressed);
    QTest::mouseRelease(&button, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_FALSE(Interface(button)->state().pressed);
}

}  // namespace
}  // namespace teishutsu
