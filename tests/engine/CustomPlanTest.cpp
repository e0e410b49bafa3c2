/*
 * Pins the three ways of laying out a custom installment plan and the function that picks one by
 * mode. Each builder returns either a plan or nothing, and a refusal is an empty optional, not an
 * exception. Accepted plans are compared amount by amount, together with the month count, the
 * regular and last installment and the months saved against the computed plan. Amounts add up to
 * the total in each accepted case.
 */
#include <gtest/gtest.h>

#include "engine/Calendar.h"
#include "engine/CustomPlan.h"

namespace {

using Amounts = std::vector<std::int64_t>;

// 1000000 at 300000 gives three full installments and one of 100000; merging joins that last one
// to the one before, making 400000. Merging does the same when the division is exact, so 900000
// becomes 300000 and 600000. Months saved is the computed count less the new one, not below 0: 6 −
// 2 = 4.
TEST(CustomPlan, FixedAmountWithAndWithoutMerge) {
    struct Case {
        std::int64_t total, a;
        bool merge;
        std::int64_t computedMonths;
        Amounts amounts;
        std::int64_t saved;
    } cases[] = {
        {1000000, 300000, false, 6, {300000, 300000, 300000, 100000}, 2},
        {1000000, 300000, true, 6, {300000, 300000, 400000}, 3},
        {900000, 300000, false, 6, {300000, 300000, 300000}, 3},
        {900000, 300000, true, 6, {300000, 600000}, 4},
        // Longer than the computed plan saves nothing.
        {1000000, 300000, false, 2, {300000, 300000, 300000, 100000}, 0},
        // An amount at or above the total is one installment.
        {500000, 500000, false, 6, {500000}, 5},
        {500000, 900000, true, 1, {500000}, 0},
        {500000, 900000, false, 0, {500000}, 0},
    };
    for (const auto& c : cases) {
        const auto r = fixedInstallmentPlan(c.a, c.merge, c.computedMonths, c.total);
        ASSERT_TRUE(r) << c.total << "/" << c.a;
        EXPECT_EQ(r->amounts, c.amounts) << c.total << "/" << c.a << " merge " << c.merge;
        EXPECT_EQ(r->months, static_cast<std::int64_t>(c.amounts.size()));
        // A requested amount above the total is cut down to the total.
        EXPECT_EQ(r->installmentAmount, std::min(c.a, c.total));
        EXPECT_EQ(r->lastInstallment, c.amounts.back());
        EXPECT_EQ(r->monthsSaved, c.saved) << c.total << "/" << c.a << " merge " << c.merge;
    }
}

TEST(CustomPlan, FixedAmountRefusals) {
    EXPECT_FALSE(fixedInstallmentPlan(0, false, 6, 1000));
    EXPECT_FALSE(fixedInstallmentPlan(-5, false, 6, 1000));
    EXPECT_FALSE(fixedInstallmentPlan(100, false, 6, 0));
    // One piaster a month over a hundred million pounds would be ten billion months.
    EXPECT_FALSE(fixedInstallmentPlan(1, false, 6, 10'000'000'000));
    // The limit itself is allowed: at 1 a month the total equals the number of installments, and
    // one more is refused.
    EXPECT_TRUE(fixedInstallmentPlan(1, false, 6, kMaxScheduleMonths));
    EXPECT_FALSE(fixedInstallmentPlan(1, false, 6, kMaxScheduleMonths + 1));
}

TEST(CustomPlan, FirstDifferent) {
    // The rest, 600000 − 150000, is split over the 3 later months.
    auto r = firstDifferentPlan(150000, 3, 1000, 600000);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->amounts, (Amounts{150000, 150000, 150000, 150000}));
    EXPECT_EQ(r->months, 4);
    EXPECT_EQ(r->monthsSaved, 0);

    r = firstDifferentPlan(50000, 3, 1000, 150000);
    ASSERT_TRUE(r);
    // The 100000 left over 3 months is rounded up to the unit of 1000, and the last month takes
    // the shortfall.
    EXPECT_EQ(r->amounts, (Amounts{50000, 34000, 34000, 32000}));
    // Reports the regular amount after the first, not the first one itself; a plan made of a
    // single installment reports that one.
    EXPECT_EQ(r->installmentAmount, 34000);
    EXPECT_EQ(r->lastInstallment, 32000);

    // A first amount equal to the total is valid only alone.
    r = firstDifferentPlan(600000, 0, 1000, 600000);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->amounts, (Amounts{600000}));
    EXPECT_EQ(r->installmentAmount, 600000);
    EXPECT_FALSE(firstDifferentPlan(600000, 2, 1000, 600000));
    EXPECT_FALSE(firstDifferentPlan(700000, 1, 1000, 600000));
    // With no months after it, a first amount above the total is accepted, whereas one later month
    // makes it a refusal.
    EXPECT_TRUE(firstDifferentPlan(700000, 0, 1000, 600000));

    // A split that leaves a month at 0 is no plan; so is no month after a smaller first.
    EXPECT_FALSE(firstDifferentPlan(995, 10, 1, 1000));
    EXPECT_FALSE(firstDifferentPlan(100, 0, 1, 1000));
    EXPECT_FALSE(firstDifferentPlan(0, 3, 1, 1000));
    EXPECT_FALSE(firstDifferentPlan(100, -1, 1, 1000));
    EXPECT_FALSE(firstDifferentPlan(100, 3, 1, 0));
}

// The amounts must add up to the total exactly, one too many or too few is refused, and a month of
// 0 is refused even when the sum fits. The installment amount reported is that of the first month.
TEST(CustomPlan, PerMonth) {
    auto r = perMonthPlan({400, 300, 300}, 1000);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->months, 3);
    EXPECT_EQ(r->installmentAmount, 400);
    EXPECT_EQ(r->lastInstallment, 300);
    EXPECT_EQ(r->amounts, (Amounts{400, 300, 300}));
    EXPECT_FALSE(perMonthPlan({400, 300, 301}, 1000));
    EXPECT_FALSE(perMonthPlan({400, 300, 299}, 1000));
    EXPECT_FALSE(perMonthPlan({1000, 0}, 1000));
    EXPECT_FALSE(perMonthPlan({}, 1000));
    EXPECT_FALSE(perMonthPlan({1000}, 0));
    const std::int64_t max = std::numeric_limits<std::int64_t>::max();
    // These amounts add up to 2^64, which does not fit in 64 bits, and the plan must be refused.
    EXPECT_FALSE(perMonthPlan({max, max, 2}, 0 + 1));
}

