// screen-sample: shows the kit's sample screen, or saves pictures of it.
//   screen-sample [--kit FOLDER] [--grab FILE.png] [--pictures FILE.png]
//                 [--tall] [--topmost]
// --kit      the kit folder whose system/Image textures paint the bands
//            (default: the demo kit of the source tree)
// --grab     saves the screen as it paints itself (through its shape) and ends
// --pictures saves a sheet of the design's pictures and ends
// --tall     the screen grows by 120 pixels after it is shown
// --topmost  the screen is kept on top
// --message  shows the coded message box with this text over the screen
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QPainter>
#include <QTimer>
#include <cstdio>

#include "common/coded_message.h"
#include "common/kit_path.h"
#include "platform/file_system.h"
#include "screens/app_fonts.h"
#include "screens/qt_message_presenter.h"
#include "screens/qt_text.h"
#include "screens/sample/sample_screen.h"

int main(int argc, char* argv[]) {
    using namespace teishutsu;
    QApplication application(argc, argv);
    InstallJapaneseFonts();

    QCommandLineParser parser;
    const QCommandLineOption kitOption(QStringLiteral("kit"), QStringLiteral("kit folder"),
                                       QStringLiteral("folder"),
                                       QStringLiteral(TEISHUTSU_DEMO_KIT_DIR));
    const QCommandLineOption grabOption(QStringLiteral("grab"), QStringLiteral("save the screen"),
                                        QStringLiteral("file"));
    const QCommandLineOption picturesOption(
        QStringLiteral("pictures"), QStringLiteral("save the pictures"), QStringLiteral("file"));
    const QCommandLineOption tallOption(QStringLiteral("tall"), QStringLiteral("grow after show"));
    const QCommandLineOption topmostOption(QStringLiteral("topmost"),
                                           QStringLiteral("keep on top"));
    const QCommandLineOption messageOption(
        QStringLiteral("message"), QStringLiteral("coded message to show"), QStringLiteral("text"));
    parser.addOptions(
        {kitOption, grabOption, picturesOption, tallOption, topmostOption, messageOption});
    parser.addHelpOption();
    parser.process(application);

    if (parser.isSet(picturesOption)) {
        return DesignPictureSheet().save(parser.value(picturesOption)) ? 0 : 1;
    }

    const ProgramFolder folder =
        ProgramFolderFromNative(QDir(parser.value(kitOption)).absolutePath().toStdString());

    SampleScreen screen(folder);
    screen.setKeptOnTop(parser.isSet(topmostOption));
    QObject::connect(screen.EndBtn, &TplButton::OnClick, &screen,
                     [&screen] { screen.setModalResult(7); });
    if (parser.isSet(tallOption)) {
        QTimer::singleShot(300, &screen,
                           [&screen] { screen.resize(screen.width(), screen.height() + 120); });
    }
    QtMessagePresenter presenter;
    if (parser.isSet(messageOption)) {
        const std::optional<Text> coded = TextFromQString(parser.value(messageOption));
        QTimer::singleShot(300, &screen, [&screen, &presenter, coded] {
            ShowCodedMessage(presenter, MessageOwner(&screen), coded.value_or(Text()),
                             Sjis("詳細: \\server\\実技用\\表.xlsx"));
        });
    }
    if (parser.isSet(grabOption)) {
        const QString file = parser.value(grabOption);
        QTimer::singleShot(200, &screen, [&screen, file] {
            QImage shaped(screen.size(), QImage::Format_ARGB32);
            shaped.fill(Qt::transparent);
            QPainter painter(&shaped);
            painter.setClipRegion(screen.mask());
            painter.drawPixmap(0, 0, screen.grab());
            painter.end();
            screen.done(shaped.save(file) ? 0 : 1);
        });
    }
    return screen.exec();
}
