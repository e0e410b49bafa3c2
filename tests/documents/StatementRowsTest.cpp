/*
 * Checks how a schedule row and a day become a state, and how that state alone then picks the
 * Arabic label and the colour tone. Rows start as an open or paid month of 100000 piasters and
 * have a field or two changed. Several rows fit more than one state, so the table also fixes which
 * state wins.
 */
#include <gtest/gtest.h>

#include "documents/StatementRows.h"
#include "testkit/QtPrinters.h"
#include "testkit/ScheduleRows.h"

namespace {

// Today is 10 March 2025; month k of 1000 pounds falls due on the 10th.
const QDateTime today = day(2025, 3, 10);

ScheduleRow dueOn(QDateTime due) {
    return rows::month(1, std::move(due), 100000);
}

}  // namespace

TEST(StatementRowState, EachMonthGetsItsStateLabelAndTone) {
    struct Case {
        const char* what;
        ScheduleRow row;
        StatementRowState state;
        const char* label;
        StatementTone tone;
    };
    ScheduleRow covered = dueOn(day(2025, 4, 10));
    covered.amountDue = 0;
    // Closed with 60000 due and 60000 paid on a month built at 100000: paying a lowered amount in
    // full is told apart from the plain paid month, which has the same date.
    ScheduleRow closedShort = rows::paidMonth(1, day(2025, 2, 10), 100000);
    closedShort.amountDue = 60000;
    closedShort.amountPaid = 60000;
    ScheduleRow partial = dueOn(day(2025, 4, 10));
    partial.amountPaid = 30000;
    // The same 30000 paid as in the row above, but due on 9 March, a day before today: late wins
    // over partial.
    ScheduleRow latePartial = dueOn(day(2025, 3, 9));
    latePartial.amountPaid = 30000;
    // Past due as well, yet the missed mark wins over late.
    ScheduleRow missed = dueOn(day(2025, 2, 10));
    missed.missed = true;
    ScheduleRow writtenOff = dueOn(day(2025, 1, 10));
    writtenOff.writtenOff = 100000;
    writtenOff.amountDue = 0;  // emptied as well: written off still wins over covered
    const Case cases[] = {
        {"covered by an overpayment", covered, StatementRowState::covered, "اتغطى",
         StatementTone::green},
        {"closed below its plan", closedShort, StatementRowState::closedShort, "اتقفل",
         StatementTone::green},
        {"paid", rows::paidMonth(1, day(2025, 2, 10), 100000), StatementRowState::paid, "مدفوع",
         StatementTone::green},
        {"part paid, not yet due", partial, StatementRowState::partial, "جزئي",
         StatementTone::amber},
        {"part paid and past due", latePartial, StatementRowState::late, "متأخر",
         StatementTone::red},
        {"due yesterday", dueOn(day(2025, 3, 9)), StatementRowState::late, "متأخر",
         StatementTone::red},
        {"due today", dueOn(today), StatementRowState::dueToday, "النهاردة", StatementTone::amber},
        {"due tomorrow", dueOn(day(2025, 3, 11)), StatementRowState::upcoming, "لسه",
         StatementTone::grey},
        {"marked missed", missed, StatementRowState::missed, "مدفعش", StatementTone::red},
        {"written off", writtenOff, StatementRowState::writtenOff, "خسارة", StatementTone::grey},
    };
    for (const Case& c : cases) {
        const StatementRowState state = statementRowState(c.row, today);
        EXPECT_EQ(state, c.state) << c.what;
        EXPECT_EQ(statementRowLabel(state), QString::fromUtf8(c.label)) << c.what;
        EXPECT_EQ(statementRowTone(state), c.tone) << c.what;
    }
}

// Compared as moments, a month due 23 hours earlier would already be late, so the state has to go
// by the dates.
TEST(StatementRowState, TheTimeOfDayDoesNotMatter) {
    // Late in the evening of the due day the month is still due today.
    EXPECT_EQ(statementRowState(dueOn(today), today.addSecs(23 * 3600)),
              StatementRowState::dueToday);
}
