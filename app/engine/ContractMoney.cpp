/*
 * Derives the profit, interest and loss figures of one contract from amounts in piasters.
 * buildContractMoneySummary gathers the stored terms, the payment totals and the schedule figures
 * into a plain value, and the summary's methods then compute from those fields alone, with no
 * reads and no cached results. The larger figures build on expected() and income(), so a change to
 * either moves several results. Late fees count in income() but not in collected, and that
 * separation decides which profit figures include them.
 */
#include "engine/ContractMoney.h"

#include <algorithm>
#include <limits>

#include "engine/ContractStats.h"
#include "engine/PaymentTotals.h"
#include "engine/SafeMath.h"
#include "shell/MoneyText.h"

using safemath::add;
using safemath::sub;

std::int64_t collectionBasisProfit(std::int64_t c, std::int64_t e, std::int64_t cost,
                                   ProfitMethod method) {
    // This guard also keeps e from being a zero divisor below.
    if (c <= 0 || e <= 0) return 0;
    c = std::min(c, e);
    // With e = 1200, cost = 900 and c = 1000, recovering the cost first gives 1000 − 900 = 100,
    // while the proportional way gives 1000 × 300 / 1200 = 250. Only the proportional result can
    // be negative, when the cost exceeds e.
    if (method == ProfitMethod::costRecoveryFirst) {
        const std::int64_t gain = sub(c, cost);
        return gain > 0 ? gain : 0;
    }
    // c × (e − cost) reaches 10^20 for amounts of 10^10 piasters: computed in 128 bits.
    const __int128 product = static_cast<__int128>(c) * (static_cast<__int128>(e) - cost);
    return safemath::roundSaturated(static_cast<double>(product) / static_cast<double>(e));
}

std::int64_t interestInRemaining(std::int64_t interest, std::int64_t remaining,
                                 std::int64_t total) {
    if (interest < 1 || remaining < 1 || total < 1) return 0;
    // Caps the result at the whole interest. Below the total the share is proportional: interest
    // 300 with 400 of 1200 remaining gives 100.
    if (remaining >= total) return interest;
    const double share = static_cast<double>(remaining) / static_cast<double>(total);
    return safemath::roundSaturated(static_cast<double>(interest) * share);
}

std::int64_t ContractMoneySummary::expected() const {
    return add(downPayment, totalDeferred);
}

std::int64_t ContractMoneySummary::income() const {
    return add(collected, lateFeesCollected);
}

std::int64_t ContractMoneySummary::collectionBasisProfit() const {
    // The leading :: reaches the free function, which the member of the same name would otherwise
    // hide.
    return ::collectionBasisProfit(collected, expected(), cost, profitMethod);
}

std::int64_t ContractMoneySummary::interestInRemaining() const {
    return ::interestInRemaining(interestAmount, remaining, totalDeferred);
}

std::int64_t ContractMoneySummary::overpaidAmount() const {
    const std::int64_t e = expected();
    return collected > e ? sub(collected, e) : 0;
}

std::int64_t ContractMoneySummary::collectionBasisProfitWithExtras() const {
    // The basic profit caps collected at expected(), so the excess is added back here. For
    // expected 1200, cost 900, collected 1300 and fees 50 this is 300 + 100 + 50 = 450.
    return add(add(collectionBasisProfit(), overpaidAmount()), lateFeesCollected);
}

std::int64_t ContractMoneySummary::saleBasisProfit() const {
    return sub(sub(expected(), cost), writeOff);
}

std::int64_t ContractMoneySummary::saleBasisProfitWithFees() const {
    return sub(sub(add(expected(), lateFeesCollected), cost), writeOff);
}

std::int64_t ContractMoneySummary::realizedGain() const {
    const std::int64_t gain = sub(income(), cost);
    return gain >= 1 ? gain : 0;
}

bool ContractMoneySummary::isUnderCost() const {
    return income() < cost;
}

std::int64_t ContractMoneySummary::lossIfDeleted() const {
    // At most one of this and realizedGain() is above zero, as they measure income on opposite
    // sides of the cost.
    return income() < cost ? sub(cost, income()) : 0;
}

std::int64_t ContractMoneySummary::expectedProfitLost() const {
    // For expected 1200, cost 900, fees 50, collected 1000 and no write-off this is 350 − 150 =
    // 200.
    const std::int64_t lost = sub(saleBasisProfitWithFees(), realizedGain());
    return lost < 0 ? 0 : lost;
}

ContractMoneySummary buildContractMoneySummary(const Contract& contract,
                                               const std::vector<Payment>& payments,
                                               const Schedule& rows, const ContractStats& stats,
                                               ProfitMethod method) {
    ContractMoneySummary s;
    s.cost = contract.cost;
    s.cashPrice = contract.cashPrice;
    s.downPayment = contract.downPayment;
    s.totalDeferred = contract.totalDeferred;
    s.interestAmount = contract.interestAmount;
    s.writeOff = contract.writeOff;
    const PaymentTotals totals = totalPayments(payments);
    s.collected = totals.received;
    s.lateFeesCollected = totals.lateFees;
    // Taken from the rows and not from stats.remaining, whose total also includes the amounts due
    // of written-off rows.
    s.remaining = totalRemaining(rows);
    s.paidCount = stats.closedCount;
    s.months = stats.rowCount;
    s.profitMethod = method;
    return s;
}

QString signedChangeText(std::int64_t x) {
    if (x == 0) return QStringLiteral("مفيش تغيير");
    if (x > 0) return minusSign() + formatMoney(x);
    // -INT64_MIN does not exist; one piaster less shows the same whole pounds.
    const std::int64_t magnitude = x == std::numeric_limits<std::int64_t>::min()
                                       ? std::numeric_limits<std::int64_t>::max()
                                       : -x;
    return QStringLiteral("+") + formatMoney(magnitude);
}
