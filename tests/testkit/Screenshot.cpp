#include "testkit/Screenshot.h"

#include <QDir>
#include <QPixmap>
#include <QWidget>

QString saveScreenshot(QWidget& widget, const QString& name) {
    QString dir = qEnvironmentVariable("PELLOMAR_SCREENSHOTS");
    if (dir.isEmpty()) dir = QDir::tempPath() + QStringLiteral("/pellomar-screenshots");
    if (!QDir().mkpath(dir)) return {};
    const QString path = dir + QLatin1Char('/') + name + QStringLiteral(".png");
    return widget.grab().save(path, "PNG") ? path : QString();
}
