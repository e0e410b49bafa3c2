#include "testkit/Screenshot.h"

#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include "testkit/Wait.h"

namespace {

// On a real X server (QT_QPA_PLATFORM=xcb, e.g. under Xvfb) the whole screen as the server holds
// it: what a user sees, with Qt's own dialogs, pop-ups and the window's place on the screen,
// which a grab of the widget alone leaves out. Offscreen there is no such picture.
void saveWholeScreen(QWidget& widget, const QString& path) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
    QWidget* window = widget.window();
    QWindow* handle = window->windowHandle();
    if (!handle || !waitUntil([&] { return handle->isExposed(); }, 3000)) return;
    window->repaint();
    runPostedEvents();
    QGuiApplication::sync();
    if (QScreen* screen = window->screen()) screen->grabWindow(0).save(path, "PNG");
}

}  // namespace

QString saveScreenshot(QWidget& widget, const QString& name) {
    QString dir = qEnvironmentVariable("PELLOMAR_SCREENSHOTS");
    if (dir.isEmpty()) dir = QDir::tempPath() + QStringLiteral("/pellomar-screenshots");
    if (!QDir().mkpath(dir)) return {};
    const QString path = dir + QLatin1Char('/') + name + QStringLiteral(".png");
    saveWholeScreen(widget, dir + QLatin1Char('/') + name + QStringLiteral("_screen.png"));
    return widget.grab().save(path, "PNG") ? path : QString();
}
