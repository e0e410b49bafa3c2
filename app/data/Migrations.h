#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "data/Schema.h"
#include "data/SqlValue.h"

class Db;

// The three steps that bring a database file to the current schema at its opening.
struct MigrationPlan {
    std::function<void(Db&)> onCreate;                                            // createSchema
    std::function<void(Db&, int stored, int current)> onUpgrade;                  // upgradeSchema
    std::function<void(Db&, std::optional<int> stored, int current)> beforeOpen;  // checkBeforeOpen
    // Asked before the opening writes anything (the create or upgrade step, the version); it
    // throws to hold the opening. Empty: nothing to ask.
    std::function<void()> beforeWriting = {};
};

MigrationPlan buildMigrationPlan();

// The create step, for a new file; not inside a transaction (each statement stands alone).
void createSchema(Db& db);
void createAllTables(Db& db);
void createLookupCodeIndex(Db& db);
void createIndexes(Db& db);

// The upgrade step: runUpgradeSteps inside one transaction, so all of it is written or none.
void upgradeSchema(Db& db, int stored, int current);
void runUpgradeSteps(Db& db, int stored);

// Refuses a file newer than this program (DatabaseTooNewError), then switches foreign keys on.
void checkBeforeOpen(Db& db, std::optional<int> stored, int current);

// Adds the column unless the table already has one of exactly that name; true when added.
bool addColumnIfMissing(Db& db, const TableDef& table, const ColumnDef& column);
// Whether one row of PRAGMA table_info names the column (exact, case-sensitive).
bool columnNameMatches(const ResultRow& tableInfoRow, const QString& columnName);

int readUserVersion(Db& db);

// What runs at the first statement of a connection: read the stored version, create or
// upgrade, check, and write the current version when it differs. A file at the current
// version is not written; any other asks beforeWriting first.
void runOpeningSequence(Db& db, const MigrationPlan& plan);
