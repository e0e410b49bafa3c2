#include "sales/DueRows.h"

#include <QHash>
#include <QSet>

#include "data/AppDatabase.h"
#include "data/DateTimeValues.h"
#include "data/Db.h"
#include "data/FieldValues.h"
#include "data/RowReaders.h"
#include "data/Schema.h"

namespace {

// The open months are read first, alone; their contracts and customers then once each, in a
// second statement. A shop with years of history has thousands of open months over fewer
// contracts, and a single join would hand over (and turn into text) every customer column
// again for every month. The months' statement takes the bound, then the status of the
// contracts whose months count (active).
std::vector<DueRow> readDueRows(Db& db, const QString& monthsSql, const QDateTime& bound) {
    static const QString partiesSql =
        QStringLiteral("SELECT ") + schema::contracts().qualifiedColumnsSql() +
        QStringLiteral(", ") + schema::customers().qualifiedColumnsSql() +
        QStringLiteral(
            " FROM contracts INNER JOIN customers ON customers.id = contracts.customer_id"
            " WHERE contracts.id IN (SELECT value FROM json_each(?))");
    static const std::size_t customerAt = schema::contracts().columns.size();

    std::vector<InstallmentRow> months;
    QSet<std::int64_t> contractIds;
    QString idList = QStringLiteral("[");
    const Db::Binds monthsBinds = {unixSecondsOf(bound), toSqlValue(ContractStatusKind::active)};
    db.queryEach(monthsSql, monthsBinds, [&](const ResultRow& row) {
        months.push_back(readInstallmentRow(row));
        const std::int64_t id = months.back().contractId;
        if (contractIds.contains(id)) return;
        contractIds.insert(id);
        if (idList.size() > 1) idList += QLatin1Char(',');
        idList += QString::number(id);
    });
    if (months.empty()) return {};
    idList += QLatin1Char(']');

    QHash<std::int64_t, std::pair<Contract, Customer>> parties;
    parties.reserve(contractIds.size());
    db.queryEach(partiesSql, {idList}, [&](const ResultRow& joined) {
        Contract contract = readContractRowAt(joined, 0);
        const std::int64_t id = contract.id;
        parties.emplace(id, std::move(contract), readCustomerRowAt(joined, customerAt));
    });

    // A month whose contract or customer is gone is left out, as the join would.
    std::vector<DueRow> out;
    out.reserve(months.size());
    for (auto& month : months) {
        const auto it = parties.constFind(month.contractId);
        if (it == parties.constEnd()) continue;
        out.push_back({it->first, it->second, std::move(month)});
    }
    return out;
}

const QString& monthsSql() {
    static const QString sql =
        QStringLiteral("SELECT ") + schema::installmentRows().qualifiedColumnsSql() +
        QStringLiteral(
            " FROM installment_rows"
            " INNER JOIN contracts ON contracts.id = installment_rows.contract_id");
    return sql;
}

}  // namespace

// The unary plus keeps SQLite off the due-date index: in a shop with years of history nearly
// every month is due before the bound, and walking that index costs several times a plain scan
// of the table and a sort of the few open months.
std::vector<DueRow> dueRowsUntil(Db& db, const QDateTime& bound) {
    static const QString sql =
        monthsSql() + QStringLiteral(
                          " WHERE +installment_rows.due_date <= ?"
                          " AND installment_rows.settled = 0"
                          " AND installment_rows.amount_paid < installment_rows.amount_due"
                          " AND contracts.status = ?"
                          " ORDER BY +installment_rows.due_date ASC");
    return readDueRows(db, sql, bound);
}

std::vector<DueRow> promisedRowsUntil(Db& db, const QDateTime& bound) {
    static const QString sql =
        monthsSql() + QStringLiteral(
                          " WHERE installment_rows.promised_at IS NOT NULL"
                          " AND installment_rows.promised_at <= ?"
                          " AND installment_rows.settled = 0"
                          " AND installment_rows.written_off = 0"
                          " AND installment_rows.amount_paid < installment_rows.amount_due"
                          " AND contracts.status = ?"
                          " ORDER BY installment_rows.promised_at ASC");
    return readDueRows(db, sql, bound);
}

QFuture<std::vector<DueRow>> dueRowsUntil(AppDatabase& database, const QDateTime& bound) {
    return database.run([bound](Db& db) { return dueRowsUntil(db, bound); });
}

QFuture<std::vector<DueRow>> promisedRowsUntil(AppDatabase& database, const QDateTime& bound) {
    return database.run([bound](Db& db) { return promisedRowsUntil(db, bound); });
}
