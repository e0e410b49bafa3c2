// Pellomar: creates the Qt application and the main window and hands them to the app.
#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QMainWindow>
#include <QScreen>
#include <QTimer>

#include "kit/Theme.h"
#include "shell/ui/AppMain.h"
#include "shell/ui/AppRoot.h"
#ifdef _WIN32
#include "WindowsHost.h"
#endif

namespace {

#ifdef _WIN32
// Themes the title bar again when Windows tells that the colourisation changed.
class ColorizationFilter : public QAbstractNativeEventFilter {
  public:
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type == "windows_generic_MSG") handleColorizationMessage(message);
        return false;
    }
};
#endif

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
    attachOrOpenConsole();
    initComApartment();
#endif
    int exitCode = 1;
    {
        QApplication application(argc, argv);
        QApplication::setApplicationName(QStringLiteral("Pellomar"));
        QApplication::setLayoutDirection(Qt::RightToLeft);
        applyAppTheme(application);

        QMainWindow window;
        window.setObjectName(QStringLiteral("mainWindow"));
        window.setWindowTitle(QStringLiteral("بيلومار"));
        window.setLayoutDirection(Qt::RightToLeft);
        window.setGeometry(10, 10, 720, 1024);
        if (QScreen* screen =
                window.screen() ? window.screen() : QGuiApplication::primaryScreen()) {
            window.setGeometry(centredOnWorkArea(window.geometry(), screen->availableGeometry()));
        }

        QStringList arguments = QCoreApplication::arguments();
        if (!arguments.isEmpty()) arguments.removeFirst();
        appMain(window, arguments);
        if (!window.centralWidget()) return 1;

#ifdef _WIN32
        ColorizationFilter colorization;
        application.installNativeEventFilter(&colorization);
#endif
        // The window is shown once the first page is laid out, on the loop's first turn.
        QTimer::singleShot(0, &window, [&window] {
            window.ensurePolished();
            window.show();
#ifdef _WIN32
            applyTitleBarTheme(reinterpret_cast<void*>(window.winId()));
#endif
        });
        exitCode = QApplication::exec();
    }
#ifdef _WIN32
    uninitComApartment();
#endif
    return exitCode;
}
