/*
 * Builds what the customer file shows from his contract bundles. loadCustomerFileData reads the
 * row and the bundles, then hands both to customerFileData, which adds up the money in one pass.
 * The other functions work on bundles already loaded, without touching the database: they choose
 * where the collect button leads, which month opens its sheet and which payment carries an undo.
 */
#include "customers/CustomerFileData.h"

#include "data/Errors.h"
#include "data/QueryHelpers.h"
#include "engine/ContractMoney.h"

#include <algorithm>

CustomerFileData customerFileData(Customer customer, std::vector<ContractBundle> bundles,
                                  ProfitMethod method) {
    CustomerFileData data;
    data.customer = std::move(customer);
    for (const ContractBundle& b : bundles) {
        const Contract& c = b.contract;
        const std::int64_t total = c.downPayment + c.totalDeferred;
        data.remainingTotal += b.stats.remaining;
        data.markupTotal += c.cashPrice - c.cost;
        data.collectedProfit += collectionBasisProfit(b.received, total, c.cost, method);
        data.receivedTotal += b.received;
        // With a total of 1200, a cost of 800, 50 written off the contract and 100 off its months,
        // this adds 250.
        data.fullProfit += total - c.cost - c.writeOff - b.stats.writtenOffTotal;
        data.overdueTotal += b.stats.overdueAmount;
    }
    // Moved only after the loop, whose references point into this vector.
    data.bundles = std::move(bundles);
    return data;
}

CustomerFileData loadCustomerFileData(Db& db, std::int64_t customerId, const AppSettings& settings,
                                      const QDateTime& today) {
    std::optional<Customer> customer = customerById(db, customerId);
    if (!customer) throw AppError(QStringLiteral("العميل مش موجود"));
    std::vector<ContractBundle> bundles =
        loadCustomerContractBundles(db, *customer, settings.lateFee, today);
    return customerFileData(std::move(*customer), std::move(bundles), settings.profitMethod);
}

CollectChoice collectChoiceOf(const std::vector<ContractBundle>& bundles) {
    CollectChoice choice;
    int open = 0;
    for (const ContractBundle& b : bundles) {
        if (b.stats.remaining <= 0) continue;
        if (++open == 1) choice.contractId = b.contract.id;
    }
    choice.shown = open > 0;
    // The id kept above is the first open contract's; with two or more open it is dropped, so the
    // button shows without favouring one.
    if (open != 1) choice.contractId.reset();
    return choice;
}

std::optional<std::int64_t> newestInstallmentNumber(const ContractBundle& bundle) {
    const Payment* newest = nullptr;
    for (const Payment& p : bundle.payments)
        if (p.kind == PaymentKind::installment && (!newest || p.id > newest->id)) newest = &p;
    if (!newest) return std::nullopt;
    return newest->installmentNumber;
}

bool monthOpensSheet(const ContractBundle& bundle, const ScheduleRow& row, bool mayCollect,
                     bool mayEditContracts) {
    if (mayCollect) return true;
    if (!mayEditContracts) return false;
    const std::optional<std::int64_t> newest = newestInstallmentNumber(bundle);
    return newest && *newest == row.number;
}

std::vector<FilePaymentLine> filePaymentLines(const std::vector<ContractBundle>& bundles,
                                              bool mayEditContracts) {
    std::vector<FilePaymentLine> lines;
    for (const ContractBundle& b : bundles) {
        // Any kind but the down payment counts here, unlike in newestInstallmentNumber. If a
        // contract has down payment 3 and later payments 5 and 8, only 8 gets the undo.
        std::int64_t newestId = 0;
        for (const Payment& p : b.payments)
            if (p.kind != PaymentKind::downPayment) newestId = std::max(newestId, p.id);
        for (const Payment& p : b.payments)
            lines.push_back(
                {p, b.contract.deviceName,
                 mayEditContracts && p.kind != PaymentKind::downPayment && p.id == newestId});
    }
    // Stable, so payments with an equal paidAt keep the order of the bundles and of the payments
    // within each.
    std::stable_sort(lines.begin(), lines.end(),
                     [](const FilePaymentLine& a, const FilePaymentLine& b) {
                         return a.payment.paidAt > b.payment.paidAt;
                     });
    return lines;
}
