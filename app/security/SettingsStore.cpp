/*
 * Stores settings as key/value rows of the app settings table. Both coroutines go through the
 * AppDatabase form, which hands the one-statement Db form to the database's run. They await the
 * write before raising the data revision, so providers that reload find the new value already
 * stored.
 */
#include "security/SettingsStore.h"

#include <QCoroFuture>
#include <QPointer>

#include "data/AppDatabase.h"
#include "data/Companions.h"
#include "data/QueryHelpers.h"
#include "data/Schema.h"
#include "security/AppSettings.h"
#include "shell/AppScope.h"
#include "shell/ScopedProvider.h"

void writeSetting(Db& db, const QString& key, const QString& value) {
    db.insertOrUpdateOnConflict(schema::appSettings(),
                                columnValues(settingsCompanionFor(key, value)));
}

QFuture<void> writeSetting(AppDatabase& database, const QString& key, const QString& value) {
    return database.run([key, value](Db& db) { writeSetting(db, key, value); });
}

QCoro::Task<void> saveSetting(AppScope& scope, QString key, QString value) {
    const ScopeRef guarded(scope);
    co_await writeSetting(scope.database(), key, value);
    bumpDataRevision(*guarded);
}

QCoro::Task<> setLookupSyncEnabled(AppScope& scope, bool enabled) {
    QPointer<AppScope> guarded(&scope);
    auto first = writeSetting(scope.database(), QString::fromLatin1(SettingKey::lookupSyncEnabled),
                              enabled ? QStringLiteral("true") : QStringLiteral("false"));
    co_await first;
    // The two writes are separate: if the scope is gone here, the first stays stored and
    // lookupSyncAsked is not written.
    if (!guarded) co_return;
    auto second =
        writeSetting(guarded->database(), QString::fromLatin1(SettingKey::lookupSyncAsked),
                     QStringLiteral("true"));
    co_await second;
    if (guarded) bumpDataRevision(*guarded);
}
