#pragma once

#include <QDateTime>
#include <QFuture>
#include <cstdint>
#include <vector>

#include "data/Db.h"
#include "data/Rows.h"
#include "engine/ContractStats.h"
#include "engine/LateFeeSettings.h"
#include "engine/LateFees.h"
#include "engine/ScheduleRow.h"

class AppDatabase;

// Everything one contract's screens read, loaded whole at once.
struct ContractBundle {
    std::int64_t received = 0;  // payments other than late fees
    Contract contract;
    Customer customer;
    LateFeeSummary lateFees;        // as of today under the rule in force
    std::vector<Payment> payments;  // newest paid_at first
    Schedule rows;                  // by number ascending
    ContractStats stats;            // of rows as of today
    // Numbers of the months a reschedule closed at what they received (ascending): they show
    // no shortfall or excess moved to the last month.
    std::vector<std::int64_t> closedByReschedule;

    bool operator==(const ContractBundle&) const = default;
};

// Whether the month numbered number of the bundle was closed by a reschedule.
bool wasClosedByReschedule(const ContractBundle& bundle, std::int64_t number);

// Loads the bundle of the contract as of today under the late-fee rule. A missing contract
// fails with the AppError "العقد مش موجود", a missing customer with "العميل مش موجود".
ContractBundle loadContractBundle(Db& db, std::int64_t contractId,
                                  const LateFeeSettings& lateFeeRule, const QDateTime& today);
// The bundles of every contract of the customer, by contract id ascending, equal to
// loadContractBundle of each: the contracts, all their months and all their payments are read
// in one statement each.
std::vector<ContractBundle> loadCustomerContractBundles(Db& db, const Customer& customer,
                                                        const LateFeeSettings& lateFeeRule,
                                                        const QDateTime& today);
QFuture<ContractBundle> loadContractBundle(AppDatabase& database, std::int64_t contractId,
                                           const LateFeeSettings& lateFeeRule,
                                           const QDateTime& today);
