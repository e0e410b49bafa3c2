/*
 * Builds database files as earlier schema versions had them, by taking the current table
 * definitions and leaving out what the history table dates later than the version asked for.
 * buildDatabaseFile() goes through the tables, then the indexes, and stamps the version last. The
 * other functions read a file's schema back or fill it with rows, so that a test can compare what
 * stands before and after an upgrade. A new column or table needs its line in the history, or it
 * counts as present since version 1.
 */
#include "testkit/OldDatabases.h"

#include <stdexcept>

namespace oldversions {
namespace {

// One entry dates either a whole table or a single column, told apart by column being null.
struct Introduced {
    const char* table;
    const char* column;  // nullptr: the whole table
    int version;
};

// What each version brought, as the version history tells it.
const Introduced history[] = {
    {"app_users", nullptr, 2},
    {"installment_rows", "original_amount", 3},
    {"installment_rows", "settled", 3},
    {"installment_rows", "paid_at", 3},
    {"payments", "installment_number", 3},
    {"audit_log", nullptr, 4},
    {"contracts", "closed_at", 4},
    {"contracts", "closure_kind", 4},
    {"contracts", "write_off", 4},
    {"contracts", "sale_kind", 5},
    {"contracts", "lookup_code", 5},
    {"contracts", "synced_at", 5},
    {"sync_marks", nullptr, 5},
    {"app_users", "recovery_question", 6},
    {"app_users", "recovery_answer_hash", 6},
    {"app_users", "recovery_answer_salt", 6},
    {"installment_rows", "late_fee_paid", 7},
    {"installment_rows", "note", 8},
    {"installment_rows", "note_done", 8},
    {"app_users", "pin_fails", 10},
    {"app_users", "pin_locked_until", 10},
    {"extra_photos", nullptr, 11},
    {"lookup_deletions", nullptr, 12},
    {"audit_log", "undo_of", 13},
    {"installment_rows", "missed", 14},
    {"installment_rows", "written_off", 14},
    {"installment_rows", "written_off_at", 14},
    {"installment_rows", "promised_at", 15},
};

// The same version that brings contracts.lookup_code in the history.
constexpr int lookupIndexVersion = 5;
// The plain indexes come all together from this version on, so none of them may rest on a column
// introduced later.
constexpr int plainIndexesVersion = 9;

QString quoted(const QString& name) {
    return QLatin1Char('"') + name + QLatin1Char('"');
}

}  // namespace

// A table without an entry of its own counts as there from version 1, and so does an unknown name.
// Entries for its columns are passed over: contracts answers 1 although several of its columns
// came later.
int tableIntroducedIn(const QString& table) {
    for (const Introduced& i : history)
        if (!i.column && table == QLatin1String(i.table)) return i.version;
    return 1;
}

// The answer is about the column alone: an unlisted column of app_users gives 1 although that
// table came in version 2, so callers ask tableExistsAt() first.
int columnIntroducedIn(const QString& table, const QString& column) {
    for (const Introduced& i : history)
        if (i.column && table == QLatin1String(i.table) && column == QLatin1String(i.column))
            return i.version;
    return 1;
}

// Lists columns in history order, without those that came with a whole new table. For contracts
// after version 4 it gives sale_kind, lookup_code and synced_at.
QStringList columnsAddedAfter(const QString& table, int version) {
    QStringList out;
    for (const Introduced& i : history)
        if (i.column && i.version > version && table == QLatin1String(i.table))
            out << QString::fromLatin1(i.column);
    return out;
}

bool tableExistsAt(const QString& table, int version) {
    return tableIntroducedIn(table) <= version;
}

// The pointers lead into table.columns, so the table must outlive the result. The columns keep the
// order of the current definition.
std::vector<const ColumnDef*> columnsAt(const TableDef& table, int version) {
    std::vector<const ColumnDef*> out;
    for (const ColumnDef& c : table.columns)
        if (columnIntroducedIn(table.name, c.name) <= version) out.push_back(&c);
    return out;
}

QString createSqlAt(const TableDef& table, int version) {
    QStringList defs;
    for (const ColumnDef* c : columnsAt(table, version)) defs << c->definitionSql();
    QString sql = QStringLiteral("CREATE TABLE ") + quoted(table.name) + QStringLiteral(" (") +
                  defs.join(QStringLiteral(", "));
    // SQLite allows AUTOINCREMENT only within a column's own PRIMARY KEY definition, so such a
    // table gets no separate clause. For the others the first key column is written, and
    // primaryKey must not be empty.
    if (!table.hasAutoincrement())
        sql +=
            QStringLiteral(", PRIMARY KEY (") + quoted(table.primaryKey.front()) + QLatin1Char(')');
    return sql + QStringLiteral(");");
}

void buildDatabaseFile(const QString& path, int version) {
    // Checked before the file is opened, so a refused version leaves the path untouched.
    if (version < 1 || version > 14) throw std::invalid_argument("versions 1 to 14 only");
    Db db = Db::open(path);
    // The statements have no IF NOT EXISTS, so the path should not already hold these tables.
    for (const TableDef* table : schema::allTables())
        if (tableExistsAt(table->name, version)) db.execute(createSqlAt(*table, version));
    if (version >= lookupIndexVersion) db.execute(schema::lookupCodeIndexSql());
    if (version >= plainIndexesVersion)
        for (const QString& sql : schema::plainIndexSql()) db.execute(sql);
    db.execute(QStringLiteral("PRAGMA user_version = %1").arg(version));
}

QStringList columnNames(Db& db, const QString& table) {
    QStringList names;
    for (const ResultRow& row :
         db.query(QStringLiteral("SELECT name FROM pragma_table_info(?)"), {table}))
        names << std::get<QString>(row.at(0));
    return names;
}

QString masterSql(Db& db, const QString& name) {
    const auto row =
        db.queryOne(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = ?"), {name});
    if (!row) return {};
    // The sql column is NULL for indexes SQLite makes by itself; they give an empty text, as a
    // missing name does.
    const auto* text = std::get_if<QString>(&row->at(0));
    return text ? *text : QString();
}

int userVersion(Db& db) {
    return static_cast<int>(
        std::get<std::int64_t>(db.queryOne(QStringLiteral("PRAGMA user_version"))->at(0)));
}

int userVersionOfFile(const QString& path) {
    Db db = Db::open(path);
    return userVersion(db);
}

// Names go into the text and values are bound, both in the order of values: two columns a and b
// give ("a", "b") VALUES (?, ?). At least one value is needed, as SQLite refuses an empty column
// list. Columns not named take their defaults.
std::int64_t insertRow(Db& db, const QString& table, const ColumnValues& values) {
    QStringList names, marks;
    std::vector<SqlValue> binds;
    for (const auto& [name, value] : values) {
        names << quoted(name);
        marks << QStringLiteral("?");
        binds.push_back(value);
    }
    db.execute(QStringLiteral("INSERT INTO ") + quoted(table) + QStringLiteral(" (") +
                   names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
                   marks.join(QStringLiteral(", ")) + QLatin1Char(')'),
               binds);
    return db.lastInsertRowid();
}

// Uses only columns that have no entry in the history, so the same rows fit a file of any version.
// The sums agree: cost 800000 plus 25% is 1000000, less 100000 down leaves 900000, in three months
// of 300000. Parents are inserted first because their row ids go into the children.
SampleRows insertSampleRows(Db& db) {
    using V = SqlValue;
    SampleRows rows;
    rows.customerId = insertRow(db, QStringLiteral("customers"),
                                {{QStringLiteral("name"), V(QStringLiteral("أحمد"))}});
    rows.contractId = insertRow(db, QStringLiteral("contracts"),
                                {{QStringLiteral("customer_id"), V(rows.customerId)},
                                 {QStringLiteral("device_name"), V(QStringLiteral("تلاجة"))},
                                 {QStringLiteral("sale_date"), V(std::int64_t{1700000000})},
                                 {QStringLiteral("cost"), V(std::int64_t{800000})},
                                 {QStringLiteral("margin_type"), V(std::int64_t{0})},
                                 {QStringLiteral("margin_value"), V(25.0)},
                                 {QStringLiteral("margin"), V(std::int64_t{200000})},
                                 {QStringLiteral("cash_price"), V(std::int64_t{1000000})},
                                 {QStringLiteral("down_payment"), V(std::int64_t{100000})},
                                 {QStringLiteral("financed"), V(std::int64_t{900000})},
                                 {QStringLiteral("interest_mode"), V(std::int64_t{0})},
                                 {QStringLiteral("interest_value"), V(0.0)},
                                 {QStringLiteral("interest_amount"), V(std::int64_t{0})},
                                 {QStringLiteral("total_deferred"), V(std::int64_t{900000})},
                                 {QStringLiteral("months"), V(std::int64_t{3})},
                                 {QStringLiteral("installment_amount"), V(std::int64_t{300000})},
                                 {QStringLiteral("due_day"), V(std::int64_t{5})}});
    // Against 300000 due, the months are paid in full, in part, and over by 50000, so an upgrade
    // meets all three cases.
    const std::int64_t paid[] = {300000, 100000, 350000};
    for (int n = 1; n <= 3; ++n) {
        // Due dates lie 30 days (2592000 seconds) apart: month 1 falls on 1702592000.
        rows.monthIds.push_back(
            insertRow(db, QStringLiteral("installment_rows"),
                      {{QStringLiteral("contract_id"), V(rows.contractId)},
                       {QStringLiteral("number"), V(std::int64_t{n})},
                       {QStringLiteral("due_date"), V(std::int64_t{1700000000 + n * 2592000})},
                       {QStringLiteral("amount_due"), V(std::int64_t{300000})},
                       {QStringLiteral("amount_paid"), V(paid[n - 1])}}));
    }
    return rows;
}

}  // namespace oldversions
