#pragma once

#include <QDateTime>
#include <cstdint>
#include <optional>

#include "engine/ScheduleRow.h"

// The figures of one contract's schedule as of one day.
struct ContractStats {
    std::int64_t totalDue = 0;   // amountDue over all rows, written-off rows included
    std::int64_t totalPaid = 0;  // amountPaid over all rows
    std::int64_t remaining = 0;  // totalDue − totalPaid, at least 0
    std::int64_t overdueAmount = 0;
    std::int64_t closedCount = 0;  // neither written off nor open
    std::int64_t rowCount = 0;
    // The first open row not marked missed, else the first open row; none when no row is open.
    std::optional<ScheduleRow> nextRow;
    std::optional<std::size_t> nextRowIndex;  // nextRow's position in the rows given
    std::int64_t maxDaysLate = 0;
    std::int64_t overdueExcludingMissed = 0;
    std::int64_t missedAmount = 0;  // open balance of open missed rows, overdue or not
    std::int64_t missedCount = 0;
    std::int64_t writtenOffTotal = 0;
    std::int64_t writtenOffCount = 0;

    bool operator==(const ContractStats&) const = default;
};

// One pass over the schedule (in schedule order) as of today's calendar day. A written-off row
// (writtenOff > 0) is never open; an open row is overdue from the day after its due date.
ContractStats computeContractStats(const Schedule& rows, const QDateTime& today);
