/*
 * Asks QSysInfo for the host name and machine id, trims both, and answers none instead of a blank
 * string.
 */
#include "platform/DeviceInfo.h"

#include <QSysInfo>

std::optional<QString> SystemDeviceInfo::computerName() const {
    const QString name = QSysInfo::machineHostName().trimmed();
    if (name.isEmpty()) return std::nullopt;
    return name;
}

std::optional<QString> SystemDeviceInfo::deviceId() const {
    const QString id = QString::fromLatin1(QSysInfo::machineUniqueId()).trimmed();
    if (id.isEmpty()) return std::nullopt;
    return id;
}
