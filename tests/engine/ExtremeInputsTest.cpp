/*
 * Feeds random and boundary values into the plan, schedule and money rules and checks that they
 * return. Picker supplies the inputs from a seeded generator, mixing fixed extremes such as the
 * int64 limits, NaN and infinity with ordinary values. The three tests each own a Picker with its
 * own seed and loop thousands of times. Where a rule has a property that holds for any input, such
 * as a sum, a size or a sign, the loop checks it; elsewhere the result is dropped, and returning
 * without an exception is the whole test.
 */
#include <gtest/gtest.h>

#include <limits>
#include <random>

#include "data/Errors.h"
#include "engine/Allocation.h"
#include "engine/Calendar.h"
#include "engine/ContractMoney.h"
#include "engine/ContractStats.h"
#include "engine/CustomPlan.h"
#include "engine/LateFees.h"
#include "engine/Plan.h"
#include "engine/ProfitFigures.h"
#include "engine/Reschedule.h"
#include "testkit/ScheduleRows.h"

// Every rule runs on the ends of its ranges without failing; the sanitizer build checks that
// none of them reaches undefined behaviour on the way.
namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

// Holds one generator that all draws advance, so adding or removing a draw shifts the values of
// later cases. The seed repeats a run with the same build, but the standard leaves the
// distributions' algorithms and the evaluation order of function arguments open, so another
// compiler or library may produce different cases.
class Picker {
  public:
    explicit Picker(std::uint64_t seed) : rng_(seed) {}
    // About half of the draws come from the table of edges and the rest from a uniform range of
    // plus or minus 20 billion. The edges sit next to each other on purpose: kMin has no positive
    // counterpart in int64, whereas kMin + 1 has.
    std::int64_t amount() {
        static constexpr std::int64_t values[] = {
            kMin, kMin + 1, -10'000'000'000, -1,       0,        1,   2, 999, 1000,
            1001, 100000,   10'000'000'000,  kMax / 2, kMax - 1, kMax};
        if (coin()) return values[index(std::size(values))];
        return std::uniform_int_distribution<std::int64_t>(-20'000'000'000, 20'000'000'000)(rng_);
    }
    // The value 9.3e18 lies just beyond the int64 maximum of about 9.22e18, so converting it
    // unchecked would be undefined. NaN compares false with everything, which defeats simple range
    // checks, and 1e-300 is positive yet vanishes when rounded.
    double real() {
        static constexpr double values[] = {std::numeric_limits<double>::quiet_NaN(),
                                            std::numeric_limits<double>::infinity(),
                                            -std::numeric_limits<double>::infinity(),
                                            1e300,
                                            -1e300,
                                            9.3e18,
                                            -9.3e18,
                                            0.0,
                                            -0.0,
                                            0.5,
                                            2.5,
                                            15,
                                            100,
                                            1e-300};
        if (coin()) return values[index(std::size(values))];
        return std::uniform_real_distribution<double>(-200, 200)(rng_);
    }
    // Draws from the edges alone, with no uniform part: both sides of kMaxScheduleMonths, zero, a
    // negative count and the int64 limits.
    std::int64_t months() {
        static constexpr std::int64_t values[] = {
            kMin, -1, 0, 1, 2, 12, 36, 37, 120, kMaxScheduleMonths, kMaxScheduleMonths + 1, kMax};
        return values[index(std::size(values))];
    }
    // Stays between -2 and 40, which still covers zero and negative counts while keeping any
    // schedule built from it short.
    std::int64_t smallMonths() { return std::uniform_int_distribution<std::int64_t>(-2, 40)(rng_); }
    bool coin() { return std::uniform_int_distribution<int>(0, 1)(rng_) == 1; }
    // The distribution includes both ends, hence n - 1. n must be at least 1, because 0 - 1 wraps
    // round to the largest size_t.
    std::size_t index(std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_);
    }

    // Builds 0 to 7 rows numbered from 1, so the empty schedule is also tried. Row k falls in
    // month 1 + k, from February to August, and the day number goes up to 31 even for the shorter
    // months. The amounts are drawn independently, so a row may contradict itself, for example
    // paid far above what is due.
    Schedule schedule() {
        Schedule s;
        const int n = static_cast<int>(index(8));
        for (int k = 1; k <= n; ++k) {
            ScheduleRow r =
                rows::month(k, day(2025, 1 + k, 1 + static_cast<int>(index(31))), amount());
            r.amountPaid = coin() ? amount() : 0;
            // Two coins make this true about one time in four. The second coin is drawn only if
            // the first succeeds, so the number of draws per row varies.
            r.settled = coin() && coin();
            r.missed = coin() && coin();
            r.writtenOff = coin() && coin() ? amount() : 0;
            r.lateFeePaid = coin() ? amount() : 0;
            if (coin()) r.note = coin() ? QStringLiteral(" n ") : QStringLiteral(" ");
            r.noteDone = coin();
            if (coin()) r.promisedAt = day(2025, 6, 1);
            s.push_back(r);
        }
        return s;
    }

  private:
    std::mt19937_64 rng_;
};

