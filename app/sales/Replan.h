#pragma once

#include <QDateTime>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/CustomPlan.h"
#include "engine/Plan.h"
#include "engine/ScheduleRow.h"

// A contract's schedule rebuilt for new terms.
struct ReplanPreview {
    Schedule rows;                          // the complete new schedule, by number
    std::int64_t overpaid = 0;              // paid on kept months beyond the new total
    std::optional<std::int64_t> minMonths;  // smallest count that holds it; none when enough
    std::int64_t keptCount = 0;             // months kept because they carry payments
    std::int64_t keptPaid = 0;
    std::int64_t remainder = 0;  // new total − keptPaid, 0 when below 1
    std::int64_t newCount = 0;   // new months made
    std::int64_t firstAmount = 0;
    std::int64_t lastAmount = 0;
    QStringList movedNotes;                          // pending notes of months that left
    std::vector<std::int64_t> removedPendingMonths;  // missed open months that left
};

// Keeps every month that carries a payment (an open one closed at what it received), fills the
// free numbers up to the plan's month count with the unpaid remainder (customAmounts when they
// fit it exactly), and carries notes, promises and missed marks of the old months onto the new
// ones. firstDue is the due date of month 1.
ReplanPreview replanContract(
    const Schedule& rows, const QDateTime& firstDue, const PlanResult& plan,
    std::int64_t roundingUnit,
    const std::optional<std::vector<std::int64_t>>& customAmounts = std::nullopt);

// The plan of a cash sale at price for an item that cost cost.
PlanResult cashPlan(std::int64_t cost, std::int64_t price);

// The edit screen's preview on the contract's loaded rows: for an installment contract whose plan
// has no errors and whose first due date lies after the sale date; none otherwise.
std::optional<ReplanPreview> baseReplan(bool isInstallment, const PlanResult& plan,
                                        const std::optional<QDateTime>& firstDue,
                                        const QDateTime& saleDate, const Schedule& rows,
                                        std::int64_t roundingUnit);

// The form plan narrowed to the unpaid remainder that base spreads over new months; none unless
// base makes new months without overpayment or a month shortage.
std::optional<PlanResult> remainderPlan(const PlanResult& formPlan,
                                        const std::optional<ReplanPreview>& base);

// The custom plan over the remainder, when there is one.
std::optional<CustomPlanResult> editCustomPlan(const CustomPlanInputs& inputs,
                                               const std::optional<PlanResult>& remainder,
                                               std::int64_t roundingUnit);
