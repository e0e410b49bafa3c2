#include "backup/BackupProviders.h"

std::unique_ptr<FutureProvider<std::vector<BackupFile>>> BackupsListProviderTag::create(AppScope&) {
    return std::make_unique<FutureProvider<std::vector<BackupFile>>>(
        []() -> QCoro::Task<std::vector<BackupFile>> { co_return std::vector<BackupFile>{}; });
}
FutureProvider<std::vector<BackupFile>>& backupsListProvider(AppScope& scope) {
    return scope.provider<BackupsListProviderTag>();
}
std::unique_ptr<FutureProvider<QString>> BackupFolderPathProviderTag::create(AppScope&) {
    return std::make_unique<FutureProvider<QString>>(
        []() -> QCoro::Task<QString> { co_return QString(); });
}
FutureProvider<QString>& backupFolderPathProvider(AppScope& scope) {
    return scope.provider<BackupFolderPathProviderTag>();
}
std::unique_ptr<FutureProvider<std::int64_t>> PhotosSizeProviderTag::create(AppScope&) {
    return std::make_unique<FutureProvider<std::int64_t>>(
        []() -> QCoro::Task<std::int64_t> { co_return 0; });
}
FutureProvider<std::int64_t>& photosSizeProvider(AppScope& scope) {
    return scope.provider<PhotosSizeProviderTag>();
}
std::unique_ptr<FutureProvider<std::optional<BackupFile>>> NewestLocalBackupProviderTag::create(
    AppScope&) {
    return std::make_unique<FutureProvider<std::optional<BackupFile>>>(
        []() -> QCoro::Task<std::optional<BackupFile>> { co_return std::nullopt; });
}
FutureProvider<std::optional<BackupFile>>& newestLocalBackupProvider(AppScope& scope) {
    return scope.provider<NewestLocalBackupProviderTag>();
}
std::unique_ptr<StateProvider<bool>> RestoreInProgressProviderTag::create(AppScope&) {
    return std::make_unique<StateProvider<bool>>(false);
}
StateProvider<bool>& restoreInProgressProvider(AppScope& scope) {
    return scope.provider<RestoreInProgressProviderTag>();
}
void closeDatabaseForRestore(AppScope&) {}
QString restartDialogBody(bool, const std::optional<QString>&, bool, const QString&) {
    return {};
}
QString defaultRestartSuccessText() {
    return QStringLiteral("اضغط عشان يقفل البرنامج، وافتحه تاني تلاقي بياناتك.");
}
