// Pellomar: creates the Qt application and the main window and hands them to the app.
#include <QApplication>
#include <QMainWindow>
#include <QScreen>

#include "shell/AppMain.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pellomar"));
    QApplication::setLayoutDirection(Qt::RightToLeft);

    QMainWindow window;
    window.setObjectName(QStringLiteral("mainWindow"));
    window.setWindowTitle(QStringLiteral("بيلومار"));
    window.setLayoutDirection(Qt::RightToLeft);

    // 720 x 1024 logical pixels at (10, 10); Qt scales logical pixels by the screen's DPI.
    window.setGeometry(10, 10, 720, 1024);
    if (QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen()) {
        const QRect work = screen->availableGeometry();
        QRect frame = window.geometry();
        frame.moveCenter(work.center());
        window.move(frame.topLeft());
    }

    QStringList arguments = QCoreApplication::arguments();
    if (!arguments.isEmpty()) arguments.removeFirst();
    appMain(window, arguments);

    window.show();
    return QApplication::exec();
}
