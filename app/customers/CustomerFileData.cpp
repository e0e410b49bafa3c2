#include "customers/CustomerFileData.h"

#include "customers/CustomerWrites.h"
#include "data/AppDatabase.h"
#include "data/Errors.h"
#include "data/QueryHelpers.h"
#include "engine/ContractMoney.h"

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
        data.fullProfit += total - c.cost - c.writeOff - b.stats.writtenOffTotal;
        data.overdueTotal += b.stats.overdueAmount;
    }
    data.bundles = std::move(bundles);
    return data;
}

CustomerFileData loadCustomerFileData(Db& db, std::int64_t customerId, const AppSettings& settings,
                                      const QDateTime& today) {
    std::optional<Customer> customer = customerById(db, customerId);
    if (!customer) throw AppError(QStringLiteral("العميل مش موجود"));
    std::vector<ContractBundle> bundles;
    for (const Contract& c : contractsOfCustomer(db, customerId))
        bundles.push_back(loadContractBundle(db, c.id, settings.lateFee, today));
    return customerFileData(std::move(*customer), std::move(bundles), settings.profitMethod);
}

QFuture<CustomerFileData> loadCustomerFileData(AppDatabase& database, std::int64_t customerId,
                                               const AppSettings& settings,
                                               const QDateTime& today) {
    return database.run([customerId, settings, today](Db& db) {
        return loadCustomerFileData(db, customerId, settings, today);
    });
}
