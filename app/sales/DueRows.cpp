#include "sales/DueRows.h"

#include <QHash>
#include <memory>

#include "data/AppDatabase.h"
#include "data/DateTimeValues.h"
#include "data/Db.h"
#include "data/RowReaders.h"
#include "data/Schema.h"

namespace {

// The columns of the three tables in schema order, each as "table"."column"; the select list
// of the joined queries.
QString joinedColumns() {
    QStringList parts;
    for (const TableDef* table :
         {&schema::installmentRows(), &schema::contracts(), &schema::customers()})
        for (const auto& column : table->columns)
            parts << QStringLiteral("\"%1\".\"%2\"").arg(table->name, column.name);
    return parts.join(QStringLiteral(", "));
}

std::shared_ptr<const std::vector<QString>> namesOf(const TableDef& table) {
    auto names = std::make_shared<std::vector<QString>>();
    for (const auto& column : table.columns) names->push_back(column.name);
    return names;
}

// Splits each joined result row into the rows of its three tables by position, so that each
// reader finds its columns under their own names. A contract (and its customer) that comes back
// on several months is read once and shared by them.
std::vector<DueRow> readDueRows(const std::vector<ResultRow>& rows) {
    static const auto rowNames = namesOf(schema::installmentRows());
    static const auto contractNames = namesOf(schema::contracts());
    static const auto customerNames = namesOf(schema::customers());
    const std::size_t contractAt = rowNames->size();
    const std::size_t customerAt = contractAt + contractNames->size();
    const auto slice = [](const ResultRow& joined, std::size_t at,
                          const std::shared_ptr<const std::vector<QString>>& names) {
        std::vector<SqlValue> values;
        values.reserve(names->size());
        for (std::size_t i = 0; i < names->size(); ++i) values.push_back(joined.at(at + i));
        return ResultRow(names, std::move(values));
    };
    QHash<std::int64_t, std::pair<Contract, Customer>> seen;
    std::vector<DueRow> out;
    out.reserve(rows.size());
    for (const auto& joined : rows) {
        const auto* contractId = std::get_if<std::int64_t>(&joined.at(contractAt));
        auto it = contractId ? seen.find(*contractId) : seen.end();
        if (it == seen.end()) {
            std::pair<Contract, Customer> parts{
                readContractRow(slice(joined, contractAt, contractNames)),
                readCustomerRow(slice(joined, customerAt, customerNames))};
            it = seen.insert(parts.first.id, std::move(parts));
        }
        out.push_back({it->first, it->second, readInstallmentRow(slice(joined, 0, rowNames))});
    }
    return out;
}

const QString& joinSql() {
    static const QString sql =
        QStringLiteral("SELECT ") + joinedColumns() +
        QStringLiteral(
            " FROM installment_rows"
            " INNER JOIN contracts ON contracts.id = installment_rows.contract_id"
            " INNER JOIN customers ON customers.id = contracts.customer_id");
    return sql;
}

}  // namespace

// The unary plus keeps SQLite off the due-date index: in a shop with years of history nearly
// every month is due before the bound, and walking that index costs several times a plain scan
// of the table and a sort of the few open months.
std::vector<DueRow> dueRowsUntil(Db& db, const QDateTime& bound) {
    static const QString sql =
        joinSql() + QStringLiteral(
                        " WHERE +installment_rows.due_date <= ?"
                        " AND installment_rows.settled = 0"
                        " AND installment_rows.amount_paid < installment_rows.amount_due"
                        " AND contracts.status = 0"
                        " ORDER BY +installment_rows.due_date ASC");
    return readDueRows(db.query(sql, {unixSecondsOf(bound)}));
}

std::vector<DueRow> promisedRowsUntil(Db& db, const QDateTime& bound) {
    static const QString sql =
        joinSql() + QStringLiteral(
                        " WHERE installment_rows.promised_at IS NOT NULL"
                        " AND installment_rows.promised_at <= ?"
                        " AND installment_rows.settled = 0"
                        " AND installment_rows.written_off = 0"
                        " AND installment_rows.amount_paid < installment_rows.amount_due"
                        " AND contracts.status = 0"
                        " ORDER BY installment_rows.promised_at ASC");
    return readDueRows(db.query(sql, {unixSecondsOf(bound)}));
}

QFuture<std::vector<DueRow>> dueRowsUntil(AppDatabase& database, const QDateTime& bound) {
    return database.run([bound](Db& db) { return dueRowsUntil(db, bound); });
}

QFuture<std::vector<DueRow>> promisedRowsUntil(AppDatabase& database, const QDateTime& bound) {
    return database.run([bound](Db& db) { return promisedRowsUntil(db, bound); });
}
