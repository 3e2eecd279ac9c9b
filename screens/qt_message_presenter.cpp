#include "screens/qt_message_presenter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <vector>

#include "common/error.h"
#include "platform/cp932.h"
#include "platform/qt/window_actions.h"
#include "screens/kit_screen.h"
#include "screens/qt_text.h"

namespace teishutsu {

namespace {

constexpr char kAnswerProperty[] = "answer";

// A question with Yes and No has no way out but its two buttons: Escape and
// the window system's close do nothing, as on the platform the design was
// made for. QMessageBox would otherwise answer No for them.
class CodedMessageBox final : public QMessageBox {
  public:
    CodedMessageBox(QWidget* owner, bool closable) : QMessageBox(owner), closable_(closable) {}

  protected:
    void changeEvent(QEvent* event) override {
        QMessageBox::changeEvent(event);
        if (event->type() == QEvent::WindowStateChange) KeepWindowNormal(*this);
    }

    void keyPressEvent(QKeyEvent* event) override {
        if (!closable_ && event->key() == Qt::Key_Escape) {
            event->accept();
            return;
        }
        QMessageBox::keyPressEvent(event);
    }

    void closeEvent(QCloseEvent* event) override {
        if (!closable_) {
            event->ignore();
            return;
        }
        QMessageBox::closeEvent(event);
    }

    void setVisible(bool visible) override {
        // Sized and placed before its window is made: a manager that takes
        // the place a window was made at (weston's on XWayland) moves one
        // that is moved or resized before it is mapped into its own corner.
        if (visible && !testAttribute(Qt::WA_WState_Created)) {
            ensurePolished();
            resize(sizeHint());
            move(PlaceFor(size()));
        }
        QMessageBox::setVisible(visible);
    }

    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);
        OfferNeitherMinimiseNorMaximise(*this);
        KeepTheAskedPlace(*this);
        // Where the box's own sizing changed its size after all.
        const QPoint place = PlaceFor(size());
        if (pos() != place) move(place);
        // Brought to the front once it is mapped.
        QTimer::singleShot(0, this, [this] {
            raise();
            activateWindow();
        });
    }

  private:
    // Centred over the screen that asks, or over the work area when none is
    // on view: a window manager would otherwise put a box that stays on top
    // wherever it likes, often far from the examinee's eyes.
    QPoint PlaceFor(QSize boxSize) const {
        const QWidget* anchor = parentWidget() != nullptr ? parentWidget()->window() : nullptr;
        const QRect area = anchor != nullptr && anchor->isVisible() ? anchor->frameGeometry()
                                                                    : screen()->availableGeometry();
        return area.center() - QPoint(boxSize.width() / 2, boxSize.height() / 2);
    }

    bool closable_;
};

QMessageBox::Icon IconOf(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::kError:
            return QMessageBox::Critical;
        case MessageIcon::kInformation:
            return QMessageBox::Information;
        case MessageIcon::kQuestion:
            return QMessageBox::Question;
        case MessageIcon::kWarning:
            return QMessageBox::Warning;
        case MessageIcon::kNone:
            break;
    }
    return QMessageBox::NoIcon;
}

struct ButtonSpec {
    QMessageBox::StandardButton standard;
    const char* text;
    int answer;
};

std::vector<ButtonSpec> ButtonsOf(MessageButtons buttons) {
    const ButtonSpec ok{QMessageBox::Ok, "OK", kOk};
    const ButtonSpec yes{QMessageBox::Yes, "はい", kYes};
    const ButtonSpec no{QMessageBox::No, "いいえ", kNo};
    const ButtonSpec cancel{QMessageBox::Cancel, "キャンセル", kCancel};
    switch (buttons) {
        case MessageButtons::kOk:
            return {ok};
        case MessageButtons::kYesNo:
            return {yes, no};
        case MessageButtons::kYesNoCancel:
            return {yes, no, cancel};
    }
    return {ok};
}

}  // namespace

QString MessageBoxText(const MessageBoxRequest& request) {
    if (request.displayMessage.empty()) return QStringFromTextLines(request.message);
    QString text = QString::fromUtf8(request.displayMessage.data(),
                                     static_cast<qsizetype>(request.displayMessage.size()));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

QMessageBox* BuildMessageBox(QWidget* owner, const MessageBoxRequest& request) {
    const bool closable = request.buttons != MessageButtons::kYesNo;
    auto* box = new CodedMessageBox(owner, closable);
    // A title bar with the caption (and the close button where closing
    // answers), no minimise or maximise button: the window manager is told
    // so through the Motif hints and the window's type (at its show), and
    // CodedMessageBox refuses both where a window manager does not listen.
    // Windows gives a box with no fixed-size hint a sizing frame, which a
    // message box of the system never has.
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint;
    if (closable) flags |= Qt::WindowCloseButtonHint;
    box->setWindowFlags(flags);
    box->setWindowTitle(QStringFromText(request.caption));
    box->setIcon(IconOf(request.icon));
    // Details are error texts with file names in them: never markup.
    box->setTextFormat(Qt::PlainText);
    box->setText(MessageBoxText(request));

    std::vector<QPushButton*> added;
    for (const ButtonSpec& spec : ButtonsOf(request.buttons)) {
        QPushButton* button = box->addButton(spec.standard);
        button->setText(QString::fromUtf8(spec.text));
        button->setIcon(QIcon());  // some styles put pictures on standard buttons
        button->setProperty(kAnswerProperty, spec.answer);
        added.push_back(button);
    }
    const std::size_t index =
        request.defaultButton >= 1 &&
                static_cast<std::size_t>(request.defaultButton) <= added.size()
            ? static_cast<std::size_t>(request.defaultButton - 1)
            : 0;
    box->setDefaultButton(added[index]);
    return box;
}

int AnswerOf(const QMessageBox& box) {
    const QAbstractButton* clicked = box.clickedButton();
    if (clicked == nullptr) return kNoAnswer;
    bool ok = false;
    const int answer = clicked->property(kAnswerProperty).toInt(&ok);
    return ok ? answer : kNoAnswer;
}

int QtMessagePresenter::Present(void* owner, const MessageBoxRequest& request) {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return kNoAnswer;
    QPointer<QMessageBox> box = BuildMessageBox(static_cast<QWidget*>(owner), request);
    box->exec();
    const int answer = box ? AnswerOf(*box) : kNoAnswer;
    delete box;
    return answer;
}

Text UnexpectedErrorMessage(const std::exception& error) {
    if (const auto* kitError = dynamic_cast<const Error*>(&error)) {
        return Sjis("E11") + kitError->text();
    }
    return Sjis("E11") + Cp932FromUtf8(error.what()).value_or(Text(error.what()));
}

}  // namespace teishutsu
