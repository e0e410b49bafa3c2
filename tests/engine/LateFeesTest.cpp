/*
 * Checks the late-fee rules for a single row, for a whole contract and for the collect sheet.
 * rule() builds the settings, and daysLate and lateFeeForRow are tested on their own before
 * lateFeesOfContract combines them into items, a total and the amount collected before. The due
 * dates and days are chosen so that the fees can be worked out by hand. Boundaries get the most
 * attention: the last day of grace, the cap, a skipped midnight and closed rows.
 */
#include <gtest/gtest.h>

#include "engine/LateFees.h"
#include "testkit/ScheduleRows.h"

namespace {

using rows::month;

// The three numbers share one type, so swapping them compiles without a warning. The order is the
// fee amount, the days of grace and then the cap, with the amount and the cap in the same money
// unit.
LateFeeSettings rule(LateFeeMode mode, std::int64_t amount, std::int64_t grace, std::int64_t cap) {
    LateFeeSettings s;
    s.mode = mode;
    s.amount = amount;
    s.grace = grace;
    s.cap = cap;
    return s;
}

TEST(LateFees, WorkedExamplePerDayWithGraceAndCap) {
    const LateFeeSettings s = rule(LateFeeMode::perDay, 500, 3, 5000);
    const ScheduleRow m = month(1, day(2025, 3, 1), 100000);
    // The fee is 500 for each late day after the first 3, up to 5000. On the 5th the row is 4 days
    // late and one day counts, giving 500; on the 10th it is 9 - 3 = 6 days and 3000. On the 14th,
    // 10 days reach the cap exactly, and on the 31st 27 * 500 = 13500 is cut to 5000.
    struct Case {
        int dayOfMonth;
        std::int64_t late, fee;
    } cases[] = {{1, 0, 0},     {2, 1, 0},      {4, 3, 0},      {5, 4, 500},
                 {10, 9, 3000}, {13, 12, 4500}, {14, 13, 5000}, {31, 30, 5000}};
    for (const auto& c : cases) {
        const QDateTime on = day(2025, 3, c.dayOfMonth);
        EXPECT_EQ(daysLate(m, on), c.late) << c.dayOfMonth;
        EXPECT_EQ(lateFeeForRow(m, on, s), c.fee) << c.dayOfMonth;
    }

    ScheduleRow paidSome = m;
    // The row's fee on 10 March is 3000, and 1500 of it has been paid, so the item shows the 1500
    // still owed. The 200 passed in is only handed back as collectedBefore and does not lower the
    // total.
    paidSome.lateFeePaid = 1500;
    const LateFeeSummary summary = lateFeesOfContract(200, s, {paidSome}, day(2025, 3, 10));
    ASSERT_EQ(summary.items.size(), 1u);
    EXPECT_EQ(summary.items[0], (LateFeeItem{1, 9, 1500}));
    EXPECT_EQ(summary.total, 1500);
    EXPECT_EQ(summary.collectedBefore, 200);
}

TEST(LateFees, DaysCountByCalendarDay) {
    const ScheduleRow m = month(1, day(2025, 3, 1), 1000);
    // 23:59 on the due day is still on time; one minute later the month is a day late.
    EXPECT_EQ(daysLate(m, QDateTime(QDate(2025, 3, 1), QTime(23, 59, 59))), 0);
    EXPECT_EQ(daysLate(m, QDateTime(QDate(2025, 3, 2), QTime(0, 0))), 1);
    EXPECT_EQ(daysLate(m, QDateTime(QDate(2025, 3, 2), QTime(23, 59))), 1);
    // Egypt's spring change skips the midnight of the last Friday of April.
    const ScheduleRow april = month(1, day(2024, 4, 25), 1000);
    EXPECT_EQ(daysLate(april, day(2024, 4, 26)), 1);
    // In Egyptian time only 47.5 hours separate the start of 25 April from this moment, because
    // the clock skipped an hour. Dividing elapsed time by 24 hours would give 1 day; counting
    // dates gives 2.
    EXPECT_EQ(daysLate(april, QDateTime(QDate(2024, 4, 27), QTime(0, 30))), 2);
    EXPECT_EQ(daysLate(april, day(2024, 5, 25)), 30);
}

// Covers four reasons for no fee: paid in full, settled with only 200 of 1000 paid, due on the day
// itself and due five days later. Grace and cap are both zero, so neither can be what keeps the
// fee at 0.
TEST(LateFees, ClosedOrNotYetDueMonthsCarryNoFee) {
    const LateFeeSettings s = rule(LateFeeMode::perDay, 500, 0, 0);
    const QDateTime later = day(2026, 1, 1);
    ScheduleRow paid = month(1, day(2025, 1, 1), 1000);
    paid.amountPaid = 1000;
    ScheduleRow settledShort = month(2, day(2025, 2, 1), 1000);
    settledShort.amountPaid = 200;
    settledShort.settled = true;
    const ScheduleRow dueToday = month(3, later, 1000);
    const ScheduleRow future = month(4, later.addDays(5), 1000);
    for (const auto& r : {paid, settledShort, dueToday, future}) {
        EXPECT_EQ(daysLate(r, later), 0) << r.number;
        EXPECT_EQ(lateFeeForRow(r, later, s), 0) << r.number;
    }
    EXPECT_TRUE(
        lateFeesOfContract(0, s, {paid, settledShort, dueToday, future}, later).items.empty());
}

TEST(LateFees, FixedFeeIsTheSameEveryDayAndCapped) {
    const ScheduleRow m = month(1, day(2025, 1, 1), 1000);
    const LateFeeSettings fixed = rule(LateFeeMode::fixed, 2500, 3, 0);
    // Three days late is still within the grace of 3, and the fourth day brings the full 2500 at
    // once. A year later it is the same amount, unless a cap below it, here 1000, takes over.
    EXPECT_EQ(lateFeeForRow(m, day(2025, 1, 4), fixed), 0);
    EXPECT_EQ(lateFeeForRow(m, day(2025, 1, 5), fixed), 2500);
    EXPECT_EQ(lateFeeForRow(m, day(2026, 1, 5), fixed), 2500);
    EXPECT_EQ(lateFeeForRow(m, day(2026, 1, 5), rule(LateFeeMode::fixed, 2500, 3, 1000)), 1000);
}

TEST(LateFees, RuleEdges) {
    const ScheduleRow m = month(1, day(2025, 1, 1), 1000);
    const QDateTime on = day(2025, 1, 11);  // 10 days late
    EXPECT_EQ(lateFeeForRow(m, on, rule(LateFeeMode::off, 500, 0, 0)), 0);
    EXPECT_EQ(lateFeeForRow(m, on, rule(LateFeeMode::perDay, 0, 0, 0)), 0);
    EXPECT_EQ(lateFeeForRow(m, on, rule(LateFeeMode::perDay, -5, 0, 0)), 0);
    // Negative grace counts as none; a cap of 0 or below is no cap.
    EXPECT_EQ(lateFeeForRow(m, on, rule(LateFeeMode::perDay, 100, -4, 0)), 1000);
    EXPECT_EQ(lateFeeForRow(m, on, rule(LateFeeMode::perDay, 100, 0, -1)), 1000);
    // With 10 days late, a grace of 10 uses up all of them, while a grace of 9 leaves one day and
    // a fee of 100.
    EXPECT_EQ(lateFeeForRow(m, on, rule(LateFeeMode::perDay, 100, 10, 0)), 0);
    EXPECT_EQ(lateFeeForRow(m, on, rule(LateFeeMode::perDay, 100, 9, 0)), 100);
    // An amount per day that would overflow stays in range.
    EXPECT_EQ(lateFeeForRow(
                  m, on, rule(LateFeeMode::perDay, std::numeric_limits<std::int64_t>::max(), 0, 0)),
              std::numeric_limits<std::int64_t>::max());
}

TEST(LateFees, SummaryOfAContract) {
    const LateFeeSettings s = rule(LateFeeMode::perDay, 100, 0, 0);
    Schedule sched = {month(1, day(2025, 1, 1), 1000), month(2, day(2025, 2, 1), 1000),
                      month(3, day(2025, 3, 1), 1000), month(4, day(2025, 4, 1), 1000)};
    // Row 2 is 38 days late on 11 March, a fee of 3800, and 5000 has already been paid. The 1200
    // paid beyond its fee is not taken off row 1.
    sched[1].lateFeePaid = 5000;  // more than its fee: left out
    sched[2].amountPaid = 1000;   // closed
    const QDateTime today(QDate(2025, 3, 11), QTime(18, 0));
    const LateFeeSummary summary = lateFeesOfContract(5000, s, sched, today);
    ASSERT_EQ(summary.items.size(), 1u);
    // From 1 January to 11 March 2025 is 30 + 28 + 11 = 69 days, at 100 each. Row 4 is due in
    // April and adds nothing.
    EXPECT_EQ(summary.items[0], (LateFeeItem{1, 69, 6900}));
    EXPECT_EQ(summary.total, 6900);
    EXPECT_EQ(summary.collectedBefore, 5000);

    // An earlier day gives fewer days and lower fees.
    const LateFeeSummary earlier = lateFeesOfContract(5000, s, sched, day(2025, 1, 21));
    ASSERT_EQ(earlier.items.size(), 1u);
    // On 21 January only row 1 is past due, by 20 days, so the fee is 2000.
    EXPECT_EQ(earlier.items[0].fee, 2000);

    // Off, or without an amount: the empty summary, collectedBefore included.
    EXPECT_EQ(lateFeesOfContract(5000, rule(LateFeeMode::off, 100, 0, 0), sched, today),
              LateFeeSummary{});
    EXPECT_EQ(lateFeesOfContract(5000, rule(LateFeeMode::fixed, 0, 0, 0), sched, today),
              LateFeeSummary{});
}

TEST(LateFees, CurrentRuleOnTheCollectSheet) {
    const Schedule sched = {month(1, day(2025, 1, 1), 1000)};
    // The loaded figures are deliberately unlike anything the rule below would give, so a result
    // shows whether it was passed through or computed anew.
    LateFeeSummary loaded;
    loaded.items = {{1, 99, 12345}};
    loaded.total = 12345;
    loaded.collectedBefore = 700;
    // Settings not loaded yet: the loaded summary as it is.
    EXPECT_EQ(lateFeesWithCurrentRule(std::nullopt, loaded, sched, day(2025, 1, 11)), loaded);
    // Otherwise the rule in force as of the chosen day; an earlier day shows lower fees.
    const LateFeeSettings s = rule(LateFeeMode::perDay, 100, 0, 0);
    // Ten days at 100 give 1000, replacing the loaded total, but collectedBefore is still taken
    // from the loaded summary. For 4 January the same call counts 3 days and gives 300.
    LateFeeSummary now = lateFeesWithCurrentRule(s, loaded, sched, day(2025, 1, 11));
    EXPECT_EQ(now.total, 1000);
    EXPECT_EQ(now.collectedBefore, 700);
    now = lateFeesWithCurrentRule(s, loaded, sched, day(2025, 1, 4));
    EXPECT_EQ(now.total, 300);
}

}  // namespace
