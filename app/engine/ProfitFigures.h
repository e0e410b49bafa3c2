#pragma once

#include <cstdint>
#include <vector>

#include "engine/ProfitMethod.h"

// A period's money figures for one sale kind, in piasters.
struct ProfitFigures {
    std::int64_t salesValue = 0;      // down payment + total deferred of contracts sold
    std::int64_t costSold = 0;        // cost of those contracts
    std::int64_t collected = 0;       // received in the period, late fees excluded
    std::int64_t recognisedCost = 0;  // the part of collected that only paid back cost
    std::int64_t expenses = 0;
    std::int64_t outstanding = 0;
    std::int64_t lateFees = 0;
    std::int64_t writeOffs = 0;
    bool operator==(const ProfitFigures&) const = default;
};

// The installment part and the cash part of a period.
struct ProfitByKind {
    ProfitFigures installment;
    ProfitFigures cash;
    bool operator==(const ProfitByKind&) const = default;
};

// One contract's input to the period figures.
struct ContractPeriodFigures {
    std::int64_t value = 0;  // down payment + total deferred
    std::int64_t cost = 0;
    std::int64_t collectedInPeriod = 0;  // late fees excluded
    std::int64_t collectedBefore = 0;    // before the period began, late fees excluded
    bool operator==(const ContractPeriodFigures&) const = default;
};

// The figures of a period from the contracts that received payments in it and those sold in it;
// the other four figures pass through.
ProfitFigures computeProfitFigures(const std::vector<ContractPeriodFigures>& paidContracts,
                                   std::int64_t expenses, std::int64_t lateFees,
                                   ProfitMethod method, std::int64_t outstanding,
                                   const std::vector<ContractPeriodFigures>& soldContracts,
                                   std::int64_t writeOffs);

// Field-by-field sum, except expenses, which are the first operand's.
ProfitFigures addProfitFigures(const ProfitFigures& first, const ProfitFigures& second);

// The installment part plus the cash part.
ProfitFigures totalProfitFigures(const ProfitByKind& parts);

// The profit a contract earned in the period on the collection basis.
std::int64_t periodProfitDelta(std::int64_t collectedBefore, std::int64_t collectedInPeriod,
                               std::int64_t value, std::int64_t cost, ProfitMethod method);

// The figures the report shows, each from one period's figures.
// What the period earns once every contract sold in it is paid: sales + late fees - cost.
std::int64_t profitIfAllPay(const ProfitFigures& f);
// profitIfAllPay less the expenses and the write-offs.
std::int64_t netSales(const ProfitFigures& f);
// What the money received earned: collected + late fees - the cost it paid back.
std::int64_t profitInHand(const ProfitFigures& f);
// profitInHand less the expenses.
std::int64_t netInHand(const ProfitFigures& f);
