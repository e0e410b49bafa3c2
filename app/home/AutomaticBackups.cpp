/*
 * Answers the automatic backup calls without making a backup: installing does nothing, the on-open
 * provider completes with no file, and the days since the newest backup are unknown for any date.
 */
#include "home/AutomaticBackups.h"

void installAutomaticBackup(AppScope&) {}
std::unique_ptr<FutureProvider<std::optional<BackupFile>>> AutoBackupOnOpenProviderTag::create(
    AppScope&) {
    return std::make_unique<FutureProvider<std::optional<BackupFile>>>(
        []() -> QCoro::Task<std::optional<BackupFile>> { co_return std::nullopt; });
}
FutureProvider<std::optional<BackupFile>>& autoBackupOnOpenProvider(AppScope& scope) {
    return scope.provider<AutoBackupOnOpenProviderTag>();
}
std::optional<int> daysSinceNewestRegularBackup(const QDateTime&) {
    return std::nullopt;
}
