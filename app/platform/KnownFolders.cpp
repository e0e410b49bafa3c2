#include "platform/KnownFolders.h"

#include <QDir>
#include <QStandardPaths>

namespace {

std::optional<QString> nonEmpty(const QString& path) {
    if (path.isEmpty()) return std::nullopt;
    return QDir::cleanPath(path);
}

QString appSupportTail() {
    return QStringLiteral("com.morvek/Pellomar");
}

}  // namespace

std::optional<QString> SystemKnownFolders::documents() const {
    // The Documents folder always exists on Windows; a fresh home elsewhere may not have one
    // yet, so it is made here, as the folder the system names.
    const auto path = nonEmpty(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    if (path && !QDir(*path).exists()) QDir().mkpath(*path);
    return path;
}

std::optional<QString> SystemKnownFolders::pictures() const {
    // Unlike Documents, a missing Pictures folder is not made: the picker starts elsewhere.
    const auto path = nonEmpty(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
    if (path && !QDir(*path).exists()) return std::nullopt;
    return path;
}

std::optional<QString> SystemKnownFolders::downloads() const {
    const auto path = nonEmpty(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
    if (path && !QDir(*path).exists()) return std::nullopt;
    return path;
}

std::optional<QString> SystemKnownFolders::applicationSupport() const {
#ifdef _WIN32
    // Roaming application data of the user.
    const QString base = qEnvironmentVariable("APPDATA");
#else
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
#endif
    if (base.isEmpty()) return std::nullopt;
    return QDir::cleanPath(base + QLatin1Char('/') + appSupportTail());
}

std::optional<QString> SystemKnownFolders::temporary() const {
    return nonEmpty(QStandardPaths::writableLocation(QStandardPaths::TempLocation));
}

RootedKnownFolders::RootedKnownFolders(QString root) : root_(QDir::cleanPath(std::move(root))) {}

std::optional<QString> RootedKnownFolders::documents() const {
    return root_ + QStringLiteral("/Documents");
}

std::optional<QString> RootedKnownFolders::pictures() const {
    return root_ + QStringLiteral("/Pictures");
}

std::optional<QString> RootedKnownFolders::downloads() const {
    return root_ + QStringLiteral("/Downloads");
}

std::optional<QString> RootedKnownFolders::applicationSupport() const {
    return root_ + QStringLiteral("/AppData/") + appSupportTail();
}

std::optional<QString> RootedKnownFolders::temporary() const {
    return root_ + QStringLiteral("/Temp");
}
