/*
 * Starts automatic backups from two places: a hook that runs after a write, and a provider meant
 * for the opening of the program. Both stop early when automatic backup is off or a restore is in
 * progress. The write hook hands its work to runAutomaticBackup without awaiting it. The
 * provider's coroutine awaits the settings, looks for the newest backup off the UI thread and
 * makes another when that one is old enough.
 */
#include "backup/AutomaticBackups.h"

#include <QPointer>

#include "backup/AutoBackup.h"
#include "backup/BackupProviders.h"
#include "backup/CreateBackup.h"
#include "backup/DriveSettings.h"
#include "backup/DriveUploads.h"
#include "platform/Platform.h"
#include "security/SettingsProvider.h"
#include "shell/OffUiThread.h"

void installAutomaticBackup(AppScope& scope) {
    QPointer<AppScope> guarded(&scope);
    scope.setAfterWriteBackup([guarded](AppDatabase& database, const AppSettings& settings) {
        if (settings.autoBackup == AutoBackupInterval::off) return;
        if (guarded && restoreInProgressProvider(*guarded).get()) return;
        if (!isDriveLinked(settings)) {
            runAutomaticBackup(database);
            return;
        }
        QPointer<AppScope> scope = guarded;
        // Copied out of settings, because the backup may end after this callback has returned,
        // when the reference may no longer hold.
        const DriveInterval interval = settings.driveInterval;
        runAutomaticBackup(database, [scope, interval](const BackupFile& made) {
            uploadAutomaticBackup(scope, interval, made);
        });
    });
}

std::unique_ptr<FutureProvider<std::optional<BackupFile>>> AutoBackupOnOpenProviderTag::create(
    AppScope& scope) {
    QPointer<AppScope> guarded(&scope);
    // No watches: once per run, however often the settings load again.
    return std::make_unique<FutureProvider<std::optional<BackupFile>>>(
        [guarded]() -> QCoro::Task<std::optional<BackupFile>> {
            try {
                if (!guarded) co_return std::nullopt;
                auto reading = settingsProvider(*guarded).read();
                const AppSettings settings = co_await std::move(reading);
                const auto interval = autoBackupIntervalLength(settings.autoBackup);
                // The scope is checked again after the await, since it may have been destroyed
                // while the settings were loading.
                if (!interval || !guarded || restoreInProgressProvider(*guarded).get())
                    co_return std::nullopt;
                auto finding = runOffUiThread([] { return newestBackup(); });
                const std::optional<BackupFile> newest = co_await std::move(finding);
                const QDateTime now = Platform::clock().now();
                // With an interval of 86,400 seconds, a backup 80,000 seconds old ends the work
                // here; at exactly 86,400 a new one is made.
                if (newest && newest->modifiedAt.secsTo(now) < interval->count())
                    co_return std::nullopt;
                auto making = createBackup(BackupOptions{.kind = backupkind::automatic});
                co_return co_await std::move(making);
            } catch (...) {
                co_return std::nullopt;
            }
        });
}

FutureProvider<std::optional<BackupFile>>& autoBackupOnOpenProvider(AppScope& scope) {
    return scope.provider<AutoBackupOnOpenProviderTag>();
}

// Counts elapsed periods of 24 hours, not calendar days: 47 hours give 1, as the division drops
// the rest. An error from listing the folder passes on to the caller.
std::optional<int> daysSinceNewestRegularBackup(const QDateTime& now) {
    const std::optional<BackupFile> newest = newestRegularBackup();
    if (!newest) return std::nullopt;
    return static_cast<int>(newest->modifiedAt.msecsTo(now) / 86'400'000);
}
