/*
 * Lets accessibility tools read and press a TplButton. The factory wraps the button in an adapter
 * that keeps no copy of its state, so captions and the pressed flag are read from the live button
 * at each query. A press goes through the button's own Click(), so the parent form receives the
 * ModalResult too.
 */
#include "controls/tpl_button_accessible.h"

#include <QAccessibleWidget>

#include "controls/tpl_button.h"

namespace teishutsu {
namespace {

class TplButtonAccessible final : public QAccessibleWidget {
  public:
    explicit TplButtonAccessible(TplButton* button)
        : QAccessibleWidget(button, QAccessible::Button) {}

    // An accessible name set by a screen wins; else the caption lines, one
    // to a line, as the button shows them.
    QString text(QAccessible::Text kind) const override {
        if (kind != QAccessible::Name || !widget()->accessibleName().isEmpty()) {
            return QAccessibleWidget::text(kind);
        }
        QStringList lines;
        for (const TplBtnCaption* caption : {&button().captionA(), &button().captionB()}) {
            // Skipping empty lines avoids a stray line break: captions "Save" and "" give just
            // "Save".
            if (!caption->caption().isEmpty()) lines << caption->caption();
        }
        return lines.join(QLatin1Char('\n'));
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.pressed = button().isPressed();
        return state;
    }

    QStringList actionNames() const override {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }

    // A disabled button takes no mouse click; the tools press it no more.
    void doAction(const QString& action) override {
        if (action != pressAction()) {
            QAccessibleWidget::doAction(action);
            return;
        }
        if (button().isEnabled()) button().Click();
    }

  private:
    // The cast holds because the constructor accepts only a TplButton.
    TplButton& button() const { return *static_cast<TplButton*>(widget()); }
};

QAccessibleInterface* CreateInterface(const QString& className, QObject* object) {
    // Qt asks with the object's own class name, then each base class's, so this exact match also
    // serves subclasses; nullptr lets the search continue.
    if (className != QLatin1String(TplButton::staticMetaObject.className())) return nullptr;
    auto* button = qobject_cast<TplButton*>(object);
    return button != nullptr ? new TplButtonAccessible(button) : nullptr;
}

}  // namespace

void InstallTplButtonAccessibility() {
    // The static's initialiser runs once, so repeated calls do not register the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(CreateInterface);
        return true;
    }();
    (void)installed;
}

}  // namespace teishutsu
