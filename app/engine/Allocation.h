#pragma once

#include <QDateTime>
#include <cstdint>
#include <optional>

#include "engine/ScheduleRow.h"

// What applying one payment to a schedule did.
struct PaymentAllocation {
    std::optional<std::int64_t> targetNumber;  // the month the payment went to
    std::int64_t balanceBefore = 0;            // that month's amountDue − amountPaid before
    std::int64_t amount = 0;                   // the amount applied (0 when nothing was)
    std::int64_t difference = 0;               // amount − balanceBefore
    Schedule rows;                             // the new schedule, same length and order
    std::int64_t leftover = 0;                 // surplus that no month could take
    bool shortOnLast = false;  // fell short on a month after which no open month is left
};

// Applies amount to the schedule: to targetNumber's month when given and open, else to the first
// open month not marked missed, else the first open month. A shortfall moves to the last open
// month, a surplus first pays, oldest first, the months marked missed and the months already due
// on paidAt's day, and then lowers the last months. rows is never changed; paidAt, when given,
// stamps every month that receives money (without it no month counts as due).
PaymentAllocation allocatePayment(std::int64_t amount, const Schedule& rows,
                                  const OptDateTime& paidAt = std::nullopt,
                                  std::optional<std::int64_t> targetNumber = std::nullopt);

// The sum of installmentRemaining over the allocation's rows.
std::int64_t totalRemainingOfAllocation(const PaymentAllocation& allocation);
