/*
 * Gives the computer a lasting random identity and a readable label. The identity comes from the
 * run's cache, else from its file, else it is newly made and written there; the label is read from
 * the system at each call.
 */
#include "backup/DeviceIdentity.h"

#include <QDir>
#include <QFile>
#include <mutex>
#include <optional>

#include "platform/DeviceInfo.h"
#include "platform/Platform.h"
#include "platform/TokenProtection.h"
#include "platform/WholeFile.h"

namespace {

std::mutex& identityMutex() {
    static std::mutex m;
    return m;
}

std::optional<QString>& cachedIdentity() {
    static std::optional<QString> identity;
    return identity;
}

QString newDeviceIdentity() {
    static const char digits[] = "0123456789abcdef";
    QString out;
    for (int i = 0; i < 16; ++i)
        out.append(QLatin1Char(digits[Platform::secureRandom().below(16)]));
    return out;
}

QString readOrMakeIdentity() {
    std::optional<QString> folder;
    try {
        folder = Platform::knownFolders().applicationSupport();
    } catch (...) {
    }
    // Without a folder there is nowhere to keep the identity, so it lasts only as long as the
    // cache.
    if (!folder) return newDeviceIdentity();
    const QString path = QDir(*folder).filePath(QStringLiteral("هوية-الجهاز.txt"));
    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly)) {
        const QString stored = QString::fromUtf8(existing.readAll()).trimmed();
        // An empty or blank file counts as none, and a new identity is written over it.
        if (!stored.isEmpty()) return stored;
    }
    const QString made = newDeviceIdentity();
    QDir().mkpath(*folder);
    try {
        writeWholeFile(path, made.toUtf8());
    } catch (...) {
        // Kept for this run; the next one makes it again (nothing was left under the name).
    }
    return made;
}

}  // namespace

QString deviceIdentity() {
    // Held through the file work too, so two threads asking first at once cannot make two
    // different identities.
    std::lock_guard lock(identityMutex());
    auto& cached = cachedIdentity();
    if (!cached) cached = readOrMakeIdentity();
    return *cached;
}

QString deviceLabel() {
    std::optional<QString> name;
    try {
        name = Platform::deviceInfo().computerName();
    } catch (...) {
    }
    // A name of blanks only is treated like an unreadable one; otherwise the label would end in
    // nothing.
    if (!name || name->trimmed().isEmpty()) return QStringLiteral("الكمبيوتر");
    return QStringLiteral("كمبيوتر ") + name->trimmed();
}

void resetDeviceIdentityCache() {
    std::lock_guard lock(identityMutex());
    cachedIdentity().reset();
}
