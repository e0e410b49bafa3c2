/*
 * Computes how the unpaid remainder of a contract is spread over new months, and what that would
 * change, without touching the database. The preview and the waived late fees both run the real
 * rescheduling on the given rows and read its result, so they follow any change made to
 * rescheduleRows.
 */
#include "engine/Reschedule.h"

#include <QStringList>
#include <algorithm>
#include <limits>

#include "engine/Calendar.h"
#include "engine/LateFees.h"
#include "engine/SafeMath.h"
#include "shell/Dates.h"

Schedule rescheduleRows(std::int64_t dueDay, std::int64_t months, std::int64_t unit,
                        const Schedule& rows, const QDateTime& today) {
    // Measured on the original rows, before the loop below drops unpaid months and closes partly
    // paid ones.
    const std::int64_t e = totalRemaining(rows);
    if (months <= 0 || e <= 0) return rows;
    const QDateTime day0 = dateOnly(today);

    Schedule kept;
    QStringList carried;
    for (const auto& r : rows) {
        if (!isRowOpen(r)) {
            kept.push_back(r);
        } else if (r.amountPaid < 1) {
            if (hasInstallmentNote(r) && !r.noteDone) carried << r.note->trimmed();
        } else {
            // A month of 100 with 30 paid stays as a settled month of 30; originalAmount is not
            // overridden, which later lets mayBeClosedByReschedule recognise it.
            kept.push_back(
                copyScheduleRow(r, {.amountDue = r.amountPaid, .settled = true, .missed = false}));
        }
    }

    std::int64_t last = 0;
    QDateTime base = day0;
    // New months continue from the highest kept number and the latest of today and the kept due
    // dates. With months 1 to 3 kept, the first new one is number 4, reusing the number of a
    // dropped month.
    for (const auto& r : kept) {
        last = std::max(last, r.number);
        if (r.dueDate.date() > base.date()) base = r.dueDate;
    }

    // The due day is a day of the month; anything beyond 1..31 is held to that range.
    const int day = static_cast<int>(std::clamp<std::int64_t>(dueDay, 1, 31));
    const std::vector<std::int64_t> amounts = splitAmount(e, months, unit);
    Schedule out = kept;
    out.reserve(kept.size() + amounts.size());
    for (std::int64_t k = 1; k <= months; ++k) {
        ScheduleRow n;
        n.number = safemath::add(last, k);
        n.dueDate = addMonths(base, k, day);
        // The unchecked index relies on splitAmount returning at least one amount per new month.
        n.amountDue = n.originalAmount = amounts[static_cast<std::size_t>(k - 1)];
        if (k == 1 && !carried.isEmpty()) n.note = carried.join(QStringLiteral(" • "));
        out.push_back(std::move(n));
    }
    return out;
}

std::pair<std::int64_t, std::int64_t> previewReschedule(std::int64_t dueDay, std::int64_t months,
                                                        std::int64_t unit, const Schedule& rows,
                                                        const QDateTime& today) {
    const Schedule result = rescheduleRows(dueDay, months, unit, rows, today);
    const ScheduleRow* first = nullptr;
    const ScheduleRow* lastOpen = nullptr;
    // The pointers refer into result, so the amounts are copied out before it goes away.
    for (const auto& r : result) {
        if (!isRowOpen(r)) continue;
        if (!first) first = &r;
        lastOpen = &r;
    }
    if (!first) return {0, 0};
    return {first->amountDue, lastOpen->amountDue};
}

std::int64_t lateFeesWaivedByReschedule(std::int64_t dueDay, std::int64_t collectedBefore,
                                        std::int64_t months, const LateFeeSettings& settings,
                                        std::int64_t unit, const Schedule& rows,
                                        const QDateTime& today) {
    const QDateTime day = dateOnly(today);
    const std::int64_t now = lateFeesOfContract(collectedBefore, settings, rows, day).total;
    if (now < 1) return 0;
    // Both totals use the same day, settings and collectedBefore, so the difference comes from the
    // schedule alone. Fees of 300 now and 120 after give 180 waived; a rise counts as 0.
    const Schedule after = rescheduleRows(dueDay, months, unit, rows, day);
    const std::int64_t later = lateFeesOfContract(collectedBefore, settings, after, day).total;
    const std::int64_t waived = safemath::sub(now, later);
    return waived < 1 ? 0 : waived;
}

std::int64_t ceilDiv(std::int64_t remaining, std::int64_t months) {
    const __int128 n = std::max<std::int64_t>(months, 1);
    const __int128 r = remaining;
    // Rounded towards plus infinity for either sign of remaining.
    __int128 q = r / n;
    // Integer division truncates towards zero, so a positive inexact quotient needs one more: 1000
    // over 3 gives 333, then 334. For -1000 over 3, -333 is already rounded up.
    if (r % n != 0 && r > 0) ++q;
    return safemath::clampWide(q);
}
