/*
 * Checks how the unpaid part of an installment schedule is spread over new months, together with
 * its helpers: the preview of the new amounts, the late fees given up and the division that rounds
 * up. Rows are built in memory and today is passed in, so results do not depend on the clock.
 * Settled months stay, a partly paid month closes at what it received, and the open remainder
 * becomes new months after the later of today and the last kept due date. The arguments of
 * rescheduleRows run due day, number of new months, rounding unit, rows, today.
 */
#include <gtest/gtest.h>

#include "engine/LateFees.h"
#include "engine/Reschedule.h"
#include "testkit/ScheduleRows.h"

namespace {

using rows::month;
using rows::paidMonth;

// Months 1-3 settled, month 4 (due 5 March) with 400 of 1000 paid, months 5 and 6 unpaid, month 5
// with a pending note.
Schedule workedRows() {
    // The open remainder is 600 + 1000 + 1000 = 2600, the figure behind the amounts expected in
    // the tests that use these rows.
    Schedule s = {paidMonth(1, day(2024, 12, 5), 1000), paidMonth(2, day(2025, 1, 5), 1000),
                  paidMonth(3, day(2025, 2, 5), 1000),  month(4, day(2025, 3, 5), 1000),
                  month(5, day(2025, 4, 5), 1000),      month(6, day(2025, 5, 5), 1000)};
    s[3].amountPaid = 400;
    s[3].paidAt = QDateTime(QDate(2025, 3, 6), QTime(11, 0));
    s[3].note = QStringLiteral("old note");
    s[3].lateFeePaid = 300;
    s[4].note = QStringLiteral("  call before noon ");
    return s;
}

TEST(Reschedule, WorkedExample) {
    const Schedule in = workedRows();
    const Schedule out = rescheduleRows(5, 2, 100, in, day(2025, 3, 20));
    ASSERT_EQ(out.size(), 6u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(out[i], in[i]);

    const ScheduleRow& closed = out[3];
    EXPECT_EQ(closed.number, 4);
    // Month 4 is cut to the 400 it received, so its other 600 can move to the new months without
    // being owed twice. The original amount stays 1000.
    EXPECT_EQ(closed.amountDue, 400);
    EXPECT_EQ(closed.amountPaid, 400);
    EXPECT_TRUE(closed.settled);
    EXPECT_FALSE(closed.missed);
    EXPECT_EQ(closed.originalAmount, 1000);
    EXPECT_EQ(closed.paidAt, in[3].paidAt);
    EXPECT_EQ(closed.note, in[3].note);
    EXPECT_EQ(closed.lateFeePaid, 300);

    EXPECT_EQ(out[4].number, 5);
    EXPECT_EQ(out[4].dueDate, day(2025, 4, 5));
    // 2600 over 2 months is 1300, already a multiple of the unit 100. The pending note of old
    // month 5 arrives trimmed on the first new month.
    EXPECT_EQ(out[4].amountDue, 1300);
    EXPECT_EQ(out[4].originalAmount, 1300);
    EXPECT_EQ(out[4].note, QStringLiteral("call before noon"));
    EXPECT_FALSE(out[4].settled);
    EXPECT_EQ(out[5].number, 6);
    EXPECT_EQ(out[5].dueDate, day(2025, 5, 5));
    EXPECT_EQ(out[5].amountDue, 1300);
    EXPECT_FALSE(out[5].note);

    EXPECT_EQ(previewReschedule(5, 2, 100, in, day(2025, 3, 20)),
              (std::pair<std::int64_t, std::int64_t>{1300, 1300}));
    // 2600 / 3 is 866.67, rounded up to 900 for the regular months; the last one takes what is
    // left, 2600 - 2 * 900 = 800.
    EXPECT_EQ(previewReschedule(5, 3, 100, in, day(2025, 3, 20)),
              (std::pair<std::int64_t, std::int64_t>{900, 800}));
}

TEST(Reschedule, UnchangedWithoutMonthsOrRemainder) {
    const Schedule in = workedRows();
    EXPECT_EQ(rescheduleRows(5, 0, 100, in, day(2025, 3, 20)), in);
    EXPECT_EQ(rescheduleRows(5, -2, 100, in, day(2025, 3, 20)), in);
    Schedule done = in;
    // Closes the three open months in three ways: the due amount lowered to what was paid, the
    // full amount paid without the settled flag, and the flag alone. Each leaves nothing to
    // spread.
    done[3].amountDue = 400;
    done[4].amountPaid = 1000;
    done[5].settled = true;
    EXPECT_EQ(rescheduleRows(5, 3, 100, done, day(2025, 3, 20)), done);
    EXPECT_EQ(previewReschedule(5, 3, 100, done, day(2025, 3, 20)),
              (std::pair<std::int64_t, std::int64_t>{0, 0}));
}

TEST(Reschedule, CarriedNotes) {
    Schedule in = {month(1, day(2025, 1, 5), 1000), month(2, day(2025, 2, 5), 1000),
                   month(3, day(2025, 3, 5), 1000), month(4, day(2025, 4, 5), 1000)};
    in[0].note = QStringLiteral("first");
    in[1].note = QStringLiteral("handled");
    in[1].noteDone = true;
    in[2].note = QStringLiteral("   ");
    in[3].note = QStringLiteral("second");
    const Schedule out = rescheduleRows(5, 2, 1, in, day(2025, 1, 1));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].number, 1);
    // Joins the pending notes in month order; the one marked done and the blank one are left out.
    EXPECT_EQ(out[0].note, QStringLiteral("first • second"));
    EXPECT_FALSE(out[0].noteDone);
    EXPECT_FALSE(out[1].note);
    EXPECT_EQ(out[0].amountDue, 2000);
    // Nothing kept: the base is today, so the first new month is next month's due day.
    EXPECT_EQ(out[0].dueDate, day(2025, 2, 5));
}

