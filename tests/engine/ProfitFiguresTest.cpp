/*
 * Checks how contract receipts are turned into sales, collected money, recognised cost and the
 * other profit figures. Cost is recognised in one of two ways: in proportion to the money
 * received, or cost first until it is recovered. Sold contracts and paying contracts go into the
 * calculation as separate lists, while expenses, late fees, outstanding and write-offs are handed
 * in ready-made. The tests use plain values with no shared state, so their order does not matter.
 */
#include <gtest/gtest.h>

#include "engine/ProfitFigures.h"

namespace {

// The money received in the period comes before the money received earlier, which is easy to swap
// because all four are plain integers.
ContractPeriodFigures contract(std::int64_t value, std::int64_t cost, std::int64_t inPeriod,
                               std::int64_t before) {
    return {value, cost, inPeriod, before};
}

TEST(ProfitFigures, WorkedExampleUnderBothMethods) {
    // Value 25,400 pounds, cost 20,000; 1,000 pounds received before the period, 2,000 in it.
    const std::vector<ContractPeriodFigures> paid = {
        contract(2'540'000, 2'000'000, 200'000, 100'000)};
    // The cost share is 200,000 × 2,000,000 / 2,540,000, about 157,480.3, kept as 157,480. The
    // profit is the rest of the 200,000, 42,520.
    ProfitFigures f = computeProfitFigures(paid, 0, 0, ProfitMethod::proportional, 0, {}, 0);
    EXPECT_EQ(f.collected, 200'000);
    EXPECT_EQ(f.recognisedCost, 157'480);
    EXPECT_EQ(periodProfitDelta(100'000, 200'000, 2'540'000, 2'000'000, ProfitMethod::proportional),
              42'520);
    // Cost first: 100,000 + 200,000 is still below the cost of 2,000,000, so the whole receipt
    // goes to cost.
    f = computeProfitFigures(paid, 0, 0, ProfitMethod::costRecoveryFirst, 0, {}, 0);
    EXPECT_EQ(f.recognisedCost, 200'000);
}

// When 9000 of 10,000 is already in, only 1000 of the next 3000 counts, giving 800 of cost. When
// 6000 is in against a cost of 8000, cost first takes just 2000 of the next 4000. A zero value
// must not lead to a division by zero.
TEST(ProfitFigures, ContractEdges) {
    struct Case {
        const char* name;
        ContractPeriodFigures c;
        std::int64_t recognisedProportional, recognisedCostFirst;
    } cases[] = {
        {"value 0", contract(0, 0, 5000, 0), 0, 0},
        {"already fully paid", contract(10000, 8000, 3000, 10000), 0, 0},
        {"crosses the value", contract(10000, 8000, 3000, 9000), 800, 0},
        {"crosses the cost", contract(10000, 8000, 4000, 6000), 3200, 2000},
        {"nothing in the period", contract(10000, 8000, 0, 2000), 0, 0},
        {"refund", contract(10000, 8000, -500, 2000), 0, 0},
    };
    for (const auto& c : cases) {
        for (auto [method, expected] :
             {std::pair{ProfitMethod::proportional, c.recognisedProportional},
              std::pair{ProfitMethod::costRecoveryFirst, c.recognisedCostFirst}}) {
            const ProfitFigures f = computeProfitFigures({c.c}, 0, 0, method, 0, {}, 0);
            // Collected is the raw receipt, neither capped at the value nor raised to 0 for a
            // refund.
            EXPECT_EQ(f.collected, c.c.collectedInPeriod) << c.name;
            EXPECT_EQ(f.recognisedCost, expected) << c.name << " " << enumIndex(method);
        }
    }
}

TEST(ProfitFigures, SumsAndPassThroughs) {
    const std::vector<ContractPeriodFigures> sold = {contract(1'064'000, 800'000, 0, 0),
                                                     contract(100'000, 80'000, 0, 0)};
    const std::vector<ContractPeriodFigures> paid = {contract(10000, 8000, 2000, 0),
                                                     contract(10000, 8000, 3000, 7000)};
    const ProfitFigures f =
        computeProfitFigures(paid, 300, 45, ProfitMethod::proportional, 9999, sold, 12);
    EXPECT_EQ(f.salesValue, 1'164'000);
    EXPECT_EQ(f.costSold, 880'000);
    EXPECT_EQ(f.collected, 5000);
    EXPECT_EQ(f.recognisedCost, 1600 + 2400);
    EXPECT_EQ(f.expenses, 300);
    EXPECT_EQ(f.lateFees, 45);
    EXPECT_EQ(f.outstanding, 9999);
    EXPECT_EQ(f.writeOffs, 12);

    const ProfitFigures empty =
        computeProfitFigures({}, 300, 45, ProfitMethod::costRecoveryFirst, 9999, {}, 12);
    // The fields are in a different order from the arguments: outstanding comes before late fees
    // here.
    EXPECT_EQ(empty, (ProfitFigures{0, 0, 0, 0, 300, 9999, 45, 12}));
}

// Expenses are not summed, so the order of the operands matters: a + b keeps 300, b + a keeps 0.
TEST(ProfitFigures, AddingKeepsTheFirstOperandsExpenses) {
    const ProfitFigures a{1, 2, 3, 4, 300, 6, 7, 8};
    const ProfitFigures b{10, 20, 30, 40, 0, 60, 70, 80};
    EXPECT_EQ(addProfitFigures(a, b), (ProfitFigures{11, 22, 33, 44, 300, 66, 77, 88}));
    EXPECT_EQ(addProfitFigures(b, a).expenses, 0);
    EXPECT_EQ(totalProfitFigures(ProfitByKind{a, b}), addProfitFigures(a, b));
}

TEST(ProfitFigures, HugeAmountsDoNotOverflow) {
    // 10^10 piasters: the proportional product needs 128 bits.
    const ProfitFigures f =
        computeProfitFigures({contract(20'000'000'000, 10'000'000'000, 10'000'000'000, 0)}, 0, 0,
                             ProfitMethod::proportional, 0, {}, 0);
    EXPECT_EQ(f.recognisedCost, 5'000'000'000);
    const std::int64_t max = std::numeric_limits<std::int64_t>::max();
    // Two sold contracts at the largest value would wrap around if simply added, so the total
    // stops at the maximum.
    const ProfitFigures g =
        computeProfitFigures({contract(max, max, max, max)}, 0, 0, ProfitMethod::proportional, 0,
                             {contract(max, max, 0, 0), contract(max, max, 0, 0)}, 0);
    EXPECT_EQ(g.salesValue, max);
}

}  // namespace
