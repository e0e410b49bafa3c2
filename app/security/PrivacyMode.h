#pragma once

#include <QCoroTask>
#include <QString>
#include <cstdint>
#include <optional>

#include "shell/Providers.h"

class AppScope;

// Privacy mode hides money figures behind four bullets; the profit lock asks the signed-in
// user's PIN before profit figures show.

// The four bullets shown in place of a hidden figure.
QString privacyMask();

// The privacy flag of the current settings (the previous settings while they load again or
// after a failed reload); false before any settings were loaded.
struct PrivacyModeProviderTag {
    using Provider = StateProvider<bool>;
    static std::unique_ptr<Provider> create(AppScope& scope);
};
StateProvider<bool>& privacyModeProvider(AppScope& scope);

// formatMoney of the amount, or the mask while privacy is on.
QString maskedAmount(bool privacy, std::int64_t piasters);
QString maskedAmount(AppScope& scope, std::int64_t piasters);
// The text, or the mask while privacy is on.
QString maskedText(bool privacy, const QString& text);
QString maskedText(AppScope& scope, const QString& text);

// True when somebody is signed in, has a PIN, and the settings (awaited) keep the profit lock
// on.
QCoro::Task<bool> profitLockActive(AppScope& scope);

// The PIN asked by the profit lock, checked on the one counted path of sign-in (the same
// lockout and wait text): none when accepted, else the text to show.
QCoro::Task<std::optional<QString>> confirmProfitLockPin(AppScope& scope, QString pin);
