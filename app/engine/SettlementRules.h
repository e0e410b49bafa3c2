#pragma once

#include <QString>
#include <cstdint>
#include <vector>

// One quick amount of the settlement sheet.
struct SettlementPreset {
    QString label;
    std::int64_t amount = 0;  // piasters
    QString explanation;
    bool operator==(const SettlementPreset&) const = default;
};

// The quick amounts for what remains R of a contract with the interest and total of
// installments given: nothing when R is below 1; the whole remainder, and when the remainder
// carries interest f also R − f/2 and R − f.
std::vector<SettlementPreset> settlementPresets(std::int64_t interest, std::int64_t remaining,
                                                std::int64_t totalDeferred);
// What the shop gives up when the customer pays the typed amount: R − typed, held to 0 .. R
// (a text that does not parse counts as 0).
std::int64_t settlementDiscount(std::int64_t remaining, const QString& typed);
// The typed amount parses to more than 0 and at most R.
bool isSettlementAmountValid(std::int64_t remaining, const QString& typed);
