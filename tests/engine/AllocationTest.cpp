#include <gtest/gtest.h>

#include <random>

#include "engine/Allocation.h"
#include "testkit/ScheduleRows.h"

namespace {

using rows::month;
using rows::openMonths;

struct AfterRow {
    std::int64_t due, paid;
    bool settled, missed;
};

struct WorkedCase {
    const char* name;
    std::int64_t amount;
    bool firstMissed;
    int closedBefore;  // months at the start already paid
    std::int64_t target, difference, leftover;
    bool shortOnLast;
    std::vector<AfterRow> after;
};

class AllocationWorkedTest : public ::testing::TestWithParam<WorkedCase> {};

TEST_P(AllocationWorkedTest, MatchesTheWorkedExample) {
    const auto& c = GetParam();
    Schedule s = openMonths(3, 1000);
    if (c.firstMissed) s[0].missed = true;
    for (int i = 0; i < c.closedBefore; ++i) {
        s[i].amountPaid = 1000;
        s[i].settled = true;
    }
    const Schedule before = s;
    // Paid before any month is due, the examples come out the same as without a day.
    const OptDateTime beforeAnyDue = QDateTime(s[0].dueDate.date().addDays(-1), QTime(10, 0));
    const PaymentAllocation dated = allocatePayment(c.amount, s, beforeAnyDue);
    const PaymentAllocation a = allocatePayment(c.amount, s);
    EXPECT_EQ(s, before) << "the input must stay as it was";
    ASSERT_EQ(dated.rows.size(), a.rows.size());
    for (std::size_t i = 0; i < a.rows.size(); ++i) {
        EXPECT_EQ(dated.rows[i].amountDue, a.rows[i].amountDue) << c.name << " month " << i + 1;
        EXPECT_EQ(dated.rows[i].amountPaid, a.rows[i].amountPaid) << c.name << " month " << i + 1;
        EXPECT_EQ(dated.rows[i].settled, a.rows[i].settled) << c.name << " month " << i + 1;
    }
    EXPECT_EQ(dated.leftover, c.leftover);
    ASSERT_TRUE(a.targetNumber);
    EXPECT_EQ(*a.targetNumber, c.target);
    EXPECT_EQ(a.amount, c.amount);
    EXPECT_EQ(a.difference, c.difference);
    EXPECT_EQ(a.leftover, c.leftover);
    EXPECT_EQ(a.shortOnLast, c.shortOnLast);
    ASSERT_EQ(a.rows.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(a.rows[i].amountDue, c.after[i].due) << c.name << " month " << i + 1;
        EXPECT_EQ(a.rows[i].amountPaid, c.after[i].paid) << c.name << " month " << i + 1;
        EXPECT_EQ(a.rows[i].settled, c.after[i].settled) << c.name << " month " << i + 1;
        EXPECT_EQ(a.rows[i].missed, c.after[i].missed) << c.name << " month " << i + 1;
        EXPECT_EQ(a.rows[i].originalAmount, 1000);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Allocation, AllocationWorkedTest,
    ::testing::Values(
        WorkedCase{"exact",
                   1000,
                   false,
                   0,
                   1,
                   0,
                   0,
                   false,
                   {{1000, 1000, true, false}, {1000, 0, false, false}, {1000, 0, false, false}}},
        WorkedCase{"short",
                   700,
                   false,
                   0,
                   1,
                   -300,
                   0,
                   false,
                   {{700, 700, true, false}, {1000, 0, false, false}, {1300, 0, false, false}}},
        WorkedCase{"surplus",
                   1500,
                   false,
                   0,
                   1,
                   500,
                   0,
                   false,
                   {{1500, 1500, true, false}, {1000, 0, false, false}, {500, 0, false, false}}},
        WorkedCase{"leftover",
                   3500,
                   false,
                   0,
                   1,
                   2500,
                   500,
                   false,
                   {{3500, 3500, true, false}, {0, 0, false, false}, {0, 0, false, false}}},
        WorkedCase{"missed first",
                   1500,
                   true,
                   0,
                   2,
                   500,
                   0,
                   false,
                   {{1000, 500, false, true}, {1500, 1500, true, false}, {1000, 0, false, false}}},
        WorkedCase{
            "short on last",
            600,
            false,
            2,
            3,
            -400,
            0,
            true,
            {{1000, 1000, true, false}, {1000, 1000, true, false}, {1000, 600, false, false}}},
        // A surplus that covers a missed month closes it.
        WorkedCase{"missed covered",
                   2200,
                   true,
                   0,
                   2,
                   1200,
                   0,
                   false,
                   {{1000, 1000, true, false}, {2200, 2200, true, false}, {800, 0, false, false}}}),
    [](const auto& info) {
        std::string n = info.param.name;
        std::replace(n.begin(), n.end(), ' ', '_');
        return n;
    });

TEST(Allocation, NothingToApplyOrNowhereToApplyIt) {
    const Schedule s = openMonths(3, 1000);
    for (std::int64_t amount : {0, -50}) {
        const auto a = allocatePayment(amount, s);
        EXPECT_FALSE(a.targetNumber);
        EXPECT_EQ(a.amount, 0);
        EXPECT_EQ(a.leftover, 0);
        EXPECT_EQ(a.rows, s);
    }
    Schedule closed = s;
    for (auto& r : closed) {
        r.amountPaid = 1000;
        r.settled = true;
    }
    auto a = allocatePayment(700, closed);
    EXPECT_FALSE(a.targetNumber);
    EXPECT_EQ(a.leftover, 700);
    EXPECT_EQ(a.amount, 0);
    EXPECT_EQ(a.rows, closed);

    a = allocatePayment(700, s, std::nullopt, 99);
    EXPECT_FALSE(a.targetNumber);
    EXPECT_EQ(a.leftover, 700);
}

TEST(Allocation, TargetNumber) {
    Schedule s = openMonths(4, 1000);
    auto a = allocatePayment(1000, s, std::nullopt, 3);
    EXPECT_EQ(*a.targetNumber, 3);
    EXPECT_TRUE(a.rows[2].settled);
    EXPECT_FALSE(a.rows[0].settled);

    // A closed target falls back to the first open month that is not missed...
    s[0].amountPaid = 1000;
    s[0].settled = true;
    s[1].missed = true;
    a = allocatePayment(1000, s, std::nullopt, 1);
    EXPECT_EQ(*a.targetNumber, 3);
    // ...or to the first open month when every open month is missed.
    s[2].missed = true;
    s[3].missed = true;
    a = allocatePayment(1000, s, std::nullopt, 1);
    EXPECT_EQ(*a.targetNumber, 2);
    EXPECT_FALSE(a.rows[1].missed);
}

TEST(Allocation, PaidAtStampsEveryMonthThatReceivesMoney) {
    Schedule s = openMonths(3, 1000);
    s[2].missed = true;
    const QDateTime earlier(QDate(2025, 1, 1), QTime(9, 0));
    s[1].paidAt = earlier;
    // Before month 2 is due, so the surplus goes to the missed month alone.
    const QDateTime when(QDate(2025, 1, 10), QTime(13, 30));
    auto a = allocatePayment(1500, s, when);
    EXPECT_EQ(a.rows[0].paidAt, when);
    EXPECT_EQ(a.rows[2].paidAt, when);  // the missed month took the surplus
    EXPECT_EQ(a.rows[1].paidAt, earlier);
    // Without a time the old stamps stay.
    a = allocatePayment(1000, s);
    EXPECT_FALSE(a.rows[0].paidAt);
}

// Months already due on the payment's day take the surplus oldest first (with the missed ones)
// before the last months are lowered; months not yet due keep the lowering rule.
TEST(Allocation, ASurplusCoversTheMonthsDueByThePaymentDayFirst) {
    struct After {
        std::int64_t due, paid;
        bool settled;
    };
    struct Case {
        const char* name;
        std::int64_t amount;
        QDate payday;
        std::vector<int> missed;  // month numbers marked missed
        std::int64_t target;
        std::vector<After> after;
    };
    // Four months of 1,450 pounds due 5 January .. 5 April 2025.
    const std::int64_t m = 145000;
    const Case cases[] = {
        // "All that is late" on two late months closes both; the later months stay as they were.
        {"two late months",
         2 * m,
         QDate(2025, 2, 20),
         {},
         1,
         {{m, m, true}, {m, m, true}, {m, 0, false}, {m, 0, false}}},
        // A month due on the payment's day itself counts as due.
        {"due that very day",
         2 * m,
         QDate(2025, 2, 5),
         {},
         1,
         {{m, m, true}, {m, m, true}, {m, 0, false}, {m, 0, false}}},
        // The day before, the second month is not due: the surplus lowers the last month.
        {"not due yet",
         2 * m,
         QDate(2025, 2, 4),
         {},
         1,
         {{2 * m, 2 * m, true}, {m, 0, false}, {m, 0, false}, {0, 0, false}}},
        // Not enough for the whole second month: it keeps what it got and stays open.
        {"part of a late month",
         m + 50000,
         QDate(2025, 3, 20),
         {},
         1,
         {{m, m, true}, {m, 50000, false}, {m, 0, false}, {m, 0, false}}},
        // More than the late months: what is left over lowers the last month.
        {"late months and more",
         2 * m + 40000,
         QDate(2025, 2, 20),
         {},
         1,
         {{m + 40000, m + 40000, true}, {m, m, true}, {m, 0, false}, {m - 40000, 0, false}}},
        // A missed month (late too) and two late months: "all that is late" goes to the first
        // late month not missed, and the surplus closes the missed month and the other late
        // month in schedule order; the month not yet due is untouched.
        {"late and missed",
         3 * m,
         QDate(2025, 3, 20),
         {1},
         2,
         {{m, m, true}, {2 * m, 2 * m, true}, {m, m, true}, {m, 0, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Schedule s = openMonths(4, m);
        for (int n : c.missed) s[n - 1].missed = true;
        const QDateTime paidAt(c.payday, QTime(12, 0));
        const PaymentAllocation a = allocatePayment(c.amount, s, paidAt);
        ASSERT_TRUE(a.targetNumber);
        EXPECT_EQ(*a.targetNumber, c.target);
        EXPECT_EQ(a.leftover, 0);
        EXPECT_FALSE(a.shortOnLast);
        EXPECT_EQ(rows::unpaidTotal(s) - rows::unpaidTotal(a.rows), c.amount);
        ASSERT_EQ(a.rows.size(), 4u);
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(a.rows[i].amountDue, c.after[i].due) << "month " << i + 1;
            EXPECT_EQ(a.rows[i].amountPaid, c.after[i].paid) << "month " << i + 1;
            EXPECT_EQ(a.rows[i].settled, c.after[i].settled) << "month " << i + 1;
            EXPECT_FALSE(a.rows[i].missed && !isRowOpen(a.rows[i])) << "month " << i + 1;
            if (a.rows[i].amountPaid > s[i].amountPaid) {
                EXPECT_EQ(a.rows[i].paidAt, OptDateTime(paidAt)) << "month " << i + 1;
            }
        }
        if (c.missed.empty()) {
            // Without missed months every piaster sits in exactly one month.
            std::int64_t paid = 0;
            for (const auto& r : a.rows) paid += r.amountPaid;
            EXPECT_EQ(paid, c.amount);
        }
    }
}

TEST(Allocation, TotalRemainingOfAllocation) {
    const auto a = allocatePayment(700, openMonths(3, 1000));
    EXPECT_EQ(totalRemainingOfAllocation(a), 2300);
}

// Random schedules: the unpaid total falls by exactly amount − leftover, closed months are never
// touched, no month drops below what it received, and the input stays as it was.
TEST(Allocation, PropertiesHoldOnRandomSchedules) {
    std::mt19937_64 rng(1234);
    auto pick = [&](std::int64_t lo, std::int64_t hi) {
        return std::uniform_int_distribution<std::int64_t>(lo, hi)(rng);
    };
    for (int i = 0; i < 4000; ++i) {
        Schedule s;
        const int n = static_cast<int>(pick(1, 12));
        for (int k = 1; k <= n; ++k) {
            ScheduleRow r =
                month(k, day(2025, 1, 1).addDays(30 * k), pick(0, 5) * 1000 + pick(0, 999));
            switch (pick(0, 4)) {
                case 0:  // settled
                    r.amountPaid = r.amountDue;
                    r.settled = true;
                    break;
                case 1:  // settled for less
                    r.amountPaid = r.amountDue / 2;
                    r.settled = true;
                    break;
                case 2:  // partial
                    r.amountPaid = r.amountDue / 3;
                    break;
                default:
                    break;
            }
            r.missed = pick(0, 3) == 0;
            s.push_back(r);
        }
        const Schedule before = s;
        const std::int64_t amount = pick(-100, 20000);
        std::optional<std::int64_t> target;
        if (pick(0, 1)) target = pick(0, n + 1);
        OptDateTime paidAt;
        if (pick(0, 1)) paidAt = day(2025, 1, 1).addDays(pick(0, 400));
        const PaymentAllocation a = allocatePayment(amount, s, paidAt, target);
        ASSERT_EQ(s, before);
        ASSERT_EQ(a.rows.size(), s.size());
        const std::int64_t applied = std::max<std::int64_t>(amount, 0) - a.leftover;
        ASSERT_GE(a.leftover, 0);
        ASSERT_EQ(rows::unpaidTotal(s) - rows::unpaidTotal(a.rows), applied) << "case " << i;
        for (std::size_t k = 0; k < s.size(); ++k) {
            if (!isRowOpen(s[k])) {
                ASSERT_EQ(a.rows[k], s[k]) << "closed month changed, case " << i;
            }
            ASSERT_GE(a.rows[k].amountDue, std::min(a.rows[k].amountPaid, s[k].amountDue));
            ASSERT_GE(a.rows[k].amountPaid, s[k].amountPaid);
            ASSERT_EQ(a.rows[k].number, s[k].number);
        }
        // A month due by the payment's day is left open only when the surplus ran out before
        // it: then no month was lowered.
        bool dueLeftOpen = false, lowered = false;
        for (std::size_t k = 0; k < s.size(); ++k) {
            if (a.targetNumber && s[k].number == *a.targetNumber) continue;
            if (paidAt && isRowOpen(a.rows[k]) && a.rows[k].dueDate.date() <= paidAt->date())
                dueLeftOpen = true;
            if (isRowOpen(s[k]) && a.rows[k].amountDue < s[k].amountDue) lowered = true;
        }
        ASSERT_FALSE(dueLeftOpen && lowered) << "case " << i;
    }
}

}  // namespace
