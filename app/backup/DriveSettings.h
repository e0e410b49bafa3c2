#pragma once

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

#include "backup/DriveBackups.h"
#include "security/AppSettings.h"
#include "shell/AppScope.h"
#include "shell/Providers.h"

// What the settings say of the Drive link, and what the Drive section watches.

// "drive_recency_notice": the conflict guard's notice of the last automatic upload, "" when none.
inline constexpr char driveRecencyNoticeKey[] = "drive_recency_notice";

// An account is linked while "drive_email" is not empty.
bool isDriveLinked(const AppSettings& settings);
// "drive_last_upload" read leniently; none when empty or unreadable.
std::optional<QDateTime> driveLastUploadTime(const AppSettings& settings);

// The copies on Drive for the Drive section: waits for the settings; the empty list while no
// account is linked, else listDriveBackups. Loaded when first watched and at each refresh.
struct DriveBackupsProviderTag {
    using Provider = FutureProvider<std::vector<DriveBackupFile>>;
    static std::unique_ptr<Provider> create(AppScope& scope);
};
FutureProvider<std::vector<DriveBackupFile>>& driveBackupsProvider(AppScope& scope);

// Whether a Google account is stored on this computer (loadDriveAccount finds one). The
// settings alone say what the shop linked, and a restore brings them to a computer that holds
// no account: Drive counts as linked here only when both hold. Loaded when first watched and
// at each refresh (the link and the unlink refresh it).
struct DriveAccountHereProviderTag {
    using Provider = FutureProvider<bool>;
    static std::unique_ptr<Provider> create(AppScope& scope);
};
FutureProvider<bool>& driveAccountHereProvider(AppScope& scope);
// The settings name an account and one is stored here.
bool isDriveLinkedHere(const AppSettings& settings, bool accountHere);

// The notice of the last automatic upload, trimmed ("" when none); read again at every raise of
// the data revision.
struct RecencyNoticeProviderTag {
    using Provider = FutureProvider<QString>;
    static std::unique_ptr<Provider> create(AppScope& scope);
};
FutureProvider<QString>& recencyNoticeProvider(AppScope& scope);
