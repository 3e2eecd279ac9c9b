// Until the screens exist the program shows a plain window that says so.
#include <QApplication>
#include <QLabel>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QLabel placeholder(QStringLiteral("teishutsu: the screens are not built yet."));
    placeholder.setWindowTitle(QStringLiteral("認定試験実施プログラム [提出用ファイル作成]"));
    placeholder.setMinimumSize(480, 120);
    placeholder.setAlignment(Qt::AlignCenter);
    placeholder.show();
    return QApplication::exec();
}