TEST(ExtremeInputs, PlansNeverFail) {
    Picker p(99);
    for (int i = 0; i < 3000; ++i) {
        PlanInput in;
        in.cost = p.amount();
        in.marginType = p.coin() ? MarginType::amount : MarginType::percent;
        in.marginValue = p.real();
        in.downPayment = p.amount();
        in.months = p.months();
        // Indices 0 to 2 are drawn, so a fourth mode added to the enumeration would not be reached
        // until this number is raised.
        in.interestMode = enumFromIndex<InterestMode>(static_cast<std::int64_t>(p.index(3)));
        in.interestValue = p.real();
        in.roundingUnit = p.amount();
        const PlanResult r = computePlan(in);
        EXPECT_LE(r.schedule.size(), static_cast<std::size_t>(kMaxScheduleMonths));
        if (in.months < 1 || in.months > kMaxScheduleMonths) {
            EXPECT_TRUE(r.schedule.empty());
        }
        // Runs for 60 of the 3,000 rounds and swaps in a small month count first. The plan r was
        // computed before this change and still belongs to the original count, which matters
        // because the custom plan below uses r.
        if (i % 50 == 0) {
            in.months = p.smallMonths();
            EXPECT_LE(downPaymentSuggestions(in).size(), 2u);
        }
        CustomPlanInputs c;
        c.enabled = true;
        c.mode = enumFromIndex<CustomPlanMode>(static_cast<std::int64_t>(p.index(3)));
        c.fixedAmount = p.amount();
        c.firstAmount = p.amount();
        c.monthsAfterFirst = p.smallMonths();
        c.mergeRemainder = p.coin();
        c.monthAmounts = {p.amount(), p.amount()};
        if (auto custom = computeCustomPlan(c, r, in.roundingUnit)) {
            // The amounts are int64 and may be close to its limits, so they are added in 128 bits;
            // an int64 sum could overflow in the test itself. An empty result from
            // computeCustomPlan is accepted without a check.
            __int128 sum = 0;
            for (auto a : custom->amounts) sum += a;
            EXPECT_TRUE(sum == r.totalDeferred);
        }
        impliedInterestRate(p.amount(), p.amount(), p.amount(), p.amount());
    }
}

TEST(ExtremeInputs, ScheduleRulesNeverFail) {
    Picker p(4242);
    const QDateTime today = day(2025, 4, 15);
    for (int i = 0; i < 3000; ++i) {
        const Schedule s = p.schedule();
        // The remainder keeps the sign of the amount, so targets run from -8 to 8. Rows are
        // numbered 1 to 7 at most, so a target may match a row, miss them all, be zero or be
        // negative.
        const std::optional<std::int64_t> target =
            p.coin() ? std::optional<std::int64_t>(p.amount() % 9) : std::nullopt;
        const PaymentAllocation a = allocatePayment(p.amount(), s, std::nullopt, target);
        EXPECT_EQ(a.rows.size(), s.size());
        totalRemainingOfAllocation(a);

        LateFeeSettings fee;
        fee.mode = enumFromIndex<LateFeeMode>(static_cast<std::int64_t>(p.index(3)));
        fee.amount = p.amount();
        fee.grace = p.amount();
        fee.cap = p.amount();
        const LateFeeSummary summary = lateFeesOfContract(p.amount(), fee, s, today);
        // Rows without a fee must be left out of the items rather than listed with zero.
        for (const auto& item : summary.items) EXPECT_GT(item.fee, 0);

        const Schedule r = rescheduleRows(p.amount(), p.smallMonths(), p.amount(), s, today);
        previewReschedule(p.amount(), p.smallMonths(), p.amount(), s, today);
        lateFeesWaivedByReschedule(p.amount(), p.amount(), p.smallMonths(), fee, p.amount(), s,
                                   today);
        // The divisor can be zero or negative, and kMin divided by -1 does not fit in int64; none
        // of these may trap.
        ceilDiv(p.amount(), p.amount());

        // Takes the statistics of the rescheduled rows r, not of s, so the output of one rule is
        // tested as the input of the next.
        const ContractStats st = computeContractStats(r, today);
        EXPECT_GE(st.remaining, 0);
        EXPECT_EQ(st.rowCount, static_cast<std::int64_t>(r.size()));
    }
}

TEST(ExtremeInputs, MoneyFiguresNeverFail) {
    Picker p(7);
    for (int i = 0; i < 5000; ++i) {
        const auto method = p.coin() ? ProfitMethod::proportional : ProfitMethod::costRecoveryFirst;
        collectionBasisProfit(p.amount(), p.amount(), p.amount(), method);
        interestInRemaining(p.amount(), p.amount(), p.amount());
        ContractMoneySummary s;
        s.cost = p.amount();
        s.downPayment = p.amount();
        s.totalDeferred = p.amount();
        s.interestAmount = p.amount();
        s.writeOff = p.amount();
        s.collected = p.amount();
        s.lateFeesCollected = p.amount();
        s.remaining = p.amount();
        s.profitMethod = method;
        s.collectionBasisProfitWithExtras();
        s.saleBasisProfitWithFees();
        s.lossIfDeleted();
        EXPECT_GE(s.expectedProfitLost(), 0);
        s.interestInRemaining();
        // The same figures appear twice in both lists, so a large value meets itself: two amounts
        // of kMax already exceed int64 when added.
        const ContractPeriodFigures c{p.amount(), p.amount(), p.amount(), p.amount()};
        computeProfitFigures({c, c}, p.amount(), p.amount(), method, p.amount(), {c, c},
                             p.amount());
        // The one refusal: a percentage whose result leaves the int64 range.
        try {
            // RangeError is an allowed outcome here and the loop goes on. Any other exception
            // escapes the handler and fails the test.
            percentOfAmount(p.amount(), p.real());
        } catch (const RangeError&) {
        }
    }
}

}  // namespace
