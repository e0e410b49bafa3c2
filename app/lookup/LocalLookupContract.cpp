/*
 * Assembles the record a customer sees from a stored contract, its customer, its installments and
 * the shop settings, all read through one Db. The rows are adjusted first, and both the totals and
 * the visible schedule are then taken from those adjusted rows, so the two agree. The overload
 * taking an AppDatabase hands the same work to database.run with a time fixed beforehand.
 */
#include "lookup/LocalLookupContract.h"

#include "data/AppDatabase.h"
#include "data/QueryHelpers.h"
#include "engine/ContractStats.h"
#include "engine/ScheduleRow.h"
#include "platform/Platform.h"
#include "security/SettingsProvider.h"

std::optional<LookupContract> buildLocalLookupContract(Db& db, std::int64_t contractId,
                                                       const QDateTime& now) {
    const std::optional<Contract> contract = contractById(db, contractId);
    if (!contract || !contract->lookupCode) return std::nullopt;
    const std::optional<Customer> customer = customerById(db, contract->customerId);
    if (!customer) return std::nullopt;

    Schedule rows;
    for (const InstallmentRow& stored : installmentsOfContract(db, contractId)) {
        ScheduleRow row = scheduleRowFromInstallmentRow(stored);
        // Must run before computeContractStats, so that the totals count the debt again. A row
        // with 100 due and 400 written off becomes 500 due, 0 written off and open.
        if (row.writtenOff > 0) {
            // The customer still owes a month the shop wrote off as a loss.
            row.amountDue += row.writtenOff;
            row.settled = false;
            row.writtenOff = 0;
        }
        rows.push_back(std::move(row));
    }
    const ContractStats stats = computeContractStats(rows, now);
    const SettingsMap settings = loadSettingsMap(db);

    LookupContract out;
    out.code = *contract->lookupCode;
    out.customerName = customer->name;
    out.itemName = contract->deviceName;
    out.monthsTotal = stats.rowCount;
    out.monthsPaid = stats.closedCount;
    out.installmentAmount = contract->installmentAmount;
    // A negative balance is shown as 0, so -50 from the stats becomes 0.
    out.remaining = std::max<std::int64_t>(stats.remaining, 0);
    if (stats.nextRow) out.nextDue = stats.nextRow->dueDate;
    // Takes the last row as installmentsOfContract ordered them; it does not search for the latest
    // date.
    if (!rows.empty()) out.endDate = rows.back().dueDate;
    out.overdue = stats.overdueAmount > 0;
    out.done = contract->status == ContractStatusKind::completed;
    out.contractTotal = contract->downPayment + contract->totalDeferred;
    out.downPayment = contract->downPayment;
    out.increase = contract->interestAmount;
    for (const ScheduleRow& row : rows) {
        LookupScheduleRow shown;
        shown.index = row.number;
        shown.due = row.dueDate;
        shown.amount = row.amountDue;
        shown.paid = row.amountPaid;
        // A row whose payment covers its due amount is shown as settled even if its flag is not
        // set: 500 paid of 500 is settled, 499 is not. A reopened write-off is compared against
        // its restored amount.
        shown.settled = row.settled || row.amountPaid >= row.amountDue;
        shown.paidAt = row.paidAt;
        out.rows.append(shown);
    }
    out.shopName = settings.value(QStringLiteral("business_name"));
    out.shopPhone = settings.value(QStringLiteral("business_phone"));
    out.updatedAt = now;
    return out;
}

QFuture<std::optional<LookupContract>> buildLocalLookupContract(AppDatabase& database,
                                                                std::int64_t contractId) {
    // Read before the work is queued, so the due figures and updatedAt refer to the moment of the
    // call, however long the job waits.
    const QDateTime now = Platform::clock().now();
    return database.run(
        [contractId, now](Db& db) { return buildLocalLookupContract(db, contractId, now); });
}
