/*
 * Pins the figures computed from a schedule as of a given day: totals, overdue amounts, row counts
 * and the next row to collect. Each test builds rows with the month and paidMonth helpers, then
 * changes single fields to reach a state such as missed, written off or overpaid. Two of them also
 * pass their result through a shared check of relations between the counts.
 */
#include <gtest/gtest.h>

#include "engine/ContractStats.h"
#include "testkit/ScheduleRows.h"

namespace {

using rows::month;
using rows::paidMonth;

// The time of day must not matter: a row due on this same date is not overdue at 14:30.
const QDateTime kToday(QDate(2025, 3, 10), QTime(14, 30));

// rowCount = closed + open + written off, whatever the rows.
void expectInvariants(const Schedule& s, const ContractStats& st) {
    // Counts open rows afresh from the schedule, leaving out written-off ones, so that each row
    // falls into exactly one of the three groups.
    std::int64_t open = 0;
    for (const auto& r : s)
        if (r.writtenOff <= 0 && isRowOpen(r)) ++open;
    EXPECT_EQ(st.rowCount, st.closedCount + open + st.writtenOffCount);
    EXPECT_LE(st.overdueExcludingMissed, st.overdueAmount);
    EXPECT_LE(st.missedCount, open);
}

TEST(ContractStats, NoRows) {
    const ContractStats st = computeContractStats({}, kToday);
    EXPECT_EQ(st, ContractStats{});
    EXPECT_FALSE(st.nextRow);
}

TEST(ContractStats, AllSettled) {
    Schedule s = {paidMonth(1, day(2025, 1, 5), 1000), paidMonth(2, day(2025, 2, 5), 1000)};
    // The row stays settled although 400 is missing. That 400 still shows in remaining, which is
    // total due less total paid, but it is neither overdue nor a next row.
    s[1].amountPaid = 600;  // settled for less
    const ContractStats st = computeContractStats(s, kToday);
    EXPECT_EQ(st.totalDue, 2000);
    EXPECT_EQ(st.totalPaid, 1600);
    EXPECT_EQ(st.remaining, 400);
    EXPECT_EQ(st.overdueAmount, 0);
    EXPECT_EQ(st.maxDaysLate, 0);
    EXPECT_FALSE(st.nextRow);
    EXPECT_EQ(st.closedCount, 2);
    EXPECT_EQ(st.rowCount, 2);
    expectInvariants(s, st);
}

TEST(ContractStats, MixedSchedule) {
    Schedule s = {
        paidMonth(1, day(2025, 1, 5), 1000),
        month(2, day(2025, 2, 5), 1000),   // 33 days late, missed
        month(3, day(2025, 3, 9), 1000),   // 1 day late, partly paid
        month(4, day(2025, 3, 10), 1000),  // due today
        month(5, day(2025, 4, 10), 1000),
        month(6, day(2025, 5, 10), 1000),  // written off though not settled
        month(7, day(2025, 6, 10), 900),   // paid beyond its due
    };
    s[1].missed = true;
    // Row 3 leaves 700 overdue. With the 1000 of missed row 2 that makes 1700, and 700 once missed
    // rows are excluded.
    s[2].amountPaid = 300;
    s[5].writtenOff = 1000;
    s[5].amountPaid = 200;
    s[6].amountPaid = 1000;
    const ContractStats st = computeContractStats(s, kToday);
    EXPECT_EQ(st.totalDue, 6900);
    EXPECT_EQ(st.totalPaid, 2500);
    // 6900 − 2500 over all rows together: the written-off row still contributes its 800, and the
    // 100 overpaid on row 7 is taken off.
    EXPECT_EQ(st.remaining, 4400);
    EXPECT_EQ(st.overdueAmount, 1700);
    EXPECT_EQ(st.overdueExcludingMissed, 700);
    EXPECT_EQ(st.maxDaysLate, 33);
    EXPECT_EQ(st.missedAmount, 1000);
    EXPECT_EQ(st.missedCount, 1);
    EXPECT_EQ(st.closedCount, 2);
    EXPECT_EQ(st.writtenOffCount, 1);
    EXPECT_EQ(st.writtenOffTotal, 1000);
    EXPECT_EQ(st.rowCount, 7);
    ASSERT_TRUE(st.nextRow);
    // Row 2 is open and earlier but missed, so it is passed over for row 3.
    EXPECT_EQ(st.nextRow->number, 3);
    EXPECT_EQ(st.nextRowIndex, 2u);
    EXPECT_EQ(*st.nextRow, s[2]);
    expectInvariants(s, st);
}

TEST(ContractStats, EveryOpenRowMissed) {
    Schedule s = {month(1, day(2025, 4, 5), 1000), month(2, day(2025, 5, 5), 1000)};
    s[0].missed = true;
    s[1].missed = true;
    const ContractStats st = computeContractStats(s, kToday);
    // With no open row left that is not missed, the first missed one is used.
    EXPECT_EQ(st.nextRow->number, 1);
    EXPECT_EQ(st.missedCount, 2);
    EXPECT_EQ(st.missedAmount, 2000);  // not overdue, still counted
    EXPECT_EQ(st.overdueAmount, 0);
}

TEST(ContractStats, PaidBeyondDueNeverMakesRemainingNegative) {
    Schedule s = {month(1, day(2025, 1, 5), 1000)};
    s[0].amountPaid = 1500;
    const ContractStats st = computeContractStats(s, kToday);
    EXPECT_EQ(st.remaining, 0);
    // Being paid in full is enough to close the row; the settled flag is not set here.
    EXPECT_EQ(st.closedCount, 1);
}

// Lateness counts calendar days. From the start of 26 April to that of 27 April only 23 hours pass
// in Cairo, so dividing elapsed time by 24 hours would give 0 and not 1.
TEST(ContractStats, DaysLateAcrossCairoSpringChange) {
    // The due day's midnight does not exist in Cairo (clocks jump to 01:00).
    const Schedule s = {month(1, day(2024, 4, 26), 1000)};
    EXPECT_EQ(computeContractStats(s, QDateTime(QDate(2024, 4, 26), QTime(23, 59))).maxDaysLate, 0);
    EXPECT_EQ(computeContractStats(s, day(2024, 4, 27)).maxDaysLate, 1);
    EXPECT_EQ(computeContractStats(s, day(2024, 5, 27)).maxDaysLate, 31);
}

}  // namespace
