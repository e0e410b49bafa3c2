#include "engine/Allocation.h"

#include <algorithm>

#include "engine/SafeMath.h"

namespace {

std::optional<std::size_t> firstOpen(const Schedule& rows, bool skipMissed) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (isRowOpen(rows[i]) && !(skipMissed && rows[i].missed)) return i;
    }
    return std::nullopt;
}

std::optional<std::size_t> firstOpenPreferringNotMissed(const Schedule& rows) {
    if (auto i = firstOpen(rows, true)) return i;
    return firstOpen(rows, false);
}

// A month whose due day has come by the payment's day. Without a payment day no month counts.
bool isDueBy(const ScheduleRow& row, const OptDateTime& paidAt) {
    return paidAt && row.dueDate.date() <= paidAt->date();
}

}  // namespace

PaymentAllocation allocatePayment(std::int64_t amount, const Schedule& input,
                                  const OptDateTime& paidAt,
                                  std::optional<std::int64_t> targetNumber) {
    PaymentAllocation out;
    out.rows = input;
    Schedule& rows = out.rows;
    if (amount <= 0) return out;

    std::optional<std::size_t> target;
    if (targetNumber) {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].number == *targetNumber) {
                target = i;
                break;
            }
        }
        if (target && !isRowOpen(rows[*target])) target = firstOpenPreferringNotMissed(rows);
    } else {
        target = firstOpenPreferringNotMissed(rows);
    }
    if (!target) {
        out.leftover = amount;
        return out;
    }

    const std::size_t t = *target;
    const std::int64_t due = rows[t].amountDue;
    const std::int64_t paid = rows[t].amountPaid;
    const std::int64_t balance = safemath::sub(due, paid);
    const std::int64_t diff = safemath::sub(amount, balance);
    bool later = false;
    for (std::size_t i = t + 1; i < rows.size(); ++i) {
        if (isRowOpen(rows[i])) {
            later = true;
            break;
        }
    }
    out.targetNumber = rows[t].number;
    out.balanceBefore = balance;
    out.amount = amount;
    out.difference = diff;

    if (diff < 0 && !later) {
        rows[t] =
            copyScheduleRow(rows[t], {.amountPaid = safemath::add(paid, amount), .paidAt = paidAt});
        out.shortOnLast = true;
        return out;
    }

    const std::int64_t received = safemath::add(paid, amount);
    rows[t] = copyScheduleRow(rows[t], {.amountDue = received,
                                        .amountPaid = received,
                                        .settled = true,
                                        .paidAt = paidAt,
                                        .missed = false});

    if (diff < 0) {
        // The shortfall moves onto the last open month (there is one after the target).
        for (std::size_t i = rows.size(); i-- > 0;) {
            if (isRowOpen(rows[i])) {
                rows[i] = copyScheduleRow(
                    rows[i], {.amountDue = safemath::add(rows[i].amountDue, safemath::neg(diff))});
                break;
            }
        }
    } else if (diff > 0) {
        std::int64_t rest = diff;
        // Missed months and months already due on the payment's day are paid first, oldest
        // first: paying what is late must leave nothing late behind. What a due month takes
        // leaves the target, so every piaster of the payment sits in one month; a missed month
        // takes it on top of the target's share.
        std::int64_t movedToDue = 0;
        for (std::size_t i = 0; i < rows.size() && rest > 0; ++i) {
            const ScheduleRow& r = rows[i];
            if (!isRowOpen(r) || !(r.missed || isDueBy(r, paidAt))) continue;
            const std::int64_t open = safemath::sub(r.amountDue, r.amountPaid);  // > 0 when open
            const std::int64_t take = std::min(rest, open);
            if (!r.missed) movedToDue += take;
            if (take >= open) {
                rows[i] = copyScheduleRow(r, {.amountDue = r.amountDue,
                                              .amountPaid = r.amountDue,
                                              .settled = true,
                                              .paidAt = paidAt,
                                              .missed = false});
            } else {
                // Partly covered: it stays open (and missed, when it was).
                rows[i] = copyScheduleRow(r, {.amountPaid = r.amountPaid + take, .paidAt = paidAt});
            }
            rest -= take;
        }
        if (movedToDue > 0) {
            const std::int64_t kept = safemath::sub(received, movedToDue);  // >= the target's due
            rows[t] = copyScheduleRow(rows[t], {.amountDue = kept, .amountPaid = kept});
        }
        // What is left lowers the last months, never below what they received.
        for (std::size_t i = rows.size(); i-- > 0 && rest > 0;) {
            const ScheduleRow& r = rows[i];
            if (!isRowOpen(r)) continue;
            const std::int64_t take = std::min(rest, safemath::sub(r.amountDue, r.amountPaid));
            rows[i] = copyScheduleRow(r, {.amountDue = r.amountDue - take});
            rest -= take;
        }
        out.leftover = rest;
    }
    return out;
}

std::int64_t totalRemainingOfAllocation(const PaymentAllocation& allocation) {
    return totalRemaining(allocation.rows);
}
