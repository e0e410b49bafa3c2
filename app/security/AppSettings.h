#pragma once

#include <QMap>
#include <QString>
#include <cstdint>
#include <optional>

#include "engine/LateFeeSettings.h"
#include "engine/ProfitMethod.h"
#include "security/AppMode.h"
#include "security/AutoBackupInterval.h"
#include "security/DriveInterval.h"
#include "security/ReceiptPaper.h"

// The keys of the app_settings table that the settings record reads.
namespace SettingKey {
inline constexpr char profitMethod[] = "profit_method";
inline constexpr char mergeProfitKinds[] = "merge_profit_kinds";
inline constexpr char businessName[] = "business_name";
inline constexpr char businessPhone[] = "business_phone";
inline constexpr char defaultMargin[] = "default_margin";
inline constexpr char defaultMarginAmount[] = "default_margin_amount";
inline constexpr char defaultInterest[] = "default_interest";
inline constexpr char defaultMonths[] = "default_months";
inline constexpr char roundingUnit[] = "rounding_unit";
inline constexpr char autoBackup[] = "auto_backup";
inline constexpr char privacyMode[] = "privacy_mode";
inline constexpr char lateFeeMode[] = "late_fee_mode";
inline constexpr char lateFeeAmount[] = "late_fee_amount";
inline constexpr char lateFeeGrace[] = "late_fee_grace";
inline constexpr char lateFeeCap[] = "late_fee_cap";
inline constexpr char driveInterval[] = "drive_interval";
inline constexpr char driveEmail[] = "drive_email";
inline constexpr char driveLastUpload[] = "drive_last_upload";
inline constexpr char autoLockMinutes[] = "auto_lock_minutes";
inline constexpr char appMode[] = "app_mode";
inline constexpr char lookupSyncEnabled[] = "lookup_sync_enabled";
inline constexpr char lookupSyncAsked[] = "lookup_sync_asked";
inline constexpr char lookupHashV2Done[] = "lookup_hash_v2_done";
inline constexpr char lookupSyncRejected[] = "lookup_sync_rejected";
inline constexpr char lookupSyncBlocked[] = "lookup_sync_blocked";
inline constexpr char whatsappReminder[] = "whatsapp_reminder";
inline constexpr char whatsappReminderOff[] = "whatsapp_reminder_off";
inline constexpr char profitLock[] = "profit_lock";
inline constexpr char receiptPaper[] = "receipt_paper";
inline constexpr char btPrinterMac[] = "bt_printer_mac";
inline constexpr char btPrinterName[] = "bt_printer_name";
}  // namespace SettingKey

// The shop's configuration as read from the app_settings table. A value that is absent or
// unreadable has the field's default.
struct AppSettings {
    ProfitMethod profitMethod = ProfitMethod::costRecoveryFirst;
    bool mergeProfitKinds = false;
    QString businessName;
    QString businessPhone;
    double defaultMargin = 15.0;           // percent
    std::int64_t defaultMarginAmount = 0;  // piasters
    double defaultInterest = 20.0;         // percent
    std::int64_t defaultMonths = 8;
    std::int64_t roundingUnit = 1000;  // piasters
    AutoBackupInterval autoBackup = AutoBackupInterval::daily;
    bool privacyMode = true;
    LateFeeSettings lateFee;
    DriveInterval driveInterval = DriveInterval::off;
    QString driveEmail;
    QString driveLastUpload;           // ISO-8601 time
    std::int64_t autoLockMinutes = 0;  // 0 = off
    AppMode appMode = AppMode::unset;
    bool lookupSyncEnabled = false;
    bool lookupSyncAsked = false;
    bool lookupHashV2Done = false;
    std::int64_t lookupSyncRejected = 0;
    QString lookupSyncBlocked;  // refusal reason, empty = none
    QString whatsappReminder;   // empty = built-in template
    bool whatsappReminderOff = false;
    bool profitLock = true;
    ReceiptPaper receiptPaper = ReceiptPaper::a5;
    QString btPrinterMac;
    QString btPrinterName;

    bool operator==(const AppSettings&) const = default;
};

// The record with every default, what an empty table gives.
const AppSettings& defaultAppSettings();

using SettingsMap = QMap<QString, QString>;

// The settings record of the stored key/value pairs. Never fails: a value that does not read
// gives its field's default; keys the record does not know are ignored.
AppSettings parseSettings(const SettingsMap& values);

// The stored texts of the enumerations that are not stored by their value name.
QString profitMethodSettingText(ProfitMethod method);  // "proportional" or "cost_first"

// The setting readers: an integer is an optional "-" and decimal digits within 64 bits, a real
// a finite plain decimal ("12.5"); anything else is none.
std::optional<std::int64_t> parseSettingInteger(const QString& text);
std::optional<double> parseSettingReal(const QString& text);
