#pragma once

#include <QCoroTask>
#include <QFuture>
#include <QString>

class AppDatabase;
class AppScope;
class Db;

// Writes one setting: inserts the (key, value) row, or replaces the value of the row that
// already holds the key. One statement; it refreshes nothing.
void writeSetting(Db& db, const QString& key, const QString& value);
QFuture<void> writeSetting(AppDatabase& database, const QString& key, const QString& value);

// writeSetting on the scope's database, then one raise of the data revision, so the settings
// and every data provider load again. A failed write propagates and raises nothing.
QCoro::Task<void> saveSetting(AppScope& scope, QString key, QString value);

// Stores lookup_sync_enabled ("true" / "false"), then lookup_sync_asked = "true", then raises
// the data revision. Errors propagate.
QCoro::Task<> setLookupSyncEnabled(AppScope& scope, bool enabled);
