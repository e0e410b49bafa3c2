#pragma once

#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QString>
#include <QStringList>

#include "testkit/SqlHelpers.h"

// Picture files for the photo tests.

// Writes a picture of one colour (format from the path's extension, PNG when it has none) and
// answers its path.
inline QString writeTestPicture(const QString& path, int width = 40, int height = 30,
                                QColor color = Qt::darkCyan) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    image.save(path, QFileInfo(path).suffix().isEmpty() ? "PNG" : nullptr);
    return path;
}

inline void writeBytes(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(bytes);
}

// The names in a folder, hidden ones included, sorted.
inline QStringList folderEntries(const QString& folder) {
    return QDir(folder).entryList(
        QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
}
