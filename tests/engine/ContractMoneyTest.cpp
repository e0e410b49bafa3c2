/*
 * Pins the profit, interest and loss figures of a contract. The first two tests feed the free
 * functions with tables of plain numbers, and the next checks the figures that
 * ContractMoneySummary derives from its own fields. The last follows data from a contract, its
 * payments, its schedule and the computed stats into such a summary. Amounts are integers in
 * piasters, so the cases also fix the rounding and the clamping at the 64-bit limits.
 */
#include <gtest/gtest.h>

#include "engine/ContractMoney.h"
#include "engine/ContractStats.h"
#include "testkit/ScheduleRows.h"

namespace {

// Proportional profit is collected × (expected − cost) / expected: 10000 × 4000 / 12000 gives
// 3333. Cost first is what was collected beyond the cost, never below zero: 10000 − 8000 = 2000.
// Collected is capped at expected in both, and nothing collected or nothing expected gives 0. Only
// the proportional method can go negative, when the sale was made at a loss.
TEST(ContractMoney, CollectionBasisProfitUnderBothMethods) {
    struct Case {
        std::int64_t collected, expected, cost, proportional, costFirst;
    } cases[] = {
        {6000, 12000, 8000, 2000, 0},
        {10000, 12000, 8000, 3333, 2000},
        {12000, 12000, 8000, 4000, 4000},
        {20000, 12000, 8000, 4000, 4000},  // capped at expected
        {0, 12000, 8000, 0, 0},
        {-5, 12000, 8000, 0, 0},
        {5000, 0, 8000, 0, 0},
        {5000, -1, 8000, 0, 0},
        {3000, 12000, 12000, 0, 0},
        {6000, 12000, 14000, -1000, 0},  // sold at a loss
        {1, 3, 0, 1, 1},
        // 10^10 piasters: the product c × (e − cost) is 10^20, beyond 64 bits.
        {10'000'000'000, 20'000'000'000, 10'000'000'000, 5'000'000'000, 0},
        {20'000'000'000, 20'000'000'000, 10'000'000'000, 10'000'000'000, 10'000'000'000},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(
            collectionBasisProfit(c.collected, c.expected, c.cost, ProfitMethod::proportional),
            c.proportional)
            << c.collected << "/" << c.expected << "/" << c.cost;
        EXPECT_EQ(
            collectionBasisProfit(c.collected, c.expected, c.cost, ProfitMethod::costRecoveryFirst),
            c.costFirst)
            << c.collected << "/" << c.expected << "/" << c.cost;
    }
    const std::int64_t max = std::numeric_limits<std::int64_t>::max();
    const std::int64_t min = std::numeric_limits<std::int64_t>::min();
    // Expected minus cost is 2^64 − 1 here, which no int64 holds, so both methods must stop at the
    // maximum and not wrap to a negative profit.
    EXPECT_EQ(collectionBasisProfit(max, max, min, ProfitMethod::proportional), max);
    EXPECT_EQ(collectionBasisProfit(max, max, min, ProfitMethod::costRecoveryFirst), max);
}

// The share is interest × remaining / total, rounded to nearest: 1000 × 2 / 3 gives 667 and 1000 ×
// 1 / 3 gives 333. Remaining above the total counts as the total, so the result never exceeds the
// interest, and a total of 0 gives 0 without dividing.
TEST(ContractMoney, InterestInRemaining) {
    struct Case {
        std::int64_t interest, remaining, total, expected;
    } cases[] = {{144000, 432000, 864000, 72000},
                 {144000, 864000, 864000, 144000},
                 {144000, 900000, 864000, 144000},
                 {0, 432000, 864000, 0},
                 {144000, 0, 864000, 0},
                 {144000, 432000, 0, 0},
                 {1000, 1, 3, 333},
                 {1000, 2, 3, 667}};
    for (const auto& c : cases)
        EXPECT_EQ(interestInRemaining(c.interest, c.remaining, c.total), c.expected)
            << c.interest << "/" << c.remaining << "/" << c.total;
}

// The down payment plus the deferred total, 200000 + 864000, is the expected 1,064,000 used below;
// interest is already inside the deferred total and is not added again.
ContractMoneySummary summary(std::int64_t collected, std::int64_t lateFees) {
    ContractMoneySummary s;
    s.cost = 800000;
    s.cashPrice = 920000;
    s.downPayment = 200000;
    s.totalDeferred = 864000;
    s.interestAmount = 144000;
    s.collected = collected;
    s.lateFeesCollected = lateFees;
    return s;
}

TEST(ContractMoney, SummaryFigures) {
    // Expected 1,064,000 against a cost of 800,000.
    struct Case {
        // In the row with 700000 collected, the proportional part is 700000 × 264000 / 1064000 =
        // 173684, and 100000 of late fees brings withExtras to 273684. Late fees count as income
        // against the cost too, so that row breaks even. In the overpaid row, 264000 + 36000 +
        // 5000 = 305000. Lost profit is the sale-basis profit with fees less the realized gain,
        // held at 0 from below.
        std::int64_t collected, lateFees, writeOff;
        std::int64_t overpaid, withExtras, saleBasis, saleWithFees, gain;
        bool underCost;
        std::int64_t loss, lost;
    } cases[] = {
        // Nothing collected: what was lost is the whole expected profit.
        {0, 0, 0, 0, 0, 264000, 264000, 0, true, 800000, 264000},
        // Income exactly the cost.
        {800000, 0, 0, 0, 198496, 264000, 264000, 0, false, 0, 264000},
        {700000, 100000, 0, 0, 273684, 264000, 364000, 0, false, 0, 364000},
        // Paid beyond expected: the excess counts once, as overpaid.
        {1100000, 5000, 0, 36000, 305000, 264000, 269000, 305000, false, 0, 0},
        // A write-off lowers the sale-basis figures.
        {500000, 0, 300000, 0, 124060, -36000, -36000, 0, true, 300000, 0},
    };
    for (const auto& c : cases) {
        // The profit method is left at its default, and the withExtras figures show that this is
        // the proportional one.
        ContractMoneySummary s = summary(c.collected, c.lateFees);
        s.writeOff = c.writeOff;
        EXPECT_EQ(s.expected(), 1064000);
        EXPECT_EQ(s.overpaidAmount(), c.overpaid) << c.collected;
        EXPECT_EQ(s.collectionBasisProfitWithExtras(), c.withExtras) << c.collected;
        EXPECT_EQ(s.saleBasisProfit(), c.saleBasis) << c.collected;
        EXPECT_EQ(s.saleBasisProfitWithFees(), c.saleWithFees) << c.collected;
        EXPECT_EQ(s.realizedGain(), c.gain) << c.collected;
        EXPECT_EQ(s.isUnderCost(), c.underCost) << c.collected;
        EXPECT_EQ(s.lossIfDeleted(), c.loss) << c.collected;
        EXPECT_EQ(s.expectedProfitLost(), c.lost) << c.collected;
    }
    ContractMoneySummary s = summary(0, 0);
    // The same summary now answers by the other method: 900000 collected less the cost of 800000
    // leaves 100000.
    s.profitMethod = ProfitMethod::costRecoveryFirst;
    s.collected = 900000;
    EXPECT_EQ(s.collectionBasisProfit(), 100000);
    s.remaining = 432000;
    EXPECT_EQ(s.interestInRemaining(), 72000);
}

TEST(ContractMoney, BuildFromAContract) {
    using namespace rows;
    Contract c;
    c.cost = 800000;
    c.cashPrice = 920000;
    c.downPayment = 200000;
    c.totalDeferred = 864000;
    c.interestAmount = 144000;
    // The summary reports this figure from the contract, not the 81000 written off on the
    // schedule.
    c.writeOff = 1234;
    auto payment = [](std::int64_t amount, PaymentKind kind) {
        Payment p;
        p.amount = amount;
        p.kind = kind;
        return p;
    };
    // Collected takes the down payment and the installments, 200000 + 87000 + 50000 = 337000. The
    // two late fees add up to 2000 on their own.
    const std::vector<Payment> payments = {
        payment(200000, PaymentKind::downPayment), payment(87000, PaymentKind::installment),
        payment(1500, PaymentKind::lateFee), payment(50000, PaymentKind::installment),
        payment(500, PaymentKind::lateFee)};
    Schedule sched = {paidMonth(1, day(2025, 1, 5), 87000), month(2, day(2025, 2, 5), 87000),
                      month(3, day(2025, 3, 5), 81000)};
    // Leaves 37000 open on month 2, which is the whole of what remains, because the written-off
    // month 3 carries an amountPaid equal to its due.
    sched[1].amountPaid = 50000;
    sched[2].writtenOff = 81000;
    sched[2].amountPaid = 81000;
    // Settled through a write-off, so this month is not in paidCount, which stays at 1 of 3.
    sched[2].settled = true;
    const ContractStats stats = computeContractStats(sched, day(2025, 2, 1));
    const ContractMoneySummary s =
        buildContractMoneySummary(c, payments, sched, stats, ProfitMethod::costRecoveryFirst);
    EXPECT_EQ(s.cost, 800000);
    EXPECT_EQ(s.cashPrice, 920000);
    EXPECT_EQ(s.downPayment, 200000);
    EXPECT_EQ(s.totalDeferred, 864000);
    EXPECT_EQ(s.interestAmount, 144000);
    EXPECT_EQ(s.writeOff, 1234);
    EXPECT_EQ(s.collected, 337000);
    EXPECT_EQ(s.lateFeesCollected, 2000);
    EXPECT_EQ(s.remaining, 37000);
    EXPECT_EQ(s.paidCount, 1);
    EXPECT_EQ(s.months, 3);
    EXPECT_EQ(s.profitMethod, ProfitMethod::costRecoveryFirst);
}

}  // namespace
