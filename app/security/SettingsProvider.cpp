#include "security/SettingsProvider.h"

#include <QCoroFuture>

#include "data/AppDatabase.h"

SettingsMap loadSettingsMap(Db& db) {
    SettingsMap out;
    for (const ResultRow& row : db.query(QStringLiteral("SELECT key, value FROM app_settings"))) {
        const auto* key = std::get_if<QString>(&row.at(0));
        const auto* value = std::get_if<QString>(&row.at(1));
        if (key && value) out.insert(*key, *value);
    }
    return out;
}

QFuture<SettingsMap> loadSettingsMap(AppDatabase& database) {
    return database.run([](Db& db) { return loadSettingsMap(db); });
}

std::unique_ptr<FutureProvider<AppSettings>> SettingsProviderTag::create(AppScope& scope) {
    QPointer<AppScope> guarded(&scope);
    return std::make_unique<FutureProvider<AppSettings>>(
        [guarded]() -> QCoro::Task<AppSettings> {
            if (!guarded) throw StateError(QStringLiteral("the app scope is gone"));
            const SettingsMap map = co_await loadSettingsMap(guarded->database());
            co_return parseSettings(map);
        },
        std::vector<ProviderBase*>{&scope.dataRevision()});
}

FutureProvider<AppSettings>& settingsProvider(AppScope& scope) {
    return scope.provider<SettingsProviderTag>();
}