TEST(Reschedule, AKeptMonthDueLaterMovesTheBase) {
    Schedule in = {paidMonth(1, day(2025, 4, 5), 1000), month(2, day(2025, 5, 5), 1000)};
    // The kept month is due on 5 April, after today, so counting starts there and the new month
    // falls on 5 May instead of 5 April.
    in[0].amountPaid = 1200;  // paid ahead
    const Schedule out = rescheduleRows(5, 1, 1, in, day(2025, 3, 20));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[1].number, 2);
    EXPECT_EQ(out[1].dueDate, day(2025, 5, 5));
}

TEST(Reschedule, DueDay31GivesTheLastDayOfShortMonths) {
    const Schedule in = {month(1, day(2025, 1, 31), 3000)};
    const Schedule out = rescheduleRows(31, 3, 1, in, day(2025, 1, 10));
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].dueDate, day(2025, 2, 28));
    // Day 31 is applied afresh to each month, so March gets 31 again and does not inherit the 28
    // of February.
    EXPECT_EQ(out[1].dueDate, day(2025, 3, 31));
    EXPECT_EQ(out[2].dueDate, day(2025, 4, 30));
    // A due day outside 1..31 is held to that range.
    EXPECT_EQ(rescheduleRows(40, 1, 1, in, day(2025, 1, 10))[0].dueDate, day(2025, 2, 28));
    EXPECT_EQ(rescheduleRows(0, 1, 1, in, day(2025, 1, 10))[0].dueDate, day(2025, 2, 1));
}

TEST(Reschedule, LateFeesWaived) {
    LateFeeSettings s;
    s.mode = LateFeeMode::perDay;
    s.amount = 100;
    s.grace = 3;
    const Schedule in = workedRows();
    // Month 4 is 15 days late on 20 March: 12 chargeable days.
    EXPECT_EQ(lateFeesOfContract(0, s, in, day(2025, 3, 20)).total, 1200 - 300);
    // After rescheduling no month is overdue, so the whole unpaid fee of 900 is given up.
    EXPECT_EQ(lateFeesWaivedByReschedule(5, 0, 2, s, 100, in, day(2025, 3, 20)), 900);
    // Nothing late, or the rule off: nothing waived.
    EXPECT_EQ(lateFeesWaivedByReschedule(5, 0, 2, s, 100, in, day(2025, 3, 5)), 0);
    s.mode = LateFeeMode::off;
    EXPECT_EQ(lateFeesWaivedByReschedule(5, 0, 2, s, 100, in, day(2025, 3, 20)), 0);
}

TEST(Reschedule, CeilDiv) {
    // Negative amounts round toward zero (-3.5 gives -3) and zero months returns the amount
    // undivided. The largest value guards against overflow, which adding months before subtracting
    // 1 would cause.
    struct Case {
        std::int64_t remaining, months, expected;
    } cases[] = {
        {1000, 3, 334},
        {900, 3, 300},
        {1, 2, 1},
        {0, 4, 0},
        {-7, 2, -3},
        {500, 0, 500},
        {std::numeric_limits<std::int64_t>::max(), 1, std::numeric_limits<std::int64_t>::max()}};
    for (const auto& c : cases) EXPECT_EQ(ceilDiv(c.remaining, c.months), c.expected);
}

}  // namespace
