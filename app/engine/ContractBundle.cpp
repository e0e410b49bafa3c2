#include "engine/ContractBundle.h"

#include <algorithm>

#include "data/AppDatabase.h"
#include "data/Errors.h"
#include "data/QueryHelpers.h"
#include "engine/PaymentQueries.h"
#include "engine/PaymentTotals.h"
#include "engine/RescheduleClosed.h"
#include "engine/SafeMath.h"

ContractBundle loadContractBundle(Db& db, std::int64_t contractId,
                                  const LateFeeSettings& lateFeeRule, const QDateTime& today) {
    ContractBundle b;
    std::optional<Contract> contract = contractById(db, contractId);
    if (!contract) throw AppError(QStringLiteral("العقد مش موجود"));
    std::optional<Customer> customer = customerById(db, contract->customerId);
    if (!customer) throw AppError(QStringLiteral("العميل مش موجود"));
    b.contract = std::move(*contract);
    b.customer = std::move(*customer);
    for (const auto& r : installmentsOfContract(db, contractId))
        b.rows.push_back(scheduleRowFromInstallmentRow(r));
    b.closedByReschedule = monthsClosedByReschedule(db, contractId, b.rows);
    b.payments = paymentsOfContractNewest(db, contractId);
    b.stats = computeContractStats(b.rows, today);
    const PaymentTotals totals = totalPayments(b.payments);
    b.received = totals.received;
    b.lateFees = lateFeesOfContract(totals.lateFees, lateFeeRule, b.rows, today);
    return b;
}

bool wasClosedByReschedule(const ContractBundle& bundle, std::int64_t number) {
    return std::binary_search(bundle.closedByReschedule.begin(), bundle.closedByReschedule.end(),
                              number);
}

QFuture<ContractBundle> loadContractBundle(AppDatabase& database, std::int64_t contractId,
                                           const LateFeeSettings& lateFeeRule,
                                           const QDateTime& today) {
    return database.run(
        [=](Db& db) { return loadContractBundle(db, contractId, lateFeeRule, today); });
}
