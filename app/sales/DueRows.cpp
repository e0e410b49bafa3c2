#include "sales/DueRows.h"

#include <QHash>
#include <QSet>

#include "data/AppDatabase.h"
#include "data/DateTimeValues.h"
#include "data/Db.h"
#include "data/FieldValues.h"
#include "data/LocalDateTimeMemo.h"
#include "data/RowReaders.h"
#include "data/Schema.h"

namespace {

const QString& partiesSql() {
    static const QString sql =
        QStringLiteral("SELECT ") + schema::contracts().qualifiedColumnsSql() +
        QStringLiteral(", ") + schema::customers().qualifiedColumnsSql() +
        QStringLiteral(
            " FROM contracts INNER JOIN customers ON customers.id = contracts.customer_id"
            " WHERE contracts.id IN (SELECT value FROM json_each(?))");
    return sql;
}

// The open months are read first, alone; their contracts and customers then once each, in a
// second statement. A shop with years of history has thousands of open months over fewer
// contracts, and a single join would hand over (and turn into text) every customer column
// again for every month.
std::vector<DueRow> readDueRows(Db& db, const QString& monthsSql, const Db::Binds& binds) {
    static const std::size_t customerAt = schema::contracts().columns.size();

    std::vector<InstallmentRow> months;
    QSet<std::int64_t> contractIds;
    QString idList = QStringLiteral("[");
    LocalDateTimeMemo dates;
    db.queryEach(monthsSql, binds, [&](const ResultRow& row) {
        months.push_back(readInstallmentRow(row, dates));
        const std::int64_t id = months.back().contractId;
        if (contractIds.contains(id)) return;
        contractIds.insert(id);
        if (idList.size() > 1) idList += QLatin1Char(',');
        idList += QString::number(id);
    });
    if (months.empty()) return {};
    idList += QLatin1Char(']');

    // The parties in a list, found by contract id through a table of small entries: a table
    // holding the rows themselves moves them all each time it grows.
    std::vector<std::pair<Contract, Customer>> parties;
    parties.reserve(static_cast<std::size_t>(contractIds.size()));
    QHash<std::int64_t, std::size_t> partyAt;
    partyAt.reserve(contractIds.size());
    db.queryEach(partiesSql(), {idList}, [&](const ResultRow& joined) {
        Contract contract = readContractRowAt(joined, 0);
        partyAt.insert(contract.id, parties.size());
        parties.emplace_back(std::move(contract), readCustomerRowAt(joined, customerAt));
    });

    // A month whose contract or customer is gone is left out, as the join would.
    std::vector<DueRow> out;
    out.reserve(months.size());
    for (auto& month : months) {
        const auto it = partyAt.constFind(month.contractId);
        if (it == partyAt.constEnd()) continue;
        const auto& [contract, customer] = parties[*it];
        out.push_back({contract, customer, std::move(month)});
    }
    return out;
}

const QString& monthColumnsSql() {
    static const QString sql =
        QStringLiteral("SELECT ") + schema::installmentRows().qualifiedColumnsSql();
    return sql;
}

const QString& monthsSql() {
    static const QString sql =
        monthColumnsSql() +
        QStringLiteral(
            " FROM installment_rows"
            " INNER JOIN contracts ON contracts.id = installment_rows.contract_id");
    return sql;
}

// The months of the active contracts, reached from the contracts through the contract index:
// in a shop with years of history most months belong to finished contracts, and a scan of all
// months reads several times as many.
const QString& activeContractMonthsSql() {
    static const QString sql = QStringLiteral(
        " FROM contracts CROSS JOIN installment_rows"
        " ON installment_rows.contract_id = contracts.id");
    return sql;
}

// The open months due by the bound. The unary plus keeps SQLite off the due-date index: in a
// shop with years of history nearly every month is due before the bound, and walking that
// index costs several times the way through the contracts and a sort of the few open months.
const QString& dueConditionsSql() {
    static const QString sql = QStringLiteral(
        " WHERE contracts.status = ?2"
        " AND installment_rows.settled = 0"
        " AND +installment_rows.due_date <= ?1"
        " AND installment_rows.amount_paid < installment_rows.amount_due");
    return sql;
}

// Months of one due date come in the order they were written.
const QString& dueOrderSql() {
    static const QString sql =
        QStringLiteral(" ORDER BY +installment_rows.due_date ASC, installment_rows.id ASC");
    return sql;
}

}  // namespace

