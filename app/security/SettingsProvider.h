#pragma once

#include <QFuture>

#include "security/AppSettings.h"
#include "shell/AppScope.h"

class AppDatabase;
class Db;

// Every app_settings row as key -> value text.
SettingsMap loadSettingsMap(Db& db);
QFuture<SettingsMap> loadSettingsMap(AppDatabase& database);

struct SettingsProviderTag {
    using Provider = FutureProvider<AppSettings>;
    static std::unique_ptr<Provider> create(AppScope& scope);
};

// The settings record of the scope, read again after every raise of the data revision.
FutureProvider<AppSettings>& settingsProvider(AppScope& scope);
