/*
 * Rebuilds a contract's schedule when its terms change, and works out the plan of a cash sale.
 * baseReplan decides whether a preview makes sense and hands the rows to replanContract, which
 * keeps the paid months and spreads the rest over new ones. remainderPlan narrows the form's plan
 * to that rest, and editCustomPlan computes a custom division of it; replanContract accepts such a
 * division through customAmounts. The functions share no state and work on copies, so the loaded
 * rows stay as they were.
 */
#include "sales/Replan.h"

#include <algorithm>
#include <set>
#include <unordered_map>

#include "engine/Calendar.h"
#include "engine/SafeMath.h"

ReplanPreview replanContract(const Schedule& rows, const QDateTime& firstDue,
                             const PlanResult& plan, std::int64_t unit,
                             const std::optional<std::vector<std::int64_t>>& customAmounts) {
    ReplanPreview out;

    // 1. Months that carry payments stay; an open one is closed at what it received.
    Schedule kept;
    for (const auto& r : rows) {
        if (!isRowOpen(r)) {
            kept.push_back(r);
        } else if (r.amountPaid > 0) {
            // The part not received is not lost: only amountPaid is subtracted from the new total.
            // A month of 300 with 100 paid is kept as a settled month of 100, and the other 200
            // falls into the remainder.
            kept.push_back(
                copyScheduleRow(r, {.amountDue = r.amountPaid, .settled = true, .missed = false}));
        }
    }
    // The order matters below, where kept.back() is read as the highest kept number.
    std::stable_sort(kept.begin(), kept.end(), [](const ScheduleRow& a, const ScheduleRow& b) {
        return a.number < b.number;
    });
    out.keptCount = static_cast<std::int64_t>(kept.size());
    for (const auto& r : kept) out.keptPaid = safemath::add(out.keptPaid, r.amountPaid);

    // 2.-3. What remains, and whether the custom amounts spread exactly that.
    const std::int64_t e = safemath::sub(plan.totalDeferred, out.keptPaid);
    // The difference is signed until here. A new total of 1000 with 1200 already paid gives -200,
    // so overpaid is 200 and no new months are made.
    out.overpaid = e < 0 ? safemath::neg(e) : 0;
    bool useCustom = false;
    if (customAmounts && !customAmounts->empty()) {
        // The wide sum cannot overflow while 64-bit amounts are added, so the exact comparison
        // below can be relied on.
        __int128 sum = 0;
        bool positive = true;
        for (auto a : *customAmounts) {
            if (a <= 0) positive = false;
            sum += a;
        }
        // One amount below 1, or a sum off by a single unit, drops the whole custom division, and
        // the plan's own month count and an even split take over.
        useCustom = positive && sum == e;
    }

    // 4.-6. The month count, the free numbers and the shortage.
    const std::int64_t n =
        useCustom ? safemath::add(out.keptCount, static_cast<std::int64_t>(customAmounts->size()))
                  : plan.months;
    // Kept months may leave gaps, and new months fill those first. With 1, 2 and 5 kept and n = 6,
    // the free numbers are 3, 4 and 6.
    std::set<std::int64_t> keptNumbers;
    for (const auto& r : kept) keptNumbers.insert(r.number);
    const std::int64_t last = kept.empty() ? 0 : kept.back().number;
    std::vector<std::int64_t> freeNumbers;
    for (std::int64_t k = 1; k <= n; ++k) {
        if (!keptNumbers.count(k)) freeNumbers.push_back(k);
    }
    // The count would cut off a kept month. With months 1 to 5 kept and n = 4, minMonths is 5 when
    // nothing remains to be paid, or 6 when something does, since that needs a month of its own.
    if (n < last || n < out.keptCount) {
        out.minMonths = safemath::add(std::max(out.keptCount, last), e >= 1 ? 1 : 0);
    } else if (e >= 1 && freeNumbers.empty()) {
        out.minMonths = safemath::add(n, 1);
    }

    // 7.-9. The new months.
    std::vector<std::int64_t> newNumbers;
    // With nothing left to spread, an overpayment or too few months, no new month is made and the
    // result holds the kept rows alone.
    if (e >= 1 && out.overpaid == 0 && !out.minMonths) newNumbers = freeNumbers;
    std::vector<std::int64_t> amounts;
    // The sizes can differ even for a fitting division: with number 1 kept twice and two custom
    // amounts, n is 4 and the free numbers are 2, 3 and 4. The remainder is then split by unit
    // instead, so amounts is not read past its end.
    if (useCustom && customAmounts->size() == newNumbers.size())
        amounts = *customAmounts;
    else
        amounts = splitAmount(e < 1 ? 0 : e, static_cast<std::int64_t>(newNumbers.size()), unit);

    Schedule result = kept;
    const int firstDay = firstDue.date().day();
    for (std::size_t i = 0; i < newNumbers.size(); ++i) {
        const std::int64_t k = newNumbers[i];
        ScheduleRow r;
        r.number = k;
        // Each date is counted from firstDue, not from the month before, so the dates of kept
        // months do not shift the new ones. Month 4 lies three months after firstDue.
        r.dueDate = k == 1 ? firstDue : addMonths(firstDue, k - 1, firstDay);
        r.amountDue = r.originalAmount = amounts[i];
        result.push_back(std::move(r));
    }
    std::stable_sort(result.begin(), result.end(), [](const ScheduleRow& a, const ScheduleRow& b) {
        return a.number < b.number;
    });

    // 11. Open months take the note, promise, late fee and missed mark of the old month of the
    // same number (the last one when numbers repeat).
    std::unordered_map<std::int64_t, const ScheduleRow*> oldByNumber;
    // The map points into rows, which is not changed here, so the pointers hold while result is
    // edited.
    for (const auto& r : rows) oldByNumber[r.number] = &r;
    for (auto& r : result) {
        if (!isRowOpen(r)) continue;
        const auto it = oldByNumber.find(r.number);
        if (it == oldByNumber.end()) continue;
        const ScheduleRow& old = *it->second;
        ScheduleRow copy = r;
        if (old.note) copy.note = old.note;
        copy.noteDone = old.noteDone;
        copy.lateFeePaid = old.lateFeePaid;
        if (old.promisedAt) copy.promisedAt = old.promisedAt;
        copy.missed = old.missed && isRowOpen(old);
        r = std::move(copy);
    }

    // 12. What the months that left the schedule leave behind.
    std::set<std::int64_t> resultNumbers;
    for (const auto& r : result) resultNumbers.insert(r.number);
    OptDateTime pickedPromise;
    for (const auto& r : rows) {
        // A number still in the schedule is skipped even if its row is new, because the loop above
        // has dealt with its marks.
        if (resultNumbers.count(r.number)) continue;
        if (r.missed && isRowOpen(r)) out.removedPendingMonths.push_back(r.number);
        if (hasInstallmentNote(r) && !r.noteDone) out.movedNotes << r.note->trimmed();
        // The first promise in the order of rows wins, not the earliest date; months with a
        // written-off amount do not count.
        if (r.promisedAt && isRowOpen(r) && r.writtenOff < 1 && !pickedPromise)
            pickedPromise = r.promisedAt;
    }

    // 13.-14. The first open month receives them.
    const auto firstOpen = std::find_if(result.begin(), result.end(), isRowOpen);
    // If no open month is left, the notes are not attached to a row, but movedNotes still lists
    // them.
    if (firstOpen != result.end()) {
        if (!out.movedNotes.isEmpty()) {
            QStringList parts;
            if (hasInstallmentNote(*firstOpen) && !firstOpen->noteDone)
                parts << firstOpen->note->trimmed();
            parts << out.movedNotes;
            firstOpen->note = parts.join(QStringLiteral(" • "));
            // The joined text holds pending notes, so the month must count as pending again.
            firstOpen->noteDone = false;
        }
        // A promise the month already has comes before one from a month that left.
        if (pickedPromise && !firstOpen->promisedAt) firstOpen->promisedAt = pickedPromise;
    }

    // 15.
    out.rows = std::move(result);
    out.remainder = e >= 1 ? e : 0;
    out.newCount = static_cast<std::int64_t>(newNumbers.size());
    out.firstAmount = amounts.empty() ? plan.firstInstallment : amounts.front();
    out.lastAmount = amounts.empty() ? plan.lastInstallment : amounts.back();
    return out;
}

