/*
 * Checks the in-memory schedule row: how it is filled from a stored installment row, how a changed
 * copy is made, and how open rows and remainders are counted. One fully filled stored row feeds
 * the first two tests, so a field that is dropped or mixed up shows as a wrong value. The last
 * test builds small rows by hand and changes them step by step.
 */
#include <gtest/gtest.h>

#include "engine/ScheduleRow.h"
#include "testkit/ScheduleRows.h"

namespace {

// The due and original amounts differ, and the flags are true, so that neither a swapped amount
// nor a flag left at false can pass unnoticed.
InstallmentRow stored() {
    InstallmentRow r;
    r.id = 77;
    r.contractId = 5;
    r.number = 3;
    r.dueDate = day(2025, 3, 5);
    r.amountDue = 90000;
    r.originalAmount = 100000;
    r.amountPaid = 90000;
    r.settled = true;
    r.paidAt = QDateTime(QDate(2025, 3, 7), QTime(10, 15));
    r.lateFeePaid = 500;
    r.note = QStringLiteral("note");
    r.noteDone = true;
    r.missed = true;
    r.writtenOff = 1000;
    r.writtenOffAt = QDateTime(QDate(2025, 4, 1), QTime(9, 0));
    r.promisedAt = day(2025, 3, 6);
    return r;
}

TEST(ScheduleRow, FromTheStoredRow) {
    const InstallmentRow in = stored();
    const ScheduleRow r = scheduleRowFromInstallmentRow(in);
    EXPECT_EQ(r.number, 3);
    EXPECT_EQ(r.dueDate, in.dueDate);
    EXPECT_EQ(r.amountDue, 90000);
    EXPECT_EQ(r.originalAmount, 100000);
    EXPECT_EQ(r.amountPaid, 90000);
    EXPECT_TRUE(r.settled);
    EXPECT_EQ(r.paidAt, in.paidAt);
    EXPECT_EQ(r.lateFeePaid, 500);
    EXPECT_EQ(r.note, in.note);
    EXPECT_TRUE(r.noteDone);
    EXPECT_TRUE(r.missed);
    EXPECT_EQ(r.writtenOff, 1000);
    EXPECT_EQ(r.promisedAt, in.promisedAt);

    // An original amount stored as 0 falls back to the amount due.
    InstallmentRow old = in;
    // The fallback takes the amount due, 90000, and not the 100000 of the row above.
    old.originalAmount = 0;
    EXPECT_EQ(scheduleRowFromInstallmentRow(old).originalAmount, 90000);
}

TEST(ScheduleRow, CopyReplacesOnlyWhatIsGiven) {
    const ScheduleRow r = scheduleRowFromInstallmentRow(stored());
    EXPECT_EQ(copyScheduleRow(r, {}), r);

    const QDateTime later(QDate(2025, 5, 1), QTime(8, 0));
    // Each value given here differs from the one in r, so a field that ignores its option fails.
    // Designated initializers must follow the declaration order of the options.
    const ScheduleRow c = copyScheduleRow(r, {.amountDue = 1,
                                              .amountPaid = 2,
                                              .settled = false,
                                              .paidAt = later,
                                              .lateFeePaid = 3,
                                              .note = QStringLiteral("new"),
                                              .noteDone = false,
                                              .missed = false,
                                              .writtenOff = 4,
                                              .promisedAt = later});
    EXPECT_EQ(c.number, r.number);
    EXPECT_EQ(c.dueDate, r.dueDate);
    EXPECT_EQ(c.originalAmount, r.originalAmount);
    EXPECT_EQ(c.amountDue, 1);
    EXPECT_EQ(c.amountPaid, 2);
    EXPECT_FALSE(c.settled);
    EXPECT_EQ(c.paidAt, later);
    EXPECT_EQ(c.lateFeePaid, 3);
    EXPECT_EQ(c.note, QStringLiteral("new"));
    EXPECT_FALSE(c.noteDone);
    EXPECT_FALSE(c.missed);
    EXPECT_EQ(c.writtenOff, 4);
    EXPECT_EQ(c.promisedAt, later);

    // Leaving the note out of the options means keeping it, so removing it needs a flag of its
    // own.
    EXPECT_FALSE(copyScheduleRow(r, {.clearNote = true}).note);
    // Clearing wins over a note given in the same copy.
    EXPECT_FALSE(copyScheduleRow(r, {.note = QStringLiteral("x"), .clearNote = true}).note);
}

TEST(ScheduleRow, OpenAndRemaining) {
    ScheduleRow r = rows::month(1, day(2025, 1, 5), 1000);
    EXPECT_TRUE(isRowOpen(r));
    r.amountPaid = 1000;
    EXPECT_FALSE(isRowOpen(r));
    r.amountPaid = 400;
    // With 400 of 1000 paid the flag alone closes the row: it owes 0, not 600.
    r.settled = true;
    EXPECT_FALSE(isRowOpen(r));
    EXPECT_EQ(installmentRemaining(r), 0);
    const Schedule s = {rows::month(1, day(2025, 1, 5), 1000), rows::month(2, day(2025, 2, 5), 700),
                        r};
    // 1000 + 700, and nothing from the settled row.
    EXPECT_EQ(totalRemaining(s), 1700);
}

}  // namespace
