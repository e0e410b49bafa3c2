#pragma once

#include <QString>

#include "data/EnumTraits.h"

// Whether the program serves a shop or a customer who follows his installments by code
// (setting "app_mode"; unset until the first-run chooser was answered).
enum class AppMode { unset, merchant, customer };
PELLOMAR_ENUM_INFO(AppMode, "unset", "merchant", "customer");

// The text stored under "app_mode": "merchant", "customer", or the empty text for unset.
inline QString appModeSettingText(AppMode mode) {
    switch (mode) {
        case AppMode::merchant:
            return QStringLiteral("merchant");
        case AppMode::customer:
            return QStringLiteral("customer");
        case AppMode::unset:
            break;
    }
    return QString();
}
