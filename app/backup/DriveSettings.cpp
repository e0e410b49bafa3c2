/*
 * Answers whether Drive is linked, when it last took an upload and which copies it holds, from the
 * stored settings and the account kept on this computer. Three scoped providers load their values
 * in coroutines. The list of copies reads the settings, then the account provider, and asks Drive
 * only when both agree; the notice is read straight from the database's settings map and depends
 * on the data revision.
 */
#include "backup/DriveSettings.h"

#include "backup/DriveAccount.h"
#include "data/AppDatabase.h"
#include "data/DateTimeValues.h"
#include "data/Db.h"
#include "security/SettingsProvider.h"
#include "shell/ScopedProvider.h"

bool isDriveLinked(const AppSettings& settings) {
    return !settings.driveEmail.isEmpty();
}

std::optional<QDateTime> driveLastUploadTime(const AppSettings& settings) {
    if (settings.driveLastUpload.isEmpty()) return std::nullopt;
    return tryParseDateTime(settings.driveLastUpload);
}

std::unique_ptr<FutureProvider<std::vector<DriveBackupFile>>> DriveBackupsProviderTag::create(
    AppScope& scope) {
    return makeScopedProvider<std::vector<DriveBackupFile>>(
        scope, {}, [](ScopeRef scope) -> QCoro::Task<std::vector<DriveBackupFile>> {
            auto reading = settingsProvider(*scope).read();
            const AppSettings settings = co_await std::move(reading);
            // The settings are checked first, so an unlinked shop costs neither a look for the
            // account nor a request.
            if (!isDriveLinked(settings)) co_return std::vector<DriveBackupFile>{};
            auto looking = driveAccountHereProvider(*scope).read();
            // Restored settings can name an account that is not stored here: they pass the check
            // above, yet the list stays empty and Drive is not asked.
            if (!co_await std::move(looking)) co_return std::vector<DriveBackupFile>{};
            auto listing = listDriveBackups();
            co_return co_await std::move(listing);
        });
}

FutureProvider<std::vector<DriveBackupFile>>& driveBackupsProvider(AppScope& scope) {
    return scope.provider<DriveBackupsProviderTag>();
}

std::unique_ptr<FutureProvider<bool>> DriveAccountHereProviderTag::create(AppScope& scope) {
    return makeScopedProvider<bool>(scope, {}, [](ScopeRef) -> QCoro::Task<bool> {
        auto loading = loadDriveAccount();
        const std::optional<DriveAccount> account = co_await std::move(loading);
        co_return account.has_value();
    });
}

FutureProvider<bool>& driveAccountHereProvider(AppScope& scope) {
    return scope.provider<DriveAccountHereProviderTag>();
}

bool isDriveLinkedHere(const AppSettings& settings, bool accountHere) {
    return isDriveLinked(settings) && accountHere;
}

std::unique_ptr<FutureProvider<QString>> RecencyNoticeProviderTag::create(AppScope& scope) {
    return makeScopedProvider<QString>(
        scope, {&dataRevisionProvider(scope)}, [](ScopeRef scope) -> QCoro::Task<QString> {
            auto reading = loadSettingsMap(scope->database());
            const SettingsMap stored = co_await std::move(reading);
            // A key that was never written gives an empty string, the same as a notice that was
            // cleared.
            co_return stored.value(QString::fromLatin1(driveRecencyNoticeKey)).trimmed();
        });
}

FutureProvider<QString>& recencyNoticeProvider(AppScope& scope) {
    return scope.provider<RecencyNoticeProviderTag>();
}
