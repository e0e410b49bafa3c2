/*
 * Gathers a contract, its customer, its schedule and its payments into one bundle and adds the
 * figures derived from them. One path loads a single contract by id; the other loads all contracts
 * of a customer, reading each table once and dealing the rows out to the bundles. Both finish in
 * completeBundle, so the derived figures follow the same rules whichever way a bundle was loaded.
 * The AppDatabase overload runs the single load as a database job.
 */
#include "engine/ContractBundle.h"

#include <algorithm>

#include "data/AppDatabase.h"
#include "data/Errors.h"
#include "data/LocalDateTimeMemo.h"
#include "data/QueryHelpers.h"
#include "data/RowReaders.h"
#include "engine/PaymentQueries.h"
#include "engine/PaymentTotals.h"
#include "engine/RescheduleClosed.h"
#include "engine/SafeMath.h"

namespace {

// The parts of a bundle worked out from its contract's months and payments.
void completeBundle(Db& db, ContractBundle& b, const LateFeeSettings& lateFeeRule,
                    const QDateTime& today) {
    // The contract, rows and payments must already be complete here, because each figure below is
    // computed from them once and not updated afterwards. The late fees also need the payment
    // totals, so those come first.
    b.closedByReschedule = monthsClosedByReschedule(db, b.contract.id, b.rows);
    b.stats = computeContractStats(b.rows, today);
    const PaymentTotals totals = totalPayments(b.payments);
    b.received = totals.received;
    b.lateFees = lateFeesOfContract(totals.lateFees, lateFeeRule, b.rows, today);
}

// Finds the bundle of each contract id of a read that comes by contract id ascending, as the
// bundles are.
struct BundleCursor {
    // Held by reference: the vector must not grow or be reordered while a cursor is in use.
    std::vector<ContractBundle>& bundles;
    std::size_t next = 0;
    // The position only moves forward, so a whole read costs one pass over the bundles. With
    // bundles 3 and 7, a row of contract 5 moves on to 7 and answers null, and a following row of
    // 7 is still found; a row of 3 after that would be missed.
    ContractBundle* operator()(std::int64_t contractId) {
        while (next < bundles.size() && bundles[next].contract.id < contractId) ++next;
        return next < bundles.size() && bundles[next].contract.id == contractId ? &bundles[next]
                                                                                : nullptr;
    }
};

}  // namespace

ContractBundle loadContractBundle(Db& db, std::int64_t contractId,
                                  const LateFeeSettings& lateFeeRule, const QDateTime& today) {
    ContractBundle b;
    std::optional<Contract> contract = contractById(db, contractId);
    // A missing contract or customer ends the load with a message, so no half-filled bundle is
    // answered.
    if (!contract) throw AppError(QStringLiteral("العقد مش موجود"));
    std::optional<Customer> customer = customerById(db, contract->customerId);
    if (!customer) throw AppError(QStringLiteral("العميل مش موجود"));
    b.contract = std::move(*contract);
    b.customer = std::move(*customer);
    for (const auto& r : installmentsOfContract(db, contractId))
        b.rows.push_back(scheduleRowFromInstallmentRow(r));
    b.payments = paymentsOfContractNewest(db, contractId);
    completeBundle(db, b, lateFeeRule, today);
    return b;
}

std::vector<ContractBundle> loadCustomerContractBundles(Db& db, const Customer& customer,
                                                        const LateFeeSettings& lateFeeRule,
                                                        const QDateTime& today) {
    std::vector<ContractBundle> bundles;
    const Db::Binds byCustomer = {customer.id};
    db.queryEach(QStringLiteral("SELECT * FROM contracts WHERE customer_id = ? ORDER BY id ASC"),
                 byCustomer, [&](const ResultRow& r) {
                     ContractBundle& b = bundles.emplace_back();
                     b.contract = readContractRow(r);
                     b.customer = customer;
                 });
    // Without contracts the two reads below could find nothing.
    if (bundles.empty()) return bundles;
    LocalDateTimeMemo memo;
    BundleCursor bundleOf{bundles};
    // The order by contract_id is what BundleCursor relies on; the order by number then keeps each
    // schedule in month order.
    db.queryEach(QStringLiteral("SELECT * FROM installment_rows WHERE contract_id IN (SELECT id "
                                "FROM contracts WHERE customer_id = ?) ORDER BY contract_id "
                                "ASC, number ASC"),
                 byCustomer, [&](const ResultRow& r) {
                     const InstallmentRow row = readInstallmentRow(r, memo);
                     if (ContractBundle* b = bundleOf(row.contractId))
                         b->rows.push_back(scheduleRowFromInstallmentRow(row));
                 });
    // A new cursor is needed because the first has already moved past the earlier bundles, while
    // this read starts again from the lowest contract id. Within a contract the payments come
    // newest first.
    BundleCursor paymentBundleOf{bundles};
    db.queryEach(QStringLiteral("SELECT * FROM payments WHERE contract_id IN (SELECT id FROM "
                                "contracts WHERE customer_id = ?) ORDER BY contract_id ASC, "
                                "paid_at DESC"),
                 byCustomer, [&](const ResultRow& r) {
                     Payment p = readPaymentRow(r);
                     if (ContractBundle* b = paymentBundleOf(p.contractId))
                         b->payments.push_back(std::move(p));
                 });
    // Runs only after both reads, when each bundle has all its rows and payments.
    for (ContractBundle& b : bundles) completeBundle(db, b, lateFeeRule, today);
    return bundles;
}

bool wasClosedByReschedule(const ContractBundle& bundle, std::int64_t number) {
    // A binary search gives right answers only while closedByReschedule is in ascending order. An
    // empty list answers false.
    return std::binary_search(bundle.closedByReschedule.begin(), bundle.closedByReschedule.end(),
                              number);
}

QFuture<ContractBundle> loadContractBundle(AppDatabase& database, std::int64_t contractId,
                                           const LateFeeSettings& lateFeeRule,
                                           const QDateTime& today) {
    return database.run(
        [=](Db& db) { return loadContractBundle(db, contractId, lateFeeRule, today); });
}