TEST(CustomPlan, ComputeCustomPlanChoosesByMode) {
    PlanResult plan;
    plan.totalDeferred = 1000000;
    plan.months = 6;
    // The inputs of all three modes are filled in at once, so each result below shows that only
    // the fields of the chosen mode are read.
    CustomPlanInputs in;
    in.enabled = true;
    in.mode = CustomPlanMode::fixed;
    in.fixedAmount = 300000;
    in.mergeRemainder = true;
    in.firstAmount = 400000;
    in.monthsAfterFirst = 2;
    in.monthAmounts = {500000, 500000};

    EXPECT_EQ(computeCustomPlan(in, plan, 1000)->amounts, (Amounts{300000, 300000, 400000}));
    in.mode = CustomPlanMode::firstDifferent;
    // 1000000 − 400000 leaves 600000 for two months.
    EXPECT_EQ(computeCustomPlan(in, plan, 1000)->amounts, (Amounts{400000, 300000, 300000}));
    in.mode = CustomPlanMode::perMonth;
    EXPECT_EQ(computeCustomPlan(in, plan, 1000)->amounts, (Amounts{500000, 500000}));

    in.mode = CustomPlanMode::fixed;
    // The other modes still have usable inputs, but a refusal in the chosen mode does not fall
    // back to them.
    in.fixedAmount = 0;
    EXPECT_FALSE(computeCustomPlan(in, plan, 1000));

    // Switched off, or nothing to divide: nothing is computed whatever was typed.
    in.fixedAmount = 300000;
    in.enabled = false;
    EXPECT_FALSE(computeCustomPlan(in, plan, 1000));
    // Switched on again so that the zero total is the only reason left for having no plan.
    in.enabled = true;
    plan.totalDeferred = 0;
    EXPECT_FALSE(computeCustomPlan(in, plan, 1000));
}

TEST(CustomPlan, ModeTextForms) {
    EXPECT_EQ(enumTextForm(CustomPlanMode::firstDifferent),
              QStringLiteral("CustomPlanMode.firstDifferent"));
    EXPECT_EQ(enumIndex(CustomPlanMode::perMonth), 2);
}

}  // namespace
