/*
 * Runs the queries for contracts, customers, installments and app users, and turns result rows
 * into row objects in two ways. The lookups by id or code go through singleRow, which takes a
 * whole result and hands its one row to a reader. The stepped readers take a statement in mid-step
 * instead: the caller selects with columnListOf, and steppedRow finds each field by counting from
 * first, so the select list and RowMeta must keep the same column order. Writes gather column
 * values and leave the statement to Db.
 */
#include "data/QueryHelpers.h"

#include <sqlite3.h>

#include <QStringList>
#include <algorithm>

#include "data/FieldValues.h"
#include "data/LocalDateTimeMemo.h"
#include "data/RowMeta.h"
#include "data/RowOps.h"
#include "data/RowReaders.h"
#include "data/Schema.h"

namespace {

// One field from the column at position at of the stepped row, of SQLite type type: the
// expected kinds read by their own call, anything else (a NULL where none is taken, another
// kind) left to fromSqlValue over the column's value, which converts or refuses as every
// reader does.
template <class T, class DateTimeOf>
T steppedField(const SqliteStatement& row, int at, int type, const QString& column,
               DateTimeOf& dateTimeOf) {
    // A NULL ends here for a nullable field; any other value is read as the wrapped type, so it
    // meets the same checks as in a field that takes no null.
    if constexpr (isOptional<T>) {
        if (type == SQLITE_NULL) return std::nullopt;
        return steppedField<typename T::value_type>(row, at, type, column, dateTimeOf);
    } else if constexpr (std::is_same_v<T, QString>) {
        if (type == SQLITE_TEXT) return row.textAt(at);
    } else if constexpr (std::is_same_v<T, QDateTime>) {
        if (type == SQLITE_INTEGER) return dateTimeOf(row.integerAt(at));
    } else if constexpr (!std::is_same_v<T, double>) {
        // Whole numbers, flags and enumerations: the integer's own checks.
        if (type == SQLITE_INTEGER) return fromSqlValue<T>(SqlValue(row.integerAt(at)), column);
    }
    // A double has no branch above and comes here whatever its stored type, so a whole number in a
    // real column is left to fromSqlValue too.
    return fromSqlValue<T>(row.valueAt(at), column);
}

template <class Row, class DateTimeOf>
Row steppedRow(const SqliteStatement& row, int first, DateTimeOf dateTimeOf) {
    const auto& columns = RowMeta<Row>::table().columns;
    return buildRow<Row>([&](const ColumnDef& column, auto type) {
        using T = typename decltype(type)::type;
        // The position comes from the address of column, so buildRow must pass a reference into
        // columns and not a copy. With first = 16, the third column lies 2 past the start and is
        // read from 18.
        const int at = first + static_cast<int>(&column - columns.data());
        return steppedField<T>(row, at, row.typeAt(at), column.name, dateTimeOf);
    });
}

// Fetches the whole result so that a second match is seen and refused; stopping at the first row
// would hide it.
template <class Row, class Reader>
std::optional<Row> singleRow(Db& db, const QString& sql, const Db::Binds& binds, Reader read) {
    const auto rows = db.query(sql, binds);
    if (rows.empty()) return std::nullopt;
    if (rows.size() > 1) throw StateError(QStringLiteral("Too many elements"));
    // A function passed as a value loses its default arguments, so the reader's second one is
    // spelled out.
    return read(rows.front(), QString());
}

}  // namespace

std::int64_t int64OrZero(const SqlValue& value) {
    if (const auto* n = std::get_if<std::int64_t>(&value)) return *n;
    return 0;
}

std::size_t rowCountBound(Db& db, const TableDef& table, std::int64_t trusted) {
    // max(id) over an empty table still gives one row, holding NULL, so get_if finds no integer
    // and the answer is 0. With trusted = 1000, a highest id of 40 gives 40 and one of 5000 gives
    // 1000. The table needs a column named id.
    const std::optional<ResultRow> row =
        db.queryOne(QStringLiteral("SELECT max(id) FROM \"") + table.name + QStringLiteral("\""));
    const auto* top = row ? std::get_if<std::int64_t>(&row->at(0)) : nullptr;
    return top && *top > 0 ? static_cast<std::size_t>(std::min(*top, trusted)) : 0;
}

QString columnListOf(const TableDef& table, const QString& qualifier) {
    const QString before = qualifier.isEmpty() ? QString() : qualifier + QLatin1Char('.');
    QStringList names;
    names.reserve(static_cast<qsizetype>(table.columns.size()));
    for (const ColumnDef& column : table.columns) names << before + column.name;
    return names.join(QStringLiteral(", "));
}

int columnPosition(const TableDef& table, QStringView name) {
    for (std::size_t i = 0; i < table.columns.size(); ++i)
        if (table.columns[i].name == name) return static_cast<int>(i);
    throw StateError(QStringLiteral("no column %1 in %2").arg(name, table.name));
}

Customer steppedCustomer(const SqliteStatement& row, int first) {
    // A customer's creation is an instant of its own, seldom met again in a pass: the zone is
    // asked as the row readers ask it.
    return steppedRow<Customer>(row, first,
                                [](std::int64_t s) { return dateTimeFromUnixSeconds(s); });
}

InstallmentRow steppedInstallmentRow(const SqliteStatement& row, int first,
                                     LocalDateTimeMemo& memo) {
    // steppedRow takes the callable by value, but the copy refers to the same memo, so the memo is
    // shared by the rows of a pass.
    return steppedRow<InstallmentRow>(row, first, [&memo](std::int64_t s) {
        return memo.get(s, [s] { return dateTimeFromUnixSeconds(s); });
    });
}

std::vector<InstallmentRow> installmentsOfContract(Db& db, std::int64_t contractId) {
    std::vector<InstallmentRow> out;
    for (const auto& r :
         db.query(QStringLiteral("SELECT * FROM installment_rows WHERE contract_id = ? "
                                 "ORDER BY number ASC"),
                  {contractId}))
        out.push_back(readInstallmentRow(r));
    return out;
}

std::optional<Customer> customerById(Db& db, std::int64_t id) {
    return singleRow<Customer>(db, QStringLiteral("SELECT * FROM customers WHERE id = ?"), {id},
                               readCustomerRow);
}

std::optional<Contract> contractById(Db& db, std::int64_t id) {
    return singleRow<Contract>(db, QStringLiteral("SELECT * FROM contracts WHERE id = ?"), {id},
                               readContractRow);
}

std::optional<Contract> contractByLookupCode(Db& db, const QString& code) {
    if (code.isEmpty()) return std::nullopt;
    return singleRow<Contract>(db, QStringLiteral("SELECT * FROM contracts WHERE lookup_code = ?"),
                               {code}, readContractRow);
}

bool replaceAppUser(Db& db, const AppUser& user) {
    // id picks the row in the WHERE clause, so it is kept out of the assignments.
    ColumnValues set;
    for (auto& [column, value] : columnValues(user, /*nullsWritten=*/true))
        if (column != QLatin1String("id")) set.emplace_back(column, value);
    return db.update(schema::appUsers(), set, QStringLiteral("id = ?"), {user.id}) > 0;
}

std::int64_t insertAppUser(Db& db, const AppUsersCompanion& user) {
    return db.insert(schema::appUsers(), columnValues(user));
}

AppSettingsCompanion settingsCompanionFor(const QString& key, const QString& value) {
    AppSettingsCompanion c;
    c.key = key;
    c.value = value;
    return c;
}
