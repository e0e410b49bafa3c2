/*
 * Checks the calculation of an installment plan from cost to monthly schedule, its errors and
 * warnings, the suggested down payments, the implied interest rate and the number texts. Most
 * tests build a PlanInput with input() or worked(), pass it to computePlan and compare single
 * figures or whole message lists. A bad input doesn't stop the calculation: the result carries the
 * errors next to figures held to usable values, so both are checked. Suggestions are checked by
 * feeding them back through computePlan. Amounts are in piasters, 100 to the pound.
 */
#include <gtest/gtest.h>

#include <QStringList>
#include <limits>
#include <random>

#include "engine/Calendar.h"
#include "engine/Plan.h"

namespace {

// Tests mostly compare complete lists of these texts, so an extra, absent or misplaced message
// fails as well as a changed wording.
const QString kCostError = QStringLiteral("اكتب سعر الجهاز من محل الجملة");
const QString kMarginError = QStringLiteral("مكسبك مينفعش يكون بالسالب");
const QString kDownError = QStringLiteral("المقدم مينفعش يكون بالسالب");
const QString kDownAbovePrice = QStringLiteral("المقدم أكبر من سعر الجهاز");
const QString kMonthsError = QStringLiteral("حدد عدد الشهور");
const QString kInterestError = QStringLiteral("النسبة مينفعش تكون بالسالب");
const QString kFullPayment = QStringLiteral("العميل دفع السعر كامل — مفيش أقساط على العقد ده");
const QString kLoss = QStringLiteral("انتبه: العقد ده بخسارة");
const QString kNoProfit = QStringLiteral("انتبه: العقد ده مفيش فيه مكسب");
const QString kNoDown = QStringLiteral("من غير مقدم — كل المبلغ على أقساط");

PlanInput input(std::int64_t cost, MarginType mt, double mv, std::int64_t down, std::int64_t months,
                InterestMode im, double iv, std::int64_t unit) {
    PlanInput in;
    in.cost = cost;
    in.marginType = mt;
    in.marginValue = mv;
    in.downPayment = down;
    in.months = months;
    in.interestMode = im;
    in.interestValue = iv;
    in.roundingUnit = unit;
    return in;
}

// The example shared by several tests: cost 8,000 pounds, 15 % margin, 2,000 down, 10 months, 20 %
// interest in total, installments rounded to whole 10 pounds.
PlanInput worked() {
    return input(800000, MarginType::percent, 15, 200000, 10, InterestMode::totalPercent, 20, 1000);
}

// 15 % of 800,000 is 120,000, giving a price of 920,000; less 200,000 down, 720,000 is financed.
// Interest of 20 % adds 144,000, so 864,000 is spread over 10 months. That is 86,400 a month,
// rounded up to 87,000; nine of those make 783,000 and the last month takes the remaining 81,000.
// The customer pays 1,064,000 in all, 264,000 above cost.
TEST(Plan, WorkedExampleGivesEveryFigure) {
    const PlanResult r = computePlan(worked());
    EXPECT_EQ(r.cost, 800000);
    EXPECT_EQ(r.margin, 120000);
    EXPECT_EQ(r.cashPrice, 920000);
    EXPECT_EQ(r.downPayment, 200000);
    EXPECT_EQ(r.financed, 720000);
    EXPECT_EQ(r.interestAmount, 144000);
    EXPECT_EQ(r.totalDeferred, 864000);
    EXPECT_EQ(r.months, 10);
    EXPECT_EQ(r.firstInstallment, 87000);
    EXPECT_EQ(r.lastInstallment, 81000);
    EXPECT_EQ(r.schedule.size(), 10u);
    EXPECT_EQ(r.totalPaid, 1064000);
    EXPECT_EQ(r.profit, 264000);
    EXPECT_TRUE(r.errors.isEmpty());
    EXPECT_TRUE(r.warnings.isEmpty());
    EXPECT_TRUE(lastDiffersFromFirst(r));
}

struct ModeCase {
    const char* name;
    PlanInput in;
    std::int64_t interest, first, last, totalPaid;
};

TEST(Plan, InterestModes) {
    // In the monthly case 1,240,000 over 12 months rounds up to 104,000, and after eleven of those
    // 96,000 is left. In the fixed case the unit is 1 and 560,001 is split over 4 months: the odd
    // piaster falls on the first month, not the last.
    const ModeCase cases[] = {
        // 2 % a month over 12 months is 24 % of the financed 1,000,000.
        {"monthly",
         input(1000000, MarginType::percent, 10, 100000, 12, InterestMode::monthlyPercent, 2, 1000),
         240000, 104000, 96000, 1340000},
        // A fixed interest is rounded half away from zero.
        {"fixed",
         input(500000, MarginType::amount, 50000.4, 50000, 4, InterestMode::fixedAmount, 60000.5,
               1),
         60001, 140001, 140000, 610001},
        {"total",
         input(500000, MarginType::amount, 0, 100000, 4, InterestMode::totalPercent, 10, 1), 40000,
         110000, 110000, 540000},
    };
    for (const auto& c : cases) {
        const PlanResult r = computePlan(c.in);
        EXPECT_EQ(r.interestAmount, c.interest) << c.name;
        EXPECT_EQ(r.firstInstallment, c.first) << c.name;
        EXPECT_EQ(r.lastInstallment, c.last) << c.name;
        EXPECT_EQ(r.totalPaid, c.totalPaid) << c.name;
        EXPECT_TRUE(r.errors.isEmpty()) << c.name;
    }
}

TEST(Plan, ErrorsComeInTheirOrder) {
    const PlanResult r =
        computePlan(input(-5, MarginType::amount, -100, -1, 0, InterestMode::fixedAmount, -5, 1));
    EXPECT_EQ(r.errors,
              (QStringList{kCostError, kMarginError, kDownError, kMonthsError, kInterestError}));
    EXPECT_EQ(r.cost, 0);
    EXPECT_EQ(r.downPayment, 0);
    // The negative cost counts as 0, but the margin of -100 is kept, which makes the price -100.
    // The financed sum is held at 0 all the same.
    EXPECT_EQ(r.cashPrice, -100);
    EXPECT_EQ(r.financed, 0);
    EXPECT_TRUE(r.schedule.empty());
}

TEST(Plan, ZeroCostAndMarginShowOnlyTheCostError) {
    const PlanResult r =
        computePlan(input(0, MarginType::percent, 0, 1000, 6, InterestMode::totalPercent, 10, 1));
    EXPECT_EQ(r.cashPrice, 0);
    EXPECT_EQ(r.financed, 0);
    // The down payment of 1000 is above the price of 0, but that isn't reported: without a cost
    // there is no price to compare with. The full payment warning is held back too.
    EXPECT_EQ(r.errors, QStringList{kCostError});
    EXPECT_TRUE(r.warnings.isEmpty());
}

TEST(Plan, DownPaymentEqualToThePrice) {
    PlanInput in =
        input(800000, MarginType::percent, 15, 920000, 10, InterestMode::totalPercent, 20, 1000);
    PlanResult r = computePlan(in);
    EXPECT_EQ(r.financed, 0);
    EXPECT_EQ(r.interestAmount, 0);
    EXPECT_TRUE(r.schedule.empty());
    EXPECT_EQ(r.firstInstallment, 0);
    EXPECT_EQ(r.lastInstallment, 0);
    EXPECT_TRUE(r.errors.isEmpty());
    // Paying the whole price is allowed, so it gives a warning and no error. A percentage of
    // nothing financed is 0, which leaves nothing to schedule.
    EXPECT_EQ(r.warnings, QStringList{kFullPayment});
    EXPECT_FALSE(lastDiffersFromFirst(r));

    // A fixed interest is still owed and split over the months.
    in.interestMode = InterestMode::fixedAmount;
    in.interestValue = 30000;
    r = computePlan(in);
    EXPECT_EQ(r.financed, 0);
    EXPECT_EQ(r.totalDeferred, 30000);
    // The schedule follows the deferred total, not the financed sum: 30,000 over 10 months is
    // 3,000 each.
    EXPECT_EQ(r.schedule, (std::vector<std::int64_t>(10, 3000)));
    EXPECT_EQ(r.warnings, QStringList{kFullPayment});
}

TEST(Plan, DownPaymentAboveThePrice) {
    const PlanResult r = computePlan(
        input(800000, MarginType::percent, 15, 950000, 10, InterestMode::totalPercent, 20, 1000));
    EXPECT_EQ(r.errors, QStringList{kDownAbovePrice});
    // The price is 920,000, so the difference would be -30,000; it is held at 0, and the full
    // payment warning appears beside the error.
    EXPECT_EQ(r.financed, 0);
    EXPECT_EQ(r.warnings, QStringList{kFullPayment});
}

TEST(Plan, ZeroMonths) {
    const PlanResult r = computePlan(
        input(800000, MarginType::percent, 15, 200000, 0, InterestMode::monthlyPercent, 2, 1000));
    EXPECT_EQ(r.errors, QStringList{kMonthsError});
    EXPECT_TRUE(r.schedule.empty());
    // Monthly interest is the rate times the months, so 2 % over 0 months is 0 and the deferred
    // total is just the 720,000 financed.
    EXPECT_EQ(r.interestAmount, 0);
    EXPECT_EQ(r.totalDeferred, 720000);
}

TEST(Plan, MonthCountsNoScheduleCanHoldAreRefused) {
    PlanInput in = worked();
    in.months = kMaxScheduleMonths;
    // The limit itself is still accepted.
    EXPECT_EQ(computePlan(in).schedule.size(), static_cast<std::size_t>(kMaxScheduleMonths));
    in.months = kMaxScheduleMonths + 1;
    const PlanResult r = computePlan(in);
    EXPECT_TRUE(r.errors.contains(kMonthsError));
    EXPECT_TRUE(r.schedule.empty());
    // The result repeats the refused count as entered; only the schedule stays empty.
    EXPECT_EQ(r.months, kMaxScheduleMonths + 1);
}

TEST(Plan, LongTermWarningStartsAbove36Months) {
    PlanInput in = worked();
    in.months = 36;
    EXPECT_TRUE(computePlan(in).warnings.isEmpty());
    in.months = 37;
    EXPECT_EQ(computePlan(in).warnings,
              QStringList{QStringLiteral("مدة طويلة جدًا (") + QStringLiteral("37") +
                          QStringLiteral(" شهر)")});
}

TEST(Plan, ProfitWarnings) {
    // Total paid equal to the cost: no profit (and no down payment), never the loss warning.
    PlanResult r =
        computePlan(input(100000, MarginType::amount, 0, 0, 10, InterestMode::totalPercent, 0, 1));
    EXPECT_EQ(r.warnings, (QStringList{kNoProfit, kNoDown}));
    EXPECT_EQ(r.profit, 0);

    // A negative margin is an error and the plan is at a loss.
    r = computePlan(
        input(100000, MarginType::amount, -1000, 10000, 10, InterestMode::totalPercent, 0, 1));
    // The price is 99,000 and all of it is paid, 1,000 below the cost of 100,000. With 10,000
    // down, the warning about a missing down payment doesn't appear.
    EXPECT_EQ(r.errors, QStringList{kMarginError});
    EXPECT_EQ(r.warnings, QStringList{kLoss});
    EXPECT_EQ(r.profit, -1000);
}

TEST(Plan, NonFiniteRealsCountAsZero) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (double bad : {nan, inf, -inf}) {
        PlanResult r = computePlan(input(800000, MarginType::percent, bad, 200000, 10,
                                         InterestMode::totalPercent, bad, 1));
        EXPECT_EQ(r.margin, 0);
        EXPECT_EQ(r.interestAmount, 0);
        // With margin and interest both at 0, what remains is 800,000 less the 200,000 down
        // payment.
        EXPECT_EQ(r.totalDeferred, 600000);
        r = computePlan(
            input(800000, MarginType::amount, bad, 0, 10, InterestMode::fixedAmount, bad, 1));
        EXPECT_EQ(r.margin, 0);
        EXPECT_EQ(r.interestAmount, 0);
        r = computePlan(
            input(800000, MarginType::amount, 0, 0, 10, InterestMode::monthlyPercent, bad, 1));
        EXPECT_EQ(r.interestAmount, 0);
    }
}

