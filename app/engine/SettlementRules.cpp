/*
 * Works out the suggested amounts for an early settlement and judges the typed one, from the
 * figures passed in and without reading the database. settleContractEarly tests the final amount
 * again, against the stored rows.
 */
#include "engine/SettlementRules.h"

#include <algorithm>

#include "engine/ContractMoney.h"
#include "engine/TypedAmount.h"

std::vector<SettlementPreset> settlementPresets(std::int64_t interest, std::int64_t remaining,
                                                std::int64_t totalDeferred) {
    std::vector<SettlementPreset> out;
    if (remaining < 1) return out;
    const std::int64_t f = interestInRemaining(interest, remaining, totalDeferred);
    out.push_back({QStringLiteral("الباقي كامل"), remaining,
                   QStringLiteral("العميل بيدفع كل اللي عليه — مفيش أي تنازل، ومكسبك كامل.")});
    if (f <= 0) return out;
    // Integer division drops the odd piaster from the part given up: with 1000 remaining and f =
    // 101 this preset is 950 and the next one 899.
    out.push_back({QStringLiteral("نص الفايدة"), remaining - f / 2,
                   QStringLiteral("حل وسط: بتتنازل عن نص فايدة الباقي وهو بيدفع دلوقتي.")});
    out.push_back({QStringLiteral("من غير فايدة"), remaining - f,
                   QStringLiteral("العميل بيدفع أصل الدين بس — بتاخد مكسبك من الجهاز وتتنازل عن "
                                  "فايدة الباقي.")});
    return out;
}

std::int64_t settlementDiscount(std::int64_t remaining, const QString& typed) {
    const std::int64_t amount = typedAmountOrZero(typed);
    // Tested before the typed amount, since an empty field would otherwise return the negative
    // remainder as a discount.
    if (remaining < 0) return 0;
    if (amount <= 0) return remaining;
    if (amount >= remaining) return 0;
    return remaining - amount;
}

// Stricter than settleContractEarly, which also takes 0.
bool isSettlementAmountValid(std::int64_t remaining, const QString& typed) {
    const std::optional<std::int64_t> amount = parseMoneyInput(typed);
    return amount && *amount > 0 && *amount <= remaining;
}
