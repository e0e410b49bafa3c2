#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "data/Db.h"
#include "data/Schema.h"

// Database files as earlier versions of the program left them, rebuilt from the version
// history: version k holds the tables that existed then, each with its current columns minus
// those that later versions added, and the indexes made by then. Kept apart from the upgrade
// code on purpose, so the tests check that code against an independent account.
namespace oldversions {

// The version that created the table (1 for the first six tables).
int tableIntroducedIn(const QString& table);
// The version that added the column (1 when the table had it from its start).
int columnIntroducedIn(const QString& table, const QString& column);

// The columns that the upgrade adds to a table that existed at the version, in the order the
// upgrade adds them.
QStringList columnsAddedAfter(const QString& table, int version);

bool tableExistsAt(const QString& table, int version);
std::vector<const ColumnDef*> columnsAt(const TableDef& table, int version);
QString createSqlAt(const TableDef& table, int version);

// Writes a new file at path with the schema of that version (1..14) and its user version.
void buildDatabaseFile(const QString& path, int version);

// The columns of a table in file order, as PRAGMA table_info reports them.
QStringList columnNames(Db& db, const QString& table);
// The CREATE statement SQLite keeps for a table or an index; empty when there is none.
QString masterSql(Db& db, const QString& name);
int userVersion(Db& db);
int userVersionOfFile(const QString& path);

// Inserts one row as given, without any test of the program's own (the raw form an older
// program would have written); yields the new rowid.
std::int64_t insertRow(Db& db, const QString& table, const ColumnValues& values);

// Rows that every version can hold: a customer, a contract of his and three months.
struct SampleRows {
    std::int64_t customerId = 0;
    std::int64_t contractId = 0;
    std::vector<std::int64_t> monthIds;  // months 1..3
};
// Month 1 fully paid, month 2 partly paid, month 3 overpaid.
SampleRows insertSampleRows(Db& db);

}  // namespace oldversions
