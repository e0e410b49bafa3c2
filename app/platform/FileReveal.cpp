#include "platform/FileReveal.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

bool SystemFileRevealer::reveal(const QString& filePath) {
#ifdef _WIN32
    return QProcess::startDetached(
        QStringLiteral("explorer.exe"),
        {QStringLiteral("/select,"), QDir::toNativeSeparators(filePath)});
#else
    // The freedesktop file managers have no common way to select a file: open its folder. Qt
    // answers false when it finds no launcher to do it with.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(filePath).absolutePath()));
#endif
}
