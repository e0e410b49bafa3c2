#pragma once

#include <QString>

#include <cstdint>
#include <vector>

#include "data/Rows.h"
#include "engine/ProfitMethod.h"
#include "engine/ScheduleRow.h"

struct ContractStats;

// One contract's money figures, in piasters.
struct ContractMoneySummary {
    std::int64_t cost = 0;
    std::int64_t cashPrice = 0;
    std::int64_t downPayment = 0;
    std::int64_t totalDeferred = 0;
    std::int64_t interestAmount = 0;
    std::int64_t writeOff = 0;
    std::int64_t collected = 0;          // payments other than late fees
    std::int64_t lateFeesCollected = 0;  // payments of kind lateFee
    std::int64_t remaining = 0;          // installmentRemaining over the schedule
    std::int64_t paidCount = 0;          // months closed and not written off
    std::int64_t months = 0;             // schedule rows; 0 for a cash sale
    ProfitMethod profitMethod = ProfitMethod::proportional;

    // What the contract asks in all: downPayment + totalDeferred.
    std::int64_t expected() const;
    // collected + lateFeesCollected.
    std::int64_t income() const;

    std::int64_t collectionBasisProfit() const;
    std::int64_t interestInRemaining() const;
    std::int64_t overpaidAmount() const;
    std::int64_t collectionBasisProfitWithExtras() const;
    std::int64_t saleBasisProfit() const;
    std::int64_t saleBasisProfitWithFees() const;
    std::int64_t realizedGain() const;
    bool isUnderCost() const;
    std::int64_t lossIfDeleted() const;
    std::int64_t expectedProfitLost() const;
};

// The summary of a loaded contract: its payments (any order), its schedule and the statistics
// of that schedule.
ContractMoneySummary buildContractMoneySummary(const Contract& contract,
                                               const std::vector<Payment>& payments,
                                               const Schedule& rows, const ContractStats& stats,
                                               ProfitMethod method);

// The profit realized by collecting c of an expected e that cost cost: proportional to what was
// collected, or only what exceeds the cost. c is capped at e; 0 when c or e is not positive.
std::int64_t collectionBasisProfit(std::int64_t collected, std::int64_t expected, std::int64_t cost,
                                   ProfitMethod method);

// How the profit report changes when an amount x that it now counts is taken out: a minus sign
// (U+2212) and the money text of x for x > 0, "+" and the money text of -x for x < 0.
QString signedChangeText(std::int64_t x);

// The part of a remaining balance that is interest.
std::int64_t interestInRemaining(std::int64_t interest, std::int64_t remaining, std::int64_t total);
