/*
 * Sums up a schedule in one pass by sorting each row into exactly one of three groups: written
 * off, open or closed. The order of the tests matters, since a written-off row may also be short
 * of its amount due. A settled row counts as closed even when it was paid less.
 */
#include "engine/ContractStats.h"

#include <algorithm>

#include "engine/SafeMath.h"
#include "shell/Dates.h"

using safemath::add;

ContractStats computeContractStats(const Schedule& rows, const QDateTime& today) {
    const QDateTime day = dateOnly(today);
    ContractStats s;
    const ScheduleRow* firstOpen = nullptr;
    const ScheduleRow* firstOpenNotMissed = nullptr;
    for (const auto& row : rows) {
        s.totalDue = add(s.totalDue, row.amountDue);
        s.totalPaid = add(s.totalPaid, row.amountPaid);
        if (row.writtenOff > 0) {
            ++s.writtenOffCount;
            s.writtenOffTotal = add(s.writtenOffTotal, row.writtenOff);
        } else if (!row.settled && row.amountPaid < row.amountDue) {
            if (!firstOpen) firstOpen = &row;
            // Due 100 with 30 paid leaves 70. A negative paid amount cannot raise the balance
            // above the amount due, and the inner max keeps the clamp's upper bound from falling
            // below its lower one.
            const std::int64_t balance =
                std::clamp<std::int64_t>(safemath::sub(row.amountDue, row.amountPaid), 0,
                                         std::max<std::int64_t>(row.amountDue, 0));
            if (row.missed) {
                ++s.missedCount;
                s.missedAmount = add(s.missedAmount, balance);
            } else if (!firstOpenNotMissed) {
                firstOpenNotMissed = &row;
            }
            const std::int64_t late = std::max<std::int64_t>(0, daysBetween(day, row.dueDate));
            if (late > 0) {
                s.overdueAmount = add(s.overdueAmount, balance);
                if (!row.missed) s.overdueExcludingMissed = add(s.overdueExcludingMissed, balance);
                s.maxDaysLate = std::max(s.maxDaysLate, late);
            }
        } else {
            ++s.closedCount;
        }
    }
    s.rowCount = static_cast<std::int64_t>(rows.size());
    // Netted over all rows: 150 and 0 paid on two rows of 100 leave 50.
    s.remaining = std::max<std::int64_t>(safemath::sub(s.totalDue, s.totalPaid), 0);
    const ScheduleRow* next = firstOpenNotMissed ? firstOpenNotMissed : firstOpen;
    if (next) {
        s.nextRow = *next;
        // The pointer still points into rows, so the difference is its index.
        s.nextRowIndex = static_cast<std::size_t>(next - rows.data());
    }
    return s;
}
