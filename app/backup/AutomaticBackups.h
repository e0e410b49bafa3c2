#pragma once

#include <optional>

#include "backup/BackupFiles.h"
#include "shell/AppScope.h"
#include "shell/Providers.h"

// The two triggers of the automatic backup and the age of the newest backup, all in the root
// scope.

// Puts runAutomaticBackup behind the scope's after-write hook (AppScope::setAfterWriteBackup):
// every successful write, with automatic backup on in the settings the write's callback read,
// starts one without waiting for it; while a Drive account is linked in those settings, each
// backup it makes goes on to uploadAutomaticBackup (DriveUploads.h) with their interval.
void installAutomaticBackup(AppScope& scope);

// The backup at the first display of the home in a run: waits for the settings; none when
// automatic backup is off or the newest backup (any recognised file) is younger than the
// interval; else a backup of kind "تلقائية", or none when it fails. It is computed once per
// run, not again when the settings reload; it never blocks the screen and never raises.
struct AutoBackupOnOpenProviderTag {
    using Provider = FutureProvider<std::optional<BackupFile>>;
    static std::unique_ptr<Provider> create(AppScope& scope);
};
FutureProvider<std::optional<BackupFile>>& autoBackupOnOpenProvider(AppScope& scope);

// Whole days since the newest backup that is not a safety copy, none without one.
std::optional<int> daysSinceNewestRegularBackup(const QDateTime& now);