namespace dueStatements {

const QString& months() {
    static const QString sql =
        monthColumnsSql() + activeContractMonthsSql() + dueConditionsSql() + dueOrderSql();
    return sql;
}

// The months of the list are gathered once, as two small integers each, and both the count and
// the first rows are taken from that: a count over the whole list beside each row would keep
// and sort every row. The customers are checked against the list of their ids, read once in
// order: a lookup per contract, among the pages of the months streaming past, reads the
// customer pages again and again.
const QString& firstMonthIds() {
    static const QString sql = QStringLiteral(
                                   "WITH due AS MATERIALIZED (SELECT installment_rows.id,"
                                   " installment_rows.due_date") +
                               activeContractMonthsSql() + dueConditionsSql() +
                               QStringLiteral(
                                   " AND +contracts.customer_id IN (SELECT +id FROM customers))"
                                   " SELECT id, (SELECT COUNT(*) FROM due) FROM due"
                                   " ORDER BY due_date ASC, id ASC LIMIT ?3");
    return sql;
}

const QString& monthsOfIds() {
    static const QString sql =
        monthsSql() +
        QStringLiteral(" WHERE installment_rows.id IN (SELECT value FROM json_each(?))") +
        dueOrderSql();
    return sql;
}

const QString& parties() {
    return partiesSql();
}

const QString& promised() {
    static const QString sql =
        monthsSql() + QStringLiteral(
                          " WHERE installment_rows.promised_at IS NOT NULL"
                          " AND installment_rows.promised_at <= ?"
                          " AND installment_rows.settled = 0"
                          " AND installment_rows.written_off = 0"
                          " AND installment_rows.amount_paid < installment_rows.amount_due"
                          " AND contracts.status = ?"
                          " ORDER BY installment_rows.promised_at ASC");
    return sql;
}

}  // namespace dueStatements

std::vector<DueRow> dueRowsUntil(Db& db, const QDateTime& bound) {
    return readDueRows(db, dueStatements::months(),
                       {unixSecondsOf(bound), toSqlValue(ContractStatusKind::active)});
}

DueRowsPage firstDueRowsUntil(Db& db, const QDateTime& bound, std::int64_t limit) {
    DueRowsPage page;
    QString idList = QStringLiteral("[");
    db.queryEach(dueStatements::firstMonthIds(),
                 {unixSecondsOf(bound), toSqlValue(ContractStatusKind::active), limit},
                 [&](const ResultRow& row) {
                     if (idList.size() > 1) idList += QLatin1Char(',');
                     idList += QString::number(std::get<std::int64_t>(row.at(0)));
                     page.total = std::get<std::int64_t>(row.at(1));
                 });
    if (page.total == 0) return page;
    idList += QLatin1Char(']');
    page.rows = readDueRows(db, dueStatements::monthsOfIds(), {idList});
    return page;
}

std::vector<DueRow> promisedRowsUntil(Db& db, const QDateTime& bound) {
    return readDueRows(db, dueStatements::promised(),
                       {unixSecondsOf(bound), toSqlValue(ContractStatusKind::active)});
}

QFuture<std::vector<DueRow>> dueRowsUntil(AppDatabase& database, const QDateTime& bound) {
    return database.run([bound](Db& db) { return dueRowsUntil(db, bound); });
}

QFuture<std::vector<DueRow>> promisedRowsUntil(AppDatabase& database, const QDateTime& bound) {
    return database.run([bound](Db& db) { return promisedRowsUntil(db, bound); });
}

QFuture<DueRowsPage> firstDueRowsUntil(AppDatabase& database, const QDateTime& bound,
                                       std::int64_t limit) {
    return database.run([bound, limit](Db& db) { return firstDueRowsUntil(db, bound, limit); });
}
