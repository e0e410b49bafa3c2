/*
 * Builds the providers behind the backup screens and holds the steps and texts around a restore.
 * Each FutureProvider wraps a coroutine; those that list, measure or look for files do the work
 * through runOffUiThread, so the UI thread only awaits the result. The accessor functions fetch
 * the scope's provider by its tag. closeDatabaseForRestore comes before the restore itself, and
 * restartDialogBody words how it ended.
 */
#include "backup/BackupProviders.h"

#include "backup/CreateBackup.h"
#include "data/AppDatabase.h"
#include "shell/OffUiThread.h"

std::unique_ptr<FutureProvider<std::vector<BackupFile>>> BackupsListProviderTag::create(
    AppScope& scope) {
    // The list of watched providers makes a new data revision run the listing again. The photo
    // size below does the same, while the folder path and the newest local backup name no
    // dependency.
    return std::make_unique<FutureProvider<std::vector<BackupFile>>>(
        []() -> QCoro::Task<std::vector<BackupFile>> {
            auto listing = runOffUiThread([] { return listBackups(); });
            co_return co_await std::move(listing);
        },
        std::vector<ProviderBase*>{&scope.dataRevision()});
}

FutureProvider<std::vector<BackupFile>>& backupsListProvider(AppScope& scope) {
    return scope.provider<BackupsListProviderTag>();
}

std::unique_ptr<FutureProvider<QString>> BackupFolderPathProviderTag::create(AppScope&) {
    return std::make_unique<FutureProvider<QString>>(
        []() -> QCoro::Task<QString> { co_return backupFolder(); });
}

FutureProvider<QString>& backupFolderPathProvider(AppScope& scope) {
    return scope.provider<BackupFolderPathProviderTag>();
}

std::unique_ptr<FutureProvider<std::int64_t>> PhotosSizeProviderTag::create(AppScope& scope) {
    return std::make_unique<FutureProvider<std::int64_t>>(
        []() -> QCoro::Task<std::int64_t> {
            auto summing = runOffUiThread([] { return photosFolderSize(); });
            co_return co_await std::move(summing);
        },
        std::vector<ProviderBase*>{&scope.dataRevision()});
}

FutureProvider<std::int64_t>& photosSizeProvider(AppScope& scope) {
    return scope.provider<PhotosSizeProviderTag>();
}

std::unique_ptr<FutureProvider<std::optional<BackupFile>>> NewestLocalBackupProviderTag::create(
    AppScope&) {
    return std::make_unique<FutureProvider<std::optional<BackupFile>>>(
        []() -> QCoro::Task<std::optional<BackupFile>> {
            auto finding = runOffUiThread([] { return newestLocalBackup(); });
            co_return co_await std::move(finding);
        });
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

void closeDatabaseForRestore(AppScope& scope) {
    // The flag goes first, so that its watchers know before the database is closed. If close
    // throws, the flag is already true and the hook already cleared; neither is undone here.
    restoreInProgressProvider(scope).set(true);
    clearBackupSnapshotHook();
    scope.database().close();
}

QString defaultRestartSuccessText() {
    return QStringLiteral("اضغط عشان يقفل البرنامج، وافتحه تاني تلاقي بياناتك.");
}

QString restartDialogBody(bool success, const std::optional<QString>& message, bool partial,
                          const QString& successText) {
    // On success the message and partial play no part.
    if (success) return successText;
    // A missing and an empty message both leave the lead empty, so the body never opens with blank
    // lines.
    const QString lead =
        message && !message->isEmpty() ? *message + QStringLiteral("\n\n") : QString();
    // The data has already been replaced here, so this text must not say that nothing changed; it
    // points to the safety copy instead.
    if (partial)
        return lead +
               QStringLiteral(
                   "البيانات اتبدلت بالنسخة الجديدة فعلًا، بس خطوة أخيرة (زي الصور) موصلتش للآخر. "
                   "فيه نسخة أمان من بياناتك اللي كانت قبل الاستعادة محفوظة في مجلد النسخ، وتقدر "
                   "ترجّعها في أي وقت. اقفل البرنامج وافتحه وراجع بياناتك.");
    return lead +
           QStringLiteral("بياناتك زي ما هي ومفيش حاجة اتغيرت. اقفل البرنامج وافتحه وجرّب تاني.");
}
