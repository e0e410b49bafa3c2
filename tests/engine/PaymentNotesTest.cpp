/*
 * Checks how a payment's note changes a schedule, which row's promise a payment concerns, and how
 * whole months between two dates are counted. The note function returns a changed copy, so tests
 * compare its result with the schedule they passed in. The promise tests change one schedule step
 * by step, each step building on the last.
 */
#include <gtest/gtest.h>

#include "engine/ContractStats.h"
#include "engine/PaymentNotes.h"
#include "sales/MonthsBetween.h"
#include "testkit/ScheduleRows.h"

namespace {

using rows::openMonths;

// Row 1 has a finished note, rows 2 and 4 have pending ones and row 3 has none.
Schedule withNotes() {
    Schedule s = openMonths(4, 1000);
    s[0].note = QStringLiteral("old, done");
    s[0].noteDone = true;
    s[1].note = QStringLiteral("pending one");
    s[3].note = QStringLiteral("pending two");
    return s;
}

TEST(PaymentNotes, NoNoteOrNoTargetChangesNothing) {
    const Schedule s = withNotes();
    EXPECT_EQ(applyPaymentNote(s, std::nullopt, QStringLiteral("x")), s);
    EXPECT_EQ(applyPaymentNote(s, 3, std::nullopt), s);
}

TEST(PaymentNotes, ANewNoteGoesOnTheTargetAndEndsTheOthers) {
    const Schedule s = withNotes();
    const Schedule out = applyPaymentNote(s, 3, QStringLiteral("  new text \n"));
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[2].note, QStringLiteral("new text"));
    EXPECT_FALSE(out[2].noteDone);
    EXPECT_EQ(out[1].note, QStringLiteral("pending one"));
    EXPECT_TRUE(out[1].noteDone);
    EXPECT_TRUE(out[3].noteDone);
    EXPECT_EQ(out[0], s[0]);
    // The target's own pending note is replaced, not marked done.
    const Schedule again = applyPaymentNote(s, 2, QStringLiteral("replaced"));
    EXPECT_EQ(again[1].note, QStringLiteral("replaced"));
    EXPECT_FALSE(again[1].noteDone);
}

// Blank text differs from no text: it removes pending notes on all rows, while the finished note
// on row 1 stays.
TEST(PaymentNotes, AnEmptiedNoteClearsEveryPendingNote) {
    const Schedule s = withNotes();
    const Schedule out = applyPaymentNote(s, 3, QStringLiteral("   "));
    EXPECT_FALSE(out[1].note);
    EXPECT_FALSE(out[3].note);
    EXPECT_FALSE(out[1].noteDone);
    EXPECT_EQ(out[0], s[0]);
    EXPECT_EQ(out[2], s[2]);
}

TEST(PaymentNotes, PromiseTarget) {
    Schedule s = openMonths(4, 1000);
    s[1].missed = true;
    // Computed anew at each call, because s changes between the checks.
    const auto stats = [&] { return computeContractStats(s, day(2025, 1, 1)); };
    EXPECT_FALSE(firstOpenPromisedRow(s));
    EXPECT_EQ(firstOpenPromisedRowOr(s, stats())->number, 1);

    s[0].promisedAt = day(2025, 1, 3);
    s[0].amountPaid = 1000;  // paid in full: its promise no longer counts
    s[3].promisedAt = day(2025, 4, 1);
    EXPECT_EQ(firstOpenPromisedRow(s)->number, 4);
    EXPECT_EQ(firstOpenPromisedRowOr(s, stats())->number, 4);
    s[3].writtenOff = 1000;
    EXPECT_FALSE(firstOpenPromisedRow(s));
    // Row 1 is paid, row 2 is missed and row 4 is written off, so the fallback lands on row 3.
    EXPECT_EQ(firstOpenPromisedRowOr(s, stats())->number, 3);
}

TEST(PaymentNotes, MonthsBetween) {
    // The last day of a short month completes the month: 31 January to 28 February is 1 in 2025
    // but 0 in the leap year 2024. Going back nine days gives -1, so the count rounds down, not
    // towards zero.
    struct Case {
        QDate first, later;
        std::int64_t months;
    } cases[] = {
        {QDate(2025, 1, 15), QDate(2025, 4, 15), 3}, {QDate(2025, 1, 15), QDate(2025, 4, 14), 2},
        {QDate(2025, 1, 31), QDate(2025, 2, 28), 1}, {QDate(2024, 1, 31), QDate(2024, 2, 28), 0},
        {QDate(2024, 1, 31), QDate(2024, 2, 29), 1}, {QDate(2024, 11, 10), QDate(2025, 2, 10), 3},
        {QDate(2025, 3, 10), QDate(2025, 3, 1), -1}, {QDate(2025, 3, 10), QDate(2025, 3, 10), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(monthsBetween(c.first.startOfDay(), c.later.startOfDay()), c.months)
            << c.first.toString(Qt::ISODate).toStdString() << " "
            << c.later.toString(Qt::ISODate).toStdString();
}

}  // namespace
