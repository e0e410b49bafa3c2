/*
 * Reads a scope's settings and changes one for a test; the row is written before the revision
 * rises, so reads made after it find the new value.
 */
#include "testkit/ScopeSettings.h"

#include "security/SettingsProvider.h"
#include "security/SettingsStore.h"
#include "shell/AppScope.h"
#include "testkit/WorkerCalls.h"

AppSettings loadedSettings(AppScope& scope) {
    return readProvider(settingsProvider(scope));
}

void storeSettingAndRaise(AppScope& scope, const QString& key, const QString& value) {
    runOn(scope.database(), [=](Db& db) { writeSetting(db, key, value); });
    bumpDataRevision(scope);
}
