#pragma once

#include <QString>
#include <chrono>
#include <optional>

#include "data/EnumTraits.h"

// How often a backup goes up to Google Drive (setting "drive_interval", stored by value name).
enum class DriveInterval { off, everyChange, daily, weekly, monthly };
PELLOMAR_ENUM_INFO(DriveInterval, "off", "everyChange", "daily", "weekly", "monthly");

inline QString driveIntervalLabel(DriveInterval interval) {
    switch (interval) {
        case DriveInterval::off:
            return QStringLiteral("مقفول");
        case DriveInterval::everyChange:
            return QStringLiteral("بعد كل عملية");
        case DriveInterval::daily:
            return QStringLiteral("كل يوم");
        case DriveInterval::weekly:
            return QStringLiteral("كل أسبوع");
        case DriveInterval::monthly:
            return QStringLiteral("كل شهر");
    }
    return QString();
}

// The time between two uploads: none when off, zero after every change; a month is 30 days.
inline std::optional<std::chrono::seconds> driveIntervalLength(DriveInterval interval) {
    switch (interval) {
        case DriveInterval::everyChange:
            return std::chrono::seconds(0);
        case DriveInterval::daily:
            return std::chrono::seconds(86'400);
        case DriveInterval::weekly:
            return std::chrono::seconds(604'800);
        case DriveInterval::monthly:
            return std::chrono::seconds(2'592'000);
        case DriveInterval::off:
            break;
    }
    return std::nullopt;
}
