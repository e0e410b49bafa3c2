/*
 * Works out late fees from the due dates, the shop's rule and what was already paid. lateFeeForRow
 * builds on daysLate to give one month's full fee, and lateFeesOfContract runs it over the
 * schedule and keeps the months with something still owed. lateFeesWithCurrentRule picks between
 * that result and a summary loaded before.
 */
#include "engine/LateFees.h"

#include <algorithm>

#include "engine/SafeMath.h"
#include "shell/Dates.h"

std::int64_t daysLate(const ScheduleRow& row, const QDateTime& day) {
    if (row.settled || row.amountPaid >= row.amountDue) return 0;
    return std::max<std::int64_t>(0, daysBetween(day, row.dueDate));
}

std::int64_t lateFeeForRow(const ScheduleRow& row, const QDateTime& day,
                           const LateFeeSettings& settings) {
    if (settings.mode == LateFeeMode::off) return 0;
    if (settings.amount <= 0 || !isRowOpen(row)) return 0;
    std::int64_t d = daysLate(row, day);
    if (d <= 0) return 0;
    // Grace days are taken off the count, not just waited out: at 500 a day, 5 days late with a
    // grace of 3 charges 2 days, 1000, and a cap of 800 brings it to 800. A negative grace counts
    // as 0.
    d -= std::max<std::int64_t>(settings.grace, 0);
    if (d <= 0) return 0;
    std::int64_t fee =
        settings.mode == LateFeeMode::perDay ? safemath::mul(settings.amount, d) : settings.amount;
    if (settings.cap > 0 && fee > settings.cap) fee = settings.cap;
    return fee;
}

LateFeeSummary lateFeesOfContract(std::int64_t collectedBefore, const LateFeeSettings& settings,
                                  const Schedule& rows, const QDateTime& today) {
    LateFeeSummary summary;
    if (settings.mode == LateFeeMode::off || settings.amount < 1) return summary;
    const QDateTime day = dateOnly(today);
    for (const auto& row : rows) {
        // A fee of 1000 with 600 already paid leaves 400; a month with nothing left adds no item.
        const std::int64_t rest = safemath::sub(lateFeeForRow(row, day, settings), row.lateFeePaid);
        if (rest > 0) {
            summary.items.push_back({row.number, daysLate(row, day), rest});
            summary.total = safemath::add(summary.total, rest);
        }
    }
    summary.collectedBefore = collectedBefore;
    return summary;
}

LateFeeSummary lateFeesWithCurrentRule(const std::optional<LateFeeSettings>& currentRule,
                                       const LateFeeSummary& loadedFees, const Schedule& rows,
                                       const QDateTime& paymentDate) {
    if (!currentRule) return loadedFees;
    return lateFeesOfContract(loadedFees.collectedBefore, *currentRule, rows, paymentDate);
}