// Errors test the raw figures while the plan uses them clamped to 0, so a negative input gives an
// error and no negative price. For cost 5000 and price 6500, margin and profit are 1500 and the
// whole 6500 is the down payment.
PlanResult cashPlan(std::int64_t cost, std::int64_t price) {
    PlanResult r;
    const std::int64_t c = std::max<std::int64_t>(cost, 0);
    const std::int64_t p = std::max<std::int64_t>(price, 0);
    if (cost < 1) r.errors << QStringLiteral("اكتب سعر الجهاز من محل الجملة");
    if (price < 1) r.errors << QStringLiteral("اكتب السعر اللي هتبيع بيه");
    // The comparison waits for both figures, so a half-filled form shows no loss warning. A loss
    // is a warning and not an error: 4500 for an item of 5000 gives a profit of -500 and can still
    // be saved.
    if (c > 0 && p > 0) {
        if (p < c)
            r.warnings << QStringLiteral("انتبه: البيعة دي بخسارة");
        else if (p == c)
            r.warnings << QStringLiteral("انتبه: البيعة دي مفيش فيها مكسب");
    }
    r.cost = c;
    r.margin = safemath::sub(p, c);
    r.cashPrice = p;
    r.downPayment = p;
    r.totalPaid = p;
    r.profit = safemath::sub(p, c);
    return r;
}

std::optional<ReplanPreview> baseReplan(bool isInstallment, const PlanResult& plan,
                                        const std::optional<QDateTime>& firstDue,
                                        const QDateTime& saleDate, const Schedule& rows,
                                        std::int64_t roundingUnit) {
    if (!isInstallment || !plan.errors.isEmpty() || !firstDue) return std::nullopt;
    // Only the calendar days are compared, so a first due date on the day of the sale gives no
    // preview, whatever the hour.
    if (!(firstDue->date() > saleDate.date())) return std::nullopt;
    return replanContract(rows, *firstDue, plan, roundingUnit);
}

std::optional<PlanResult> remainderPlan(const PlanResult& formPlan,
                                        const std::optional<ReplanPreview>& base) {
    if (!base || base->overpaid != 0 || base->minMonths || base->newCount <= 0) return std::nullopt;
    PlanResult p = formPlan;
    p.totalDeferred = base->remainder;
    p.months = base->newCount;
    p.firstInstallment = base->firstAmount;
    p.lastInstallment = base->lastAmount;
    // The kept months are already paid for, so the schedule is rebuilt from the open months alone,
    // in line with the narrowed total and month count.
    p.schedule.clear();
    for (const auto& r : base->rows) {
        if (isRowOpen(r)) p.schedule.push_back(r.amountDue);
    }
    p.errors.clear();
    p.warnings.clear();
    return p;
}

std::optional<CustomPlanResult> editCustomPlan(const CustomPlanInputs& inputs,
                                               const std::optional<PlanResult>& remainder,
                                               std::int64_t roundingUnit) {
    // replanContract takes custom amounts only when they add up to its remainder, so the division
    // is computed on the remainder and not on the whole form plan.
    if (!remainder) return std::nullopt;
    return computeCustomPlan(inputs, *remainder, roundingUnit);
}
