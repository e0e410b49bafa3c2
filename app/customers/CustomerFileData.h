#pragma once

#include <QDateTime>
#include <QFuture>
#include <cstdint>
#include <vector>

#include "data/Rows.h"
#include "engine/ContractBundle.h"
#include "security/AppSettings.h"

class AppDatabase;
class Db;

// Everything the customer file shows of one customer: his row, the bundle of each of his
// contracts and the money sums over them. Nothing else computes these sums.
struct CustomerFileData {
    std::vector<ContractBundle> bundles;  // one per contract, by contract id
    Customer customer;
    std::int64_t collectedProfit = 0;  // profit realised on the money received
    std::int64_t receivedTotal = 0;    // the bundles' received totals, late fees excluded
    std::int64_t markupTotal = 0;      // cash_price − cost
    std::int64_t overdueTotal = 0;     // the schedules' overdue amounts
    std::int64_t fullProfit = 0;  // down + deferred − cost − write_off − written-off months
    std::int64_t remainingTotal = 0;  // the schedules' remaining amounts

    bool operator==(const CustomerFileData&) const = default;
};

// The sums of the bundles under the profit method.
CustomerFileData customerFileData(Customer customer, std::vector<ContractBundle> bundles,
                                  ProfitMethod method);

// Reads the customer and the bundles of his contracts as of today under the settings. A missing
// customer fails with the AppError "العميل مش موجود", a missing contract with "العقد مش موجود".
CustomerFileData loadCustomerFileData(Db& db, std::int64_t customerId, const AppSettings& settings,
                                      const QDateTime& today);
QFuture<CustomerFileData> loadCustomerFileData(AppDatabase& database, std::int64_t customerId,
                                               const AppSettings& settings, const QDateTime& today);
