/*
 * Loads the app_settings table into a map on the database worker and parses it into the settings
 * record that the scope's provider holds. The provider depends on the data revision, so a raise of
 * it leads to a new load.
 */
#include "security/SettingsProvider.h"

#include <QCoroFuture>

#include "data/AppDatabase.h"
#include "shell/ScopedProvider.h"

SettingsMap loadSettingsMap(Db& db) {
    SettingsMap out;
    for (const ResultRow& row : db.query(QStringLiteral("SELECT key, value FROM app_settings"))) {
        const auto* key = std::get_if<QString>(&row.at(0));
        const auto* value = std::get_if<QString>(&row.at(1));
        // A row whose key or value is null or not text is left out, so parseSettings sees that
        // setting as absent.
        if (key && value) out.insert(*key, *value);
    }
    return out;
}

QFuture<SettingsMap> loadSettingsMap(AppDatabase& database) {
    return database.run([](Db& db) { return loadSettingsMap(db); });
}

std::unique_ptr<FutureProvider<AppSettings>> SettingsProviderTag::create(AppScope& scope) {
    return makeScopedProvider<AppSettings>(scope, {&scope.dataRevision()},
                                           [](ScopeRef scope) -> QCoro::Task<AppSettings> {
                                               auto map = loadSettingsMap(scope->database());
                                               // The query runs on the worker; parsing happens
                                               // after the coroutine resumes with the finished map.
                                               co_return parseSettings(co_await map);
                                           });
}

FutureProvider<AppSettings>& settingsProvider(AppScope& scope) {
    return scope.provider<SettingsProviderTag>();
}
