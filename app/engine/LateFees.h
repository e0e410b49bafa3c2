#pragma once

#include <QDateTime>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/LateFeeSettings.h"
#include "engine/ScheduleRow.h"

// One month's late fee still due.
struct LateFeeItem {
    std::int64_t number = 0;
    std::int64_t daysLate = 0;  // whole days past the due date, grace not deducted
    std::int64_t fee = 0;       // piasters still due on the month
    bool operator==(const LateFeeItem&) const = default;
};

// The late fees still due on a contract.
struct LateFeeSummary {
    std::vector<LateFeeItem> items;  // schedule order
    std::int64_t total = 0;
    std::int64_t collectedBefore = 0;  // fees already collected on the contract
    bool operator==(const LateFeeSummary&) const = default;
};

// Whole calendar days from the month's due date to day's date; 0 for a closed month or when not
// yet past due.
std::int64_t daysLate(const ScheduleRow& row, const QDateTime& day);

// The fee the month carries on day under the rule (grace deducted, cap applied).
std::int64_t lateFeeForRow(const ScheduleRow& row, const QDateTime& day,
                           const LateFeeSettings& settings);

// The fees still due on day after what each month has already paid as late fee.
LateFeeSummary lateFeesOfContract(std::int64_t collectedBefore, const LateFeeSettings& settings,
                                  const Schedule& rows, const QDateTime& today);

// The collect sheet's fees under the rule now in force as of the payment date it shows. While the
// settings are not loaded (none) the contract's loaded summary stands; otherwise the fees are
// computed again with that summary's collectedBefore.
LateFeeSummary lateFeesWithCurrentRule(const std::optional<LateFeeSettings>& currentRule,
                                       const LateFeeSummary& loadedFees, const Schedule& rows,
                                       const QDateTime& paymentDate);
