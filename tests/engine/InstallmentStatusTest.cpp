/*
 * Checks how a schedule row is classified as of a given day, and the small row rules around that.
 * The parameterised ClassifyTest runs a table of rows against one fixed day and fixes which status
 * wins when several could apply. Separate tests cover a day without midnight, the badge texts and
 * colours by enum index, the yes-or-no helpers, days paid late, the remaining amount and the
 * gradient. Rows come from month() and are then altered field by field to reach the state under
 * test.
 */
#include <gtest/gtest.h>

#include "engine/InstallmentStatus.h"
#include "kit/StatusColors.h"
#include "testkit/ScheduleRows.h"

namespace {

using rows::month;

// The due dates in the table are set around this day: 9 March is past, 10 March is due and 11
// March is still ahead.
const QDateTime kStatusToday = day(2025, 3, 10);

// The name becomes part of the test's name through the lambda at the end of the instantiation.
// GoogleTest therefore needs it to be unique and made of letters, digits and underscores only.
struct StatusCase {
    const char* name;
    ScheduleRow row;
    InstallmentStatus expected;
};

// Works on its own copy of the row and returns it. All four fields are overwritten, so leaving out
// the defaulted arguments clears settled, missed and writtenOff instead of keeping what the row
// had.
ScheduleRow with(ScheduleRow r, std::int64_t paid, bool settled = false, bool missed = false,
                 std::int64_t writtenOff = 0) {
    r.amountPaid = paid;
    r.settled = settled;
    r.missed = missed;
    r.writtenOff = writtenOff;
    return r;
}

class ClassifyTest : public ::testing::TestWithParam<StatusCase> {};

TEST_P(ClassifyTest, Classifies) {
    const auto& c = GetParam();
    EXPECT_EQ(classifyInstallment(c.row, kStatusToday), c.expected);
    // The time of day of the reference day does not matter.
    EXPECT_EQ(classifyInstallment(c.row, QDateTime(kStatusToday.date(), QTime(23, 59))),
              c.expected);
}

// The rows fix an order of precedence. A write-off wins even over a settled, missed and fully paid
// row; next comes closed, so a missed row paid in full is paid; then missed, which beats late for
// a row due in January. Only then do the date and the part payment count: 30000 of 100000 is late
// if due on 9 March but partial on 10 or 11 March, while an untouched row due on 10 March is
// dueToday. A due amount of 0 counts as paid even before its date.
INSTANTIATE_TEST_SUITE_P(
    Sales, ClassifyTest,
    ::testing::Values(StatusCase{"writtenOffEvenIfSettledAndMissed",
                                 with(month(1, day(2025, 1, 5), 100000), 100000, true, true, 50000),
                                 InstallmentStatus::writtenOff},
                      StatusCase{"settled", with(month(1, day(2025, 1, 5), 100000), 30000, true),
                                 InstallmentStatus::paid},
                      StatusCase{"paidInFull", with(month(1, day(2025, 1, 5), 100000), 100000),
                                 InstallmentStatus::paid},
                      StatusCase{"coveredByOverpayment", with(month(1, day(2025, 4, 5), 0), 0),
                                 InstallmentStatus::paid},
                      StatusCase{"missedButClosedIsPaid",
                                 with(month(1, day(2025, 1, 5), 100000), 100000, false, true),
                                 InstallmentStatus::paid},
                      StatusCase{"missedWeeksAgo",
                                 with(month(1, day(2025, 1, 5), 100000), 0, false, true),
                                 InstallmentStatus::missed},
                      StatusCase{"lateUnpaid", with(month(1, day(2025, 3, 9), 100000), 0),
                                 InstallmentStatus::late},
                      StatusCase{"latePartly", with(month(1, day(2025, 3, 9), 100000), 30000),
                                 InstallmentStatus::late},
                      StatusCase{"partialNotYetDue",
                                 with(month(1, day(2025, 3, 11), 100000), 30000),
                                 InstallmentStatus::partial},
                      StatusCase{"partialDueToday", with(month(1, day(2025, 3, 10), 100000), 30000),
                                 InstallmentStatus::partial},
                      StatusCase{"dueToday", with(month(1, day(2025, 3, 10), 100000), 0),
                                 InstallmentStatus::dueToday},
                      StatusCase{"upcoming", with(month(1, day(2025, 3, 11), 100000), 0),
                                 InstallmentStatus::upcoming}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(InstallmentStatus, DueDayUnderCairoMidnightJump) {
    // 26 April 2024 has no local midnight in Cairo; its month is still due that day.
    const ScheduleRow r = month(1, day(2024, 4, 26), 1000);
    EXPECT_EQ(classifyInstallment(r, QDateTime(QDate(2024, 4, 26), QTime(12, 0))),
              InstallmentStatus::dueToday);
    EXPECT_EQ(classifyInstallment(r, day(2024, 4, 27)), InstallmentStatus::late);
    // One minute before the due date begins the row is still upcoming, so the change happens with
    // the calendar date and not a number of hours.
    EXPECT_EQ(classifyInstallment(r, QDateTime(QDate(2024, 4, 25), QTime(23, 59))),
              InstallmentStatus::upcoming);
}

TEST(InstallmentStatus, BadgesAndColours) {
    // The three arrays run in parallel and are indexed by the enum's position, so a reordered or
    // inserted status must be matched in all of them.
    const char* texts[] = {"اتدفع", "دفع جزء", "متأخر", "النهاردة", "لسه", "مدفعش", "خسارة"};
    const QRgb colours[] = {0x27801F, 0xB46A00, 0xB3261E, 0xB46A00, 0x64758C, 0xB3261E, 0x5A6980};
    const QRgb soft[] = {0xE9F7E4, 0xFFF4E3, 0xFDECEA, 0xFFF4E3, 0xEDF0F5, 0xFDECEA, 0xF2F4F8};
    // An ASSERT rather than an EXPECT, so the test stops here if the count changes; the loop and
    // the arrays below are written for exactly seven values.
    ASSERT_EQ(enumCount<InstallmentStatus>(), 7);
    for (int i = 0; i < 7; ++i) {
        const auto s = enumFromIndex<InstallmentStatus>(i);
        EXPECT_EQ(installmentStatusBadgeText(s), QString::fromUtf8(texts[i])) << i;
        // rgb() carries the alpha in its top byte, which is 0xFF for an opaque colour. The mask
        // removes it so that the value can equal the plain six-digit constants.
        EXPECT_EQ(installmentStatusColor(s).rgb() & 0xFFFFFF, colours[i]) << i;
        EXPECT_EQ(installmentStatusSoftColor(s).rgb() & 0xFFFFFF, soft[i]) << i;
    }
    EXPECT_EQ(enumTextForm(InstallmentStatus::dueToday),
              QStringLiteral("InstallmentStatus.dueToday"));
}

TEST(InstallmentStatus, RowHelpers) {
    // A row with nothing due counts as covered, but a write-off of even 1 rules that out, so a
    // loss is not reported as an overpayment.
    ScheduleRow covered = month(1, day(2025, 1, 5), 0);
    EXPECT_TRUE(isCoveredByOverpayment(covered));
    covered.writtenOff = 1;
    EXPECT_FALSE(isCoveredByOverpayment(covered));

    // Closed short means that the row is fully paid at a due amount below the original: 90000 paid
    // of 90000, where 100000 was first due. Closed over is the mirror case with 110000. The
    // half-paid row shows that paying too little is not enough, because the row must be closed.
    ScheduleRow shortRow = month(2, day(2025, 1, 5), 90000);
    shortRow.originalAmount = 100000;
    shortRow.amountPaid = 90000;
    EXPECT_TRUE(isClosedShort(shortRow));
    EXPECT_FALSE(isClosedOver(shortRow));
    ScheduleRow overRow = month(3, day(2025, 1, 5), 110000);
    overRow.originalAmount = 100000;
    overRow.amountPaid = 110000;
    EXPECT_TRUE(isClosedOver(overRow));
    EXPECT_FALSE(isClosedShort(overRow));
    ScheduleRow openShort = month(4, day(2025, 1, 5), 100000);
    openShort.amountPaid = 50000;
    EXPECT_FALSE(isClosedShort(openShort));

    // A promise is open only as long as the row is. Paying the 1000 or writing it off ends the
    // promise, although promisedAt keeps its date in both copies.
    ScheduleRow promised = month(5, day(2025, 1, 5), 1000);
    EXPECT_FALSE(hasOpenPromise(promised));
    promised.promisedAt = day(2025, 1, 9);
    EXPECT_TRUE(hasOpenPromise(promised));
    ScheduleRow promisedClosed = promised;
    promisedClosed.amountPaid = 1000;
    EXPECT_FALSE(hasOpenPromise(promisedClosed));
    ScheduleRow promisedWrittenOff = promised;
    promisedWrittenOff.writtenOff = 1000;
    EXPECT_FALSE(hasOpenPromise(promisedWrittenOff));

    ScheduleRow missed = month(6, day(2025, 1, 5), 1000);
    missed.missed = true;
    EXPECT_TRUE(isMissedAndOpen(missed));
    // Settling closes the row although nothing was paid, and the missed flag alone no longer
    // counts.
    missed.settled = true;
    EXPECT_FALSE(isMissedAndOpen(missed));

    ScheduleRow blank = month(7, day(2025, 1, 5), 1000);
    // A note of spaces only is treated as no note, while spaces around real text do no harm.
    blank.note = QStringLiteral("   ");
    EXPECT_FALSE(hasInstallmentNote(blank));
    blank.note = QStringLiteral(" x ");
    EXPECT_TRUE(hasInstallmentNote(blank));
}

// Without a payment date the answer is 0. Otherwise it is the difference in dates: paid on 8
// January and due on the 5th gives 3. A payment on 1 January would be -4, and early payments are
// raised to 0.
TEST(InstallmentStatus, DaysPaidLate) {
    ScheduleRow r = month(1, day(2025, 1, 5), 1000);
    EXPECT_EQ(daysPaidLate(r), 0);
    r.paidAt = QDateTime(QDate(2025, 1, 8), QTime(0, 10));
    EXPECT_EQ(daysPaidLate(r), 3);
    r.paidAt = QDateTime(QDate(2025, 1, 5), QTime(23, 59));
    EXPECT_EQ(daysPaidLate(r), 0);
    r.paidAt = QDateTime(QDate(2025, 1, 1), QTime(9, 0));
    EXPECT_EQ(daysPaidLate(r), 0);
}

TEST(InstallmentStatus, Remaining) {
    // The result is due minus paid, kept from going below zero, and a settled row owes nothing
    // whatever was paid. A negative payment is ignored rather than added to the debt, so 100000
    // with -5 paid stays 100000 and not 100005. A negative due amount gives 0.
    struct Case {
        std::int64_t due, paid;
        bool settled;
        std::int64_t expected;
    } cases[] = {{100000, 30000, false, 70000},
                 {100000, 30000, true, 0},
                 {100000, 120000, false, 0},
                 {100000, -5, false, 100000},
                 {-10, 0, false, 0}};
    for (const auto& c : cases) {
        ScheduleRow r = month(1, day(2025, 1, 5), c.due);
        r.amountPaid = c.paid;
        r.settled = c.settled;
        EXPECT_EQ(installmentRemaining(r), c.expected) << c.due << "/" << c.paid;
    }
}

TEST(InstallmentStatus, LightenedGradient) {
    const QLinearGradient g = lightenedDiagonalGradient(QColor(0, 0, 0));
    EXPECT_EQ(g.start(), QPointF(1, 0));
    EXPECT_EQ(g.finalStop(), QPointF(0, 1));
    ASSERT_EQ(g.stops().size(), 2);
    EXPECT_EQ(g.stops()[0].second, QColor(0, 0, 0));
    // Black moves to 140 of 255 per channel, about 55 percent of the way to white. White has no
    // room left and stays the same.
    EXPECT_EQ(g.stops()[1].second, QColor(140, 140, 140));
    EXPECT_EQ(lightenedDiagonalGradient(QColor(255, 255, 255)).stops()[1].second,
              QColor(255, 255, 255));
}

}  // namespace
