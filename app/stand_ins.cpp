/*
 * Carries the registration flow to its end without building a file: one function shows an error
 * and hands back an empty name, the other shows a modal dialog with the folder and the name it is
 * given. The dialog reads an empty name as no file made.
 */
#include "app/stand_ins.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/messages.h"
#include "platform/file_system.h"
#include "screens/qt_message_presenter.h"
#include "screens/qt_text.h"

namespace teishutsu {
namespace {

QPushButton* AddResultButton(QDialog& dialog, QDialogButtonBox& box, const QString& caption,
                             int result) {
    QPushButton* button = box.addButton(caption, QDialogButtonBox::ActionRole);
    // An ActionRole button does not close the dialog by itself, so the click has to call done,
    // whose argument becomes the result of exec.
    QObject::connect(button, &QPushButton::clicked, &dialog,
                     [&dialog, result] { dialog.done(result); });
    return button;
}

}  // namespace

Text BuildSubmissionStandIn(MessagePresenter& presenter, QWidget* owner) {
    ShowCodedMessage(presenter, MessageOwner(owner), messages::CompressionError(),
                     Sjis("提出用ファイルの作成はこの版の組み込みにまだ含まれていません。"));
    return {};
}

void RunCompletionStandIn(QWidget* owner, const ProgramFolder& folder, const Text& fileName) {
    QDialog dialog(owner);
    dialog.setWindowTitle(Ui("提出用ファイル"));
    auto* layout = new QVBoxLayout(&dialog);
    const QString where = QString::fromStdString(NativePath(folder.path).value_or(std::string()));
    const QString name = fileName.empty() ? Ui("（提出用ファイルは作成されませんでした）")
                                          : QStringFromText(fileName);
    auto* text = new QLabel(Ui("フォルダ: ") + where + Ui("\nファイル名: ") + name, &dialog);
    // Left to itself the label would guess the format, and a name containing markup could be
    // rendered instead of shown.
    text->setTextFormat(Qt::PlainText);
    layout->addWidget(text);
    auto* buttons = new QDialogButtonBox(&dialog);
    AddResultButton(dialog, *buttons, Ui("終了する"), 1)->setDefault(true);
    layout->addWidget(buttons);
    dialog.exec();
}

}  // namespace teishutsu
