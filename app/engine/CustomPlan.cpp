/*
 * Turns a user's own way of splitting the deferred total into a list of monthly amounts that add
 * up to it, or into no result when the inputs cannot make such a plan. computeCustomPlan picks one
 * of three builders by mode and takes only the total and the month count from the standard plan.
 * Only the fixed-amount builder works out monthsSaved; the others leave it at its default.
 */
#include "engine/CustomPlan.h"

#include <algorithm>

#include "engine/Calendar.h"

std::optional<CustomPlanResult> computeCustomPlan(const CustomPlanInputs& in,
                                                  const PlanResult& plan,
                                                  std::int64_t roundingUnit) {
    const std::int64_t total = plan.totalDeferred;
    if (!in.enabled || total <= 0) return std::nullopt;
    switch (in.mode) {
        case CustomPlanMode::perMonth:
            return perMonthPlan(in.monthAmounts, total);
        case CustomPlanMode::firstDifferent:
            return firstDifferentPlan(in.firstAmount, in.monthsAfterFirst, roundingUnit, total);
        case CustomPlanMode::fixed:
            if (in.fixedAmount > 0)
                return fixedInstallmentPlan(in.fixedAmount, in.mergeRemainder, plan.months, total);
            return std::nullopt;
    }
    return std::nullopt;
}

std::optional<CustomPlanResult> fixedInstallmentPlan(std::int64_t a, bool merge, std::int64_t d,
                                                     std::int64_t total) {
    if (total < 1 || a < 1) return std::nullopt;
    CustomPlanResult r;
    if (a >= total) {
        r.months = 1;
        r.installmentAmount = r.lastInstallment = total;
        r.amounts = {total};
        r.monthsSaved = d >= 2 ? d - 1 : 0;
        return r;
    }
    // 1 <= a < total, so g >= 2 and the remainder r lies in 1 .. a.
    const __int128 wideG = (static_cast<__int128>(total) + a - 1) / a;
    // A tiny amount over a large total would ask for billions of months; no plan is that long.
    if (wideG > kMaxScheduleMonths) return std::nullopt;
    const std::int64_t g = static_cast<std::int64_t>(wideG);
    // For total 1000 and a = 300, g is 4 and the rest is 1000 − 900 = 100.
    const std::int64_t rest = total - a * (g - 1);
    r.installmentAmount = a;
    // In that example the separate remainder gives 300, 300, 300, 100, and merging gives 300, 300,
    // 400. Against d = 6 they save 2 and 3 months. As g is at least 2, the count g − 2 below
    // cannot be negative.
    if (!merge) {
        r.months = g;
        r.amounts.assign(static_cast<std::size_t>(g - 1), a);
        r.amounts.push_back(rest);
        r.lastInstallment = rest;
        r.monthsSaved = g < d ? d - g : 0;
    } else {
        r.months = g - 1;
        r.amounts.assign(static_cast<std::size_t>(g - 2), a);
        r.amounts.push_back(a + rest);
        r.lastInstallment = a + rest;
        r.monthsSaved = g - 1 < d ? d - (g - 1) : 0;
    }
    return r;
}

std::optional<CustomPlanResult> firstDifferentPlan(std::int64_t first, std::int64_t k,
                                                   std::int64_t unit, std::int64_t total) {
    if (total <= 0 || first <= 0 || k < 0) return std::nullopt;
    CustomPlanResult r;
    if (first < total) {
        // k counts the months after the first. With a balance still open there must be at least
        // one: total 1000, first 400 and k = 3 spread 600 over three more months, four in all.
        if (k == 0) return std::nullopt;
        const std::vector<std::int64_t> rest = splitAmount(total - first, k, unit);
        // A split that leaves some month with less than 1 piaster is refused as a whole.
        if (rest.empty() || std::any_of(rest.begin(), rest.end(), [](auto x) { return x < 1; }))
            return std::nullopt;
        r.amounts.reserve(rest.size() + 1);
        r.amounts.push_back(first);
        r.amounts.insert(r.amounts.end(), rest.begin(), rest.end());
        r.months = k + 1;
        r.installmentAmount = rest.front();
        r.lastInstallment = r.amounts.back();
        return r;
    }
    // A first amount that covers the total leaves nothing for later months, so k must be 0. The
    // single month then asks for the total, even if first was larger.
    if (k != 0) return std::nullopt;
    r.months = 1;
    r.installmentAmount = r.lastInstallment = total;
    r.amounts = {total};
    return r;
}

std::optional<CustomPlanResult> perMonthPlan(const std::vector<std::int64_t>& amounts,
                                             std::int64_t total) {
    if (total <= 0 || amounts.empty()) return std::nullopt;
    // Summed in 128 bits so that large amounts cannot wrap around and match the total by accident.
    __int128 sum = 0;
    for (auto x : amounts) {
        if (x < 1) return std::nullopt;
        sum += x;
    }
    // The amounts must match exactly: for a total of 900, three months of 300 pass, while 300,
    // 300, 299 give no plan.
    if (sum != total) return std::nullopt;
    CustomPlanResult r;
    r.months = static_cast<std::int64_t>(amounts.size());
    r.installmentAmount = amounts.front();
    r.lastInstallment = amounts.back();
    r.amounts = amounts;
    return r;
}
