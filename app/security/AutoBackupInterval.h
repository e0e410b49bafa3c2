#pragma once

#include <QString>
#include <chrono>
#include <optional>

#include "data/EnumTraits.h"

// How often a backup is made on its own (setting "auto_backup", stored by value name).
enum class AutoBackupInterval { off, daily, weekly };
PELLOMAR_ENUM_INFO(AutoBackupInterval, "off", "daily", "weekly");

inline QString autoBackupIntervalLabel(AutoBackupInterval interval) {
    switch (interval) {
        case AutoBackupInterval::off:
            return QStringLiteral("مقفول");
        case AutoBackupInterval::daily:
            return QStringLiteral("كل يوم");
        case AutoBackupInterval::weekly:
            return QStringLiteral("كل أسبوع");
    }
    return QString();
}

// The time between two automatic backups; none when they are off.
inline std::optional<std::chrono::seconds> autoBackupIntervalLength(AutoBackupInterval interval) {
    switch (interval) {
        case AutoBackupInterval::daily:
            return std::chrono::seconds(86'400);
        case AutoBackupInterval::weekly:
            return std::chrono::seconds(604'800);
        case AutoBackupInterval::off:
            break;
    }
    return std::nullopt;
}
