#pragma once

#include <QDateTime>
#include <QFuture>
#include <cstdint>
#include <vector>

#include "customers/ContractStats.h"
#include "data/Db.h"
#include "data/Rows.h"
#include "engine/LateFees.h"
#include "engine/ScheduleRow.h"
#include "security/LateFeeSettings.h"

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

    bool operator==(const ContractBundle&) const = default;
};

// Loads the bundle of the contract as of today under the late-fee rule. A missing contract
// fails with the AppError "العقد مش موجود", a missing customer with "العميل مش موجود".
ContractBundle loadContractBundle(Db& db, std::int64_t contractId,
                                  const LateFeeSettings& lateFeeRule, const QDateTime& today);
QFuture<ContractBundle> loadContractBundle(AppDatabase& database, std::int64_t contractId,
                                           const LateFeeSettings& lateFeeRule,
                                           const QDateTime& today);