TEST(Plan, HugeInputsStayInRange) {
    const std::int64_t max = std::numeric_limits<std::int64_t>::max();
    // A margin beyond the int64 range is held at its end; the sums saturate instead of wrapping.
    PlanResult r = computePlan(
        input(800000, MarginType::percent, 1e300, 0, 3, InterestMode::totalPercent, 1e300, 1000));
    EXPECT_EQ(r.margin, max);
    EXPECT_EQ(r.cashPrice, max);
    EXPECT_EQ(r.totalDeferred, max);
    EXPECT_EQ(r.schedule.size(), 3u);
    // Cost, down payment and rounding unit are all at the int64 maximum, and margin and interest
    // lie beyond the range at either end. The price must stay at the maximum, and the negative
    // interest must still be reported.
    r = computePlan(input(max, MarginType::amount, 1e19, max, 2, InterestMode::fixedAmount, -1e19,
                          std::numeric_limits<std::int64_t>::max()));
    EXPECT_EQ(r.cashPrice, max);
    EXPECT_TRUE(r.errors.contains(kInterestError));

    // Amounts of 10^10 piasters (a hundred million pounds) compute exactly.
    r = computePlan(input(10'000'000'000, MarginType::percent, 100, 0, 12,
                          InterestMode::monthlyPercent, 3, 1000));
    EXPECT_EQ(r.cashPrice, 20'000'000'000);
    // 3 % over 12 months is 36 % of 20,000,000,000.
    EXPECT_EQ(r.interestAmount, 7'200'000'000);
    EXPECT_EQ(r.totalDeferred, 27'200'000'000);
    EXPECT_EQ(r.schedule.size(), 12u);
}

TEST(Plan, DownPaymentSuggestionsOfTheWorkedExample) {
    // 87,000 is already round but the last month differs, so both directions are searched;
    // upwards 204,000 is the first that changes the installment to a round 86,000, downwards
    // 195,000 gives 870,000 split evenly.
    const auto s = downPaymentSuggestions(worked());
    ASSERT_EQ(s.size(), 2u);
    // With 204,000 down, 716,000 plus 143,200 interest is 859,200, or 85,920 a month, rounded up
    // to 86,000. Nine of those leave 85,200 for the last month.
    EXPECT_EQ(s[0], (RoundingSuggestion{204000, 86000, 85200}));
    EXPECT_EQ(s[1], (RoundingSuggestion{195000, 87000, 87000}));
}

TEST(Plan, NoSuggestionsForARoundEvenPlanOrAnInvalidOne) {
    // 900,000 over 3 months is exactly 300,000 each, so there is nothing to improve. The two plans
    // after it, without a cost and without months, are invalid.
    EXPECT_TRUE(downPaymentSuggestions(
                    input(900000, MarginType::amount, 0, 0, 3, InterestMode::totalPercent, 0, 1))
                    .empty());
    EXPECT_TRUE(downPaymentSuggestions(
                    input(0, MarginType::amount, 0, 0, 3, InterestMode::totalPercent, 0, 1))
                    .empty());
    EXPECT_TRUE(downPaymentSuggestions(
                    input(900000, MarginType::amount, 0, 0, 0, InterestMode::totalPercent, 0, 1))
                    .empty());
}

TEST(Plan, SuggestionsStayWithinTheirBounds) {
    // The fixed seed gives the same 150 plans on every run, so a failure can be repeated.
    std::mt19937_64 rng(7);
    std::uniform_int_distribution<std::int64_t> cost(100, 5'000'000);
    std::uniform_int_distribution<std::int64_t> months(1, 24);
    std::uniform_real_distribution<double> pct(0, 40);
    for (int i = 0; i < 150; ++i) {
        const std::int64_t c = cost(rng);
        // The remainder keeps the down payment between 0 and the cost, and the margin is not
        // negative, so it can't exceed the price. The rounding unit alternates between 1000 and 1.
        const PlanInput in =
            input(c, MarginType::percent, pct(rng), cost(rng) % (c + 1), months(rng),
                  InterestMode::totalPercent, pct(rng), i % 2 ? 1 : 1000);
        const PlanResult r = computePlan(in);
        const auto s = downPaymentSuggestions(in);
        ASSERT_LE(s.size(), 2u);
        for (const auto& x : s) {
            EXPECT_GE(x.downPayment, 0);
            EXPECT_NE(x.downPayment, in.downPayment);
            EXPECT_LT(x.downPayment, r.cashPrice);
            // A suggestion moves the down payment by at most 1,000 pounds either way.
            EXPECT_LE(std::abs(x.downPayment - in.downPayment), 100000);
            EXPECT_GT(x.firstInstallment, 0);
            EXPECT_EQ(x.firstInstallment % 1000, 0);
            // The suggested figures must be those the plan really gives with that down payment.
            const PlanResult p = computePlan(in.withDownPayment(x.downPayment));
            EXPECT_EQ(p.firstInstallment, x.firstInstallment);
            EXPECT_EQ(p.lastInstallment, x.lastInstallment);
        }
        if (s.size() == 2) {
            // The larger down payment comes first.
            EXPECT_GT(s[0].downPayment, s[1].downPayment);
        }
    }
}

TEST(Plan, ImpliedInterestRate) {
    // 800,000 is financed and 10 installments of 100,000 bring in 1,000,000; the extra 200,000 is
    // 25 % of the financed sum.
    EXPECT_DOUBLE_EQ(impliedInterestRate(1000000, 200000, 10, 100000).value(), 25.0);
    EXPECT_DOUBLE_EQ(impliedInterestRate(1000000, 200000, 10, 80000).value(), 0.0);
    // Ten times 79,999 is 10 short of the 800,000 financed, so there is no rate, whereas an exact
    // match above gives 0.
    EXPECT_FALSE(impliedInterestRate(1000000, 200000, 10, 79999));
    EXPECT_FALSE(impliedInterestRate(1000000, 1000000, 10, 100000));
    EXPECT_FALSE(impliedInterestRate(0, 0, 10, 100000));
    EXPECT_FALSE(impliedInterestRate(1000000, 0, 0, 100000));
    EXPECT_FALSE(impliedInterestRate(1000000, 0, 10, 0));
    const std::int64_t max = std::numeric_limits<std::int64_t>::max();
    // The product of installment and months is far beyond int64 here, and a rate must still come
    // out.
    EXPECT_TRUE(impliedInterestRate(max, 0, max, max).has_value());
}

TEST(Plan, InterestLabel) {
    // A fixed amount is not a percentage, so the 12.5 is left out of the label.
    EXPECT_EQ(interestLabel(InterestMode::fixedAmount, 12.5), QStringLiteral("فايدة التقسيط"));
    EXPECT_EQ(interestLabel(InterestMode::totalPercent, 20),
              QStringLiteral("فايدة التقسيط ") + "20" + QStringLiteral("%"));
    // The rate is cut to one decimal, and a whole rate such as 20 shows none.
    EXPECT_EQ(interestLabel(InterestMode::totalPercent, 3.14),
              QStringLiteral("فايدة التقسيط ") + "3.1" + QStringLiteral("%"));
    EXPECT_EQ(interestLabel(InterestMode::monthlyPercent, 2.5),
              QStringLiteral("فايدة التقسيط ") + "2.5" + QStringLiteral("% شهريًا"));
}

TEST(Plan, NumberTexts) {
    // The decimal text keeps at most six decimals and drops trailing zeros, so 1.0000001 becomes 1
    // and 1.23456789 becomes 1.234568. The plain text keeps the digits of both.
    struct Case {
        double x;
        const char* decimal;
        const char* plain;
    } cases[] = {{2.5, "2.5", "2.5"},
                 {1.0000001, "1", "1.0000001"},
                 {3, "3", "3"},
                 {0.1, "0.1", "0.1"},
                 {0.125, "0.125", "0.125"},
                 {-2.5, "-2.5", "-2.5"},
                 {100, "100", "100"},
                 {1.23456789, "1.234568", "1.23456789"}};
    for (const auto& c : cases) {
        EXPECT_EQ(decimalText(c.x), QString::fromLatin1(c.decimal)) << c.x;
        EXPECT_EQ(wholeOrPlainText(c.x), QString::fromLatin1(c.plain)) << c.x;
    }
    // Non-finite values give some text and never fail.
    EXPECT_FALSE(decimalText(std::numeric_limits<double>::quiet_NaN()).isEmpty());
    EXPECT_FALSE(wholeOrPlainText(std::numeric_limits<double>::infinity()).isEmpty());
}

}  // namespace
