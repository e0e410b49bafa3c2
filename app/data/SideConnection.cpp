/*
 * Opens a database file read-only, restricts what its schema may run, then serves calls that each
 * prepare, run and finalise one statement.
 */
#include "data/SideConnection.h"

#include <sqlite3.h>

#include "data/AppConnection.h"

SideConnection::SideConnection(const QString& path, bool privateCopy)
    : connection_(SqliteConnection::openReadOnly(path, privateCopy)) {
    sqlite3* handle = connection_.handle();
    int done = 0;
    // These switches belong to the connection, not the file, so they are set before any statement
    // can be prepared.
    sqlite3_db_config(handle, SQLITE_DBCONFIG_DEFENSIVE, 1, &done);
    sqlite3_db_config(handle, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, &done);
    sqlite3_db_config(handle, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, &done);
    sqlite3_db_config(handle, SQLITE_DBCONFIG_ENABLE_VIEW, 0, &done);
    sqlite3_db_config(handle, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, &done);
    connection_.setBusyTimeout(appBusyTimeoutMs);
}

std::vector<ResultRow> SideConnection::query(const QString& sql,
                                             const std::vector<SqlValue>& binds) {
    SqliteStatement statement(connection_, sql);
    // Throws StateError unless there is exactly one value per parameter.
    statement.bindAll(binds);
    std::vector<ResultRow> rows;
    while (statement.step()) rows.push_back(statement.row());
    return rows;
}

void SideConnection::vacuumInto(const QString& targetPath) {
    SqliteStatement statement(connection_, QStringLiteral("VACUUM INTO ?"));
    statement.bind(1, SqlValue(targetPath));
    // The copying happens inside step, which throws on failure, for instance when the target
    // already exists and is not empty.
    while (statement.step()) {
    }
}
