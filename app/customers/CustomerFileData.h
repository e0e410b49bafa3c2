#pragma once

#include <QDateTime>
#include <cstdint>
#include <optional>
#include <vector>

#include "data/Rows.h"
#include "engine/ContractBundle.h"
#include "security/AppSettings.h"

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

// What the floating collect button of the file does: hidden when no contract has anything
// remaining; the collect page of that contract when exactly one has; the customer picker when
// several have (no contract).
struct CollectChoice {
    bool shown = false;
    std::optional<std::int64_t> contractId;
    bool operator==(const CollectChoice&) const = default;
};
CollectChoice collectChoiceOf(const std::vector<ContractBundle>& bundles);

// The installment number of the contract's newest payment of kind installment (highest id), or
// none.
std::optional<std::int64_t> newestInstallmentNumber(const ContractBundle& bundle);

// Whether a month of the schedule tab opens its sheet: always for a user who may collect, and
// for one who may edit contracts on the month of the contract's newest installment payment.
bool monthOpensSheet(const ContractBundle& bundle, const ScheduleRow& row, bool mayCollect,
                     bool mayEditContracts);

// One line of the payments tab: the payment, its contract's item and whether it carries the
// undo button (a user who may edit contracts, not a down payment, and the highest id among the
// contract's other payments).
struct FilePaymentLine {
    Payment payment;
    QString deviceName;
    bool undoable = false;
};
// Every payment of every contract, newest paid_at first.
std::vector<FilePaymentLine> filePaymentLines(const std::vector<ContractBundle>& bundles,
                                              bool mayEditContracts);
