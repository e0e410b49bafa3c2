/*
 * Turns per-contract money inputs into a period's profit figures, then derives the report's
 * results from them. The figures are built separately for each sale kind and summed, and the four
 * result functions read one finished set without changing it. Sums and differences go through the
 * safemath helpers instead of plain operators.
 */
#include "engine/ProfitFigures.h"

#include <algorithm>

#include "engine/ContractMoney.h"
#include "engine/SafeMath.h"

using safemath::add;
using safemath::sub;

// The profit is the difference between two cumulative results: the one after the period's money
// and the one before it. Consecutive periods therefore add up to the profit on the total
// collected, as long as each starts where the last ended.
std::int64_t periodProfitDelta(std::int64_t collectedBefore, std::int64_t collectedInPeriod,
                               std::int64_t value, std::int64_t cost, ProfitMethod method) {
    return sub(collectionBasisProfit(add(collectedBefore, collectedInPeriod), value, cost, method),
               collectionBasisProfit(collectedBefore, value, cost, method));
}

ProfitFigures computeProfitFigures(const std::vector<ContractPeriodFigures>& paidContracts,
                                   std::int64_t expenses, std::int64_t lateFees,
                                   ProfitMethod method, std::int64_t outstanding,
                                   const std::vector<ContractPeriodFigures>& soldContracts,
                                   std::int64_t writeOffs) {
    ProfitFigures f;
    for (const auto& c : soldContracts) {
        f.salesValue = add(f.salesValue, c.value);
        f.costSold = add(f.costSold, c.cost);
    }
    for (const auto& c : paidContracts) {
        f.collected = add(f.collected, c.collectedInPeriod);
        // Zero or negative receipts still count in collected above, but pay back no cost.
        if (c.collectedInPeriod <= 0) continue;
        // Money beyond the contract's value repays no cost. With value 1000, 900 collected before
        // and 200 now, after is 1000 and before is 900, so 100 is split between cost and profit.
        const std::int64_t after = std::min(c.value, add(c.collectedBefore, c.collectedInPeriod));
        const std::int64_t before = std::min(c.value, c.collectedBefore);
        const std::int64_t repaid =
            sub(sub(after, before),
                periodProfitDelta(c.collectedBefore, c.collectedInPeriod, c.value, c.cost, method));
        f.recognisedCost = add(f.recognisedCost, repaid);
    }
    f.expenses = expenses;
    f.outstanding = outstanding;
    f.lateFees = lateFees;
    f.writeOffs = writeOffs;
    return f;
}

ProfitFigures addProfitFigures(const ProfitFigures& a, const ProfitFigures& b) {
    ProfitFigures s;
    s.salesValue = add(a.salesValue, b.salesValue);
    s.costSold = add(a.costSold, b.costSold);
    s.collected = add(a.collected, b.collected);
    s.recognisedCost = add(a.recognisedCost, b.recognisedCost);
    // Not summed, so operand order matters: totalProfitFigures takes the expenses of the
    // installment part.
    s.expenses = a.expenses;
    s.outstanding = add(a.outstanding, b.outstanding);
    s.lateFees = add(a.lateFees, b.lateFees);
    s.writeOffs = add(a.writeOffs, b.writeOffs);
    return s;
}

ProfitFigures totalProfitFigures(const ProfitByKind& parts) {
    return addProfitFigures(parts.installment, parts.cash);
}

std::int64_t profitIfAllPay(const ProfitFigures& f) {
    return sub(add(f.salesValue, f.lateFees), f.costSold);
}

std::int64_t netSales(const ProfitFigures& f) {
    return sub(sub(profitIfAllPay(f), f.expenses), f.writeOffs);
}

std::int64_t profitInHand(const ProfitFigures& f) {
    return sub(add(f.collected, f.lateFees), f.recognisedCost);
}

std::int64_t netInHand(const ProfitFigures& f) {
    return sub(profitInHand(f), f.expenses);
}
