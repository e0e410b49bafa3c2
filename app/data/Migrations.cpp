/*
 * Brings a database file to the current schema when it is opened, steered by the version number
 * SQLite keeps in the file. The opening sequence reads that number, then creates or upgrades, then
 * runs the check before use, and writes the new number last. A throw in an earlier step therefore
 * leaves the old number in place, and the next opening takes the same path again.
 */
#include "data/Migrations.h"

#include "data/DatabaseTooNewError.h"
#include "data/Db.h"

namespace {

void createTable(Db& db, const TableDef& table) {
    db.execute(table.createSql());
}

bool add(Db& db, const TableDef& table, const char* column) {
    return addColumnIfMissing(db, table, table.columnOrThrow(QString::fromLatin1(column)));
}

}  // namespace

MigrationPlan buildMigrationPlan() {
    return MigrationPlan{&createSchema, &upgradeSchema, &checkBeforeOpen};
}

void createAllTables(Db& db) {
    for (const TableDef* table : schema::allTables()) createTable(db, *table);
}

void createLookupCodeIndex(Db& db) {
    db.execute(schema::lookupCodeIndexSql());
}

void createIndexes(Db& db) {
    for (const QString& sql : schema::plainIndexSql()) db.execute(sql);
}

// Tables come first, since an index can only be made on a table that exists.
void createSchema(Db& db) {
    createAllTables(db);
    createLookupCodeIndex(db);
    createIndexes(db);
}

void upgradeSchema(Db& db, int stored, int /*current*/) {
    db.transaction([&] { runUpgradeSteps(db, stored); });
}

// The tests are independent and run from oldest to newest, so a file at version 12 skips
// everything down to the undo_of step and runs that one and all after it. A new step belongs at
// the end with the next number.
void runUpgradeSteps(Db& db, int stored) {
    using namespace schema;
    if (stored < 2) createTable(db, appUsers());
    if (stored < 3) {
        const bool addedOriginalAmount = add(db, installmentRows(), "original_amount");
        add(db, installmentRows(), "settled");
        add(db, installmentRows(), "paid_at");
        add(db, payments(), "installment_number");
        // Filled only when the column was added just now, so that original amounts already in the
        // file are not overwritten. A row with 100 due and 100 paid gets original_amount 100 and
        // settled 1; with 40 paid, settled is not touched.
        if (addedOriginalAmount) {
            db.execute(QStringLiteral("UPDATE installment_rows SET original_amount = amount_due"));
            db.execute(QStringLiteral(
                "UPDATE installment_rows SET settled = 1 WHERE amount_paid >= amount_due"));
        }
    }
    if (stored < 4) {
        createTable(db, auditLog());
        add(db, contracts(), "closed_at");
        add(db, contracts(), "closure_kind");
        add(db, contracts(), "write_off");
    }
    if (stored < 5) {
        add(db, contracts(), "sale_kind");
        add(db, contracts(), "lookup_code");
        add(db, contracts(), "synced_at");
        createTable(db, syncMarks());
        createLookupCodeIndex(db);
    }
    if (stored < 6) {
        add(db, appUsers(), "recovery_question");
        add(db, appUsers(), "recovery_answer_hash");
        add(db, appUsers(), "recovery_answer_salt");
    }
    if (stored < 7) add(db, installmentRows(), "late_fee_paid");
    if (stored < 8) {
        add(db, installmentRows(), "note");
        add(db, installmentRows(), "note_done");
    }
    if (stored < 9) createIndexes(db);
    if (stored < 10) {
        add(db, appUsers(), "pin_fails");
        add(db, appUsers(), "pin_locked_until");
    }
    if (stored < 11) createTable(db, extraPhotos());
    if (stored < 12) createTable(db, lookupDeletions());
    if (stored < 13) add(db, auditLog(), "undo_of");
    if (stored < 14) {
        add(db, installmentRows(), "missed");
        add(db, installmentRows(), "written_off");
        add(db, installmentRows(), "written_off_at");
    }
    if (stored < 15) add(db, installmentRows(), "promised_at");
}

void checkBeforeOpen(Db& db, std::optional<int> stored, int current) {
    if (stored && *stored > current) throw DatabaseTooNewError(*stored, current);
    db.execute(QStringLiteral("PRAGMA foreign_keys = ON"));
}

bool columnNameMatches(const ResultRow& row, const QString& columnName) {
    const SqlValue name = row.value(QStringLiteral("name"));
    const auto* text = std::get_if<QString>(&name);
    return text && *text == columnName;
}

bool addColumnIfMissing(Db& db, const TableDef& table, const ColumnDef& column) {
    // SQLite refuses to add a column whose name the table already has, so the present columns are
    // read first.
    for (const ResultRow& row : db.query(table.tableInfoSql()))
        if (columnNameMatches(row, column.name)) return false;
    db.execute(table.addColumnSql(column));
    return true;
}

int readUserVersion(Db& db) {
    const auto row = db.queryOne(QStringLiteral("PRAGMA user_version;"));
    // No row or a value that is no integer reads as 0, the number SQLite gives a file whose
    // version was never set.
    if (!row || row->size() == 0) return 0;
    const auto* v = std::get_if<std::int64_t>(&row->at(0));
    return v ? static_cast<int>(*v) : 0;
}

void runOpeningSequence(Db& db, const MigrationPlan& plan) {
    const int stored = readUserVersion(db);
    // Version 0 becomes none, which selects the create step and skips the comparison with the
    // current version.
    const std::optional<int> storedOrNone = stored == 0 ? std::nullopt : std::optional<int>(stored);
    if (stored != schemaVersion && plan.beforeWriting) plan.beforeWriting();
    if (!storedOrNone)
        plan.onCreate(db);
    else if (stored != schemaVersion)
        plan.onUpgrade(db, stored, schemaVersion);
    // Runs at every opening, because the foreign key setting belongs to the connection and is not
    // stored in the file. A file that is too new throws here, before its version could be
    // overwritten with a lower one.
    plan.beforeOpen(db, storedOrNone, schemaVersion);
    if (stored != schemaVersion)
        db.execute(QStringLiteral("PRAGMA user_version = %1;").arg(schemaVersion));
}
