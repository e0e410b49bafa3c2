/*
 * Removes a contract in steps whose order matters: read its rows, copy them into a JSON snapshot,
 * delete them, then write the audit entry that carries the snapshot. Reading comes first because
 * the statistics, the snapshot and the log sentence need rows that the deletes remove.
 * deleteContractBody relies on its caller for the transaction; one deleteContract overload
 * supplies it, and the other runs that overload through AppDatabase and hands back a QFuture.
 */
#include "engine/DeleteContract.h"

#include "data/AppDatabase.h"
#include "data/Companions.h"
#include "data/QueryHelpers.h"
#include "data/RowJson.h"
#include "data/Schema.h"
#include "engine/AuditLog.h"
#include "engine/ContractSnapshot.h"
#include "engine/ContractStats.h"
#include "engine/PaymentQueries.h"
#include "engine/PaymentTotals.h"
#include "engine/SafeMath.h"
#include "shell/Dates.h"
#include "shell/MoneyText.h"

std::optional<QString> deleteContractBody(Db& db, const QString& userName, std::int64_t contractId,
                                          const QDateTime& now) {
    const std::optional<Contract> contract = contractById(db, contractId);
    if (!contract) return QStringLiteral("العقد مش موجود");
    const std::optional<Customer> customer = customerById(db, contract->customerId);
    const std::vector<InstallmentRow> rows = installmentsOfContract(db, contractId);
    const std::vector<Payment> payments = paymentsOfContractNewest(db, contractId);

    const PaymentTotals totals = totalPayments(payments);
    const std::int64_t lateFees = totals.lateFees;
    const std::int64_t collected = totals.received;
    Schedule schedule;
    for (const auto& r : rows) schedule.push_back(scheduleRowFromInstallmentRow(r));
    const ContractStats stats = computeContractStats(schedule, todayOf(now));

    RowJson snapshot = RowJson::object();
    snapshot["contract"] = contractToJson(*contract);
    RowJson who = RowJson::object();
    // A contract whose customer row is not found can still be deleted; the id and name are then
    // stored as JSON null.
    who["id"] = customer ? RowJson(customer->id) : RowJson(nullptr);
    who["name"] = customer ? RowJson(customer->name.toStdString()) : RowJson(nullptr);
    snapshot["customer"] = who;
    RowJson rowList = RowJson::array();
    for (const auto& r : rows) rowList.push_back(installmentRowToJson(r));
    snapshot["rows"] = rowList;
    RowJson paymentList = RowJson::array();
    for (const auto& p : payments) paymentList.push_back(paymentToJson(p));
    snapshot["payments"] = paymentList;

    if (contract->lookupCode && contract->saleKind == SaleKind::installment) {
        // A code that is already queued is skipped instead of raising a uniqueness conflict.
        db.execute(
            QStringLiteral("INSERT OR IGNORE INTO lookup_deletions (lookup_code) VALUES (?)"),
            {*contract->lookupCode});
        // The insert above is plain SQL text, so the changed table is named here for whoever
        // watches it.
        db.notifyTableUpdates({{QStringLiteral("lookup_deletions"), UpdateKind::insert}});
    }
    // Rows that point to the contract go first and the contract last, so no step leaves a payment,
    // month or mark whose contract is gone.
    db.deleteWhere(schema::syncMarks(), QStringLiteral("contract_id = ?"), {contractId});
    db.deleteWhere(schema::payments(), QStringLiteral("contract_id = ?"), {contractId});
    db.deleteWhere(schema::installmentRows(), QStringLiteral("contract_id = ?"), {contractId});
    db.deleteWhere(schema::contracts(), QStringLiteral("id = ?"), {contractId});

    // Late fees plus collected payments, less the cost: fees of 50 and 900 collected against a
    // cost of 1000 give -50. The sentence then says loss and shows 50, as the word carries the
    // sign; a net of 0 is worded as profit.
    const std::int64_t net = safemath::sub(safemath::add(lateFees, collected), contract->cost);
    const QString details =
        QStringLiteral("حذف عقد «") + contract->deviceName + QStringLiteral("» — ") +
        (customer ? customer->name : QString()) + QStringLiteral(": اتحصّل ") +
        wholePounds(collected, true) + QStringLiteral(" من ") +
        wholePounds(safemath::add(contract->downPayment, contract->totalDeferred), true) +
        QStringLiteral(" (") + QString::number(stats.closedCount) + QStringLiteral(" من ") +
        QString::number(stats.rowCount) + QStringLiteral(" قسط)، التكلفة ") +
        wholePounds(contract->cost, true) + QStringLiteral("، ") +
        (net < 0 ? QStringLiteral("خسارة") : QStringLiteral("مكسب")) + QLatin1Char(' ') +
        wholePounds(net < 0 ? safemath::neg(net) : net, true);
    writeAuditEntry(db, QStringLiteral("delete_contract"), details, userName,
                    {.contractId = contractId, .snapshot = snapshotText(snapshot)});
    return std::nullopt;
}

std::optional<QString> deleteContract(Db& db, const QString& userName, std::int64_t contractId,
                                      const QDateTime& now) {
    return db.transaction([&] { return deleteContractBody(db, userName, contractId, now); });
}

QFuture<std::optional<QString>> deleteContract(AppDatabase& database, const QString& userName,
                                               std::int64_t contractId, const QDateTime& now) {
    // The lambda copies its arguments, because it may run after the caller's references have
    // ended.
    return database.run([=](Db& db) { return deleteContract(db, userName, contractId, now); });
}
