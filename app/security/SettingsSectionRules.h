#pragma once

#include <QString>
#include <cstdint>
#include <vector>

#include "engine/LateFeeSettings.h"
#include "engine/ProfitMethod.h"
#include "security/AppMode.h"
#include "shell/ProtectedSecret.h"

// What the sections of the settings list show, apart from their widgets: the choices they
// offer, the worked examples and the texts that follow the stored settings.

// One choice of a section's segmented row: its label and the number stored for it.
struct SettingChoice {
    QString label;
    std::int64_t value = 0;
};
// "تقريب القسط": the rounding units (piasters; 1 is no rounding).
std::vector<SettingChoice> roundingChoices();
// "القفل التلقائي": the idle minutes before the sign-out (0 is off).
std::vector<SettingChoice> autoLockChoices();

// ---- profit method ----
// The fixed example profits of the profit-method cards (piasters).
std::int64_t profitMethodExampleProfit(ProfitMethod method);
QString profitMethodExplanation(ProfitMethod method);

// ---- sale defaults ----
// The shown forms of the sale defaults.
QString defaultMarginText(std::int64_t piasters);
QString defaultInterestText(double percent);

// ---- late fees ----
// The worked example of the late-fee rule for a customer ten days late, computed with the
// engine's own rule.
struct LateFeeExampleResult {
    std::int64_t fee = 0;
    QString line;
};
LateFeeExampleResult lateFeeExample(const LateFeeSettings& settings);
QString lateFeeModeExplanation(LateFeeMode mode);
// The label of the amount field, which follows the mode.
QString lateFeeAmountLabel(LateFeeMode mode);

// ---- lock ----
// The subtitle of the profit-lock switch: what it does now for a user with or without a PIN.
QString profitLockSubtitle(bool userWithoutPin, bool profitLock);

// ---- customer lookup ----
QString lookupSyncSubtitle(bool enabled);
// The box of a server that refuses the uploads, with its reason.
QString lookupSyncBlockedText(const QString& reason);
// The reason the publisher stores in "lookup_sync_blocked" when the shop has no token: nothing
// is sent without one.
QString lookupMissingTokenReason();
// The box of the contracts the last sync did not upload.
QString lookupSyncRejectedText(std::int64_t contracts);
// The line under the switch while a publishing run is under way.
QString lookupPublishProgressText(std::int64_t sent, std::int64_t pending);
// The line of the shop's upload key: none stored, kept by the system, or in a file of the user
// alone because no keyring answered.
QString lookupUploadKeyLine(SecretProtection protection);
// What a typed text that is no upload key is told.
QString lookupUploadKeyRefusal();

// ---- usage mode ----
// The line of the usage-mode card and its switch button, for the mode in use.
QString usageModeLine(AppMode current);
QString usageModeSwitchText(AppMode current);
