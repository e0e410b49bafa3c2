/*
 * Checks how a contract's schedule is rebuilt when its plan changes: months that hold money are
 * kept, and what remains of the new total is spread over the month numbers still free. Each
 * rebuild test makes an old schedule, marks what was paid or noted on it, passes it to
 * replanContract with a plan from the local helper and compares the preview that comes back. The
 * last tests cover the cash plan and the edit screen's chain, where baseReplan's result feeds
 * remainderPlan and that one feeds editCustomPlan. Amounts are whole piasters throughout.
 */
#include <gtest/gtest.h>

#include "engine/Calendar.h"
#include "sales/Replan.h"
#include "testkit/ScheduleRows.h"

namespace {

using rows::month;
using rows::openMonths;
using Amounts = std::vector<std::int64_t>;

// Fills just the fields the rebuild tests rely on and leaves the rest of the result at its
// defaults. The split uses a rounding unit of 1, so an uneven total differs by a single piaster
// between months and not by a rounded step.
PlanResult plan(std::int64_t total, std::int64_t months) {
    PlanResult p;
    p.totalDeferred = total;
    p.months = months;
    p.schedule = splitAmount(total, months, 1);
    // front() and back() are undefined on an empty vector, so a split that gives no months leaves
    // both installments at their defaults.
    if (!p.schedule.empty()) {
        p.firstInstallment = p.schedule.front();
        p.lastInstallment = p.schedule.back();
    }
    return p;
}

Amounts dues(const Schedule& s) {
    Amounts out;
    for (const auto& r : s) out.push_back(r.amountDue);
    return out;
}

std::vector<std::int64_t> numbers(const Schedule& s) {
    std::vector<std::int64_t> out;
    for (const auto& r : s) out.push_back(r.number);
    return out;
}

// New months take their date from their number, counted from this day: number 1 falls on 10
// February, number 4 on 10 May, number 10 on 10 November.
const QDateTime kFirstDue = day(2025, 2, 10);

TEST(Replan, NoPaymentsRebuildsEveryMonthAndCarriesMarks) {
    Schedule old = openMonths(3, 1000, day(2025, 1, 5));
    // Each month carries a different mark, so a mark that lands on the wrong number is caught
    // below.
    old[0].note = QStringLiteral("ring first");
    old[1].promisedAt = day(2025, 3, 1);
    old[1].lateFeePaid = 250;
    old[2].missed = true;
    const ReplanPreview p = replanContract(old, kFirstDue, plan(4500, 3), 1);
    EXPECT_EQ(p.keptCount, 0);
    EXPECT_EQ(p.keptPaid, 0);
    EXPECT_EQ(p.remainder, 4500);
    EXPECT_EQ(p.newCount, 3);
    EXPECT_FALSE(p.minMonths);
    EXPECT_EQ(p.overpaid, 0);
    ASSERT_EQ(p.rows.size(), 3u);
    EXPECT_EQ(numbers(p.rows), (std::vector<std::int64_t>{1, 2, 3}));
    EXPECT_EQ(dues(p.rows), (Amounts{1500, 1500, 1500}));
    EXPECT_EQ(p.rows[0].dueDate, kFirstDue);
    EXPECT_EQ(p.rows[1].dueDate, day(2025, 3, 10));
    EXPECT_EQ(p.rows[2].dueDate, day(2025, 4, 10));
    // The original amount restarts at the new 1500; the old month's 1000 is not carried over as
    // the marks are.
    EXPECT_EQ(p.rows[0].originalAmount, 1500);
    EXPECT_EQ(p.rows[0].note, QStringLiteral("ring first"));
    EXPECT_EQ(p.rows[1].promisedAt, day(2025, 3, 1));
    EXPECT_EQ(p.rows[1].lateFeePaid, 250);
    EXPECT_TRUE(p.rows[2].missed);
    EXPECT_TRUE(p.movedNotes.isEmpty());
    EXPECT_TRUE(p.removedPendingMonths.empty());
    EXPECT_EQ(p.firstAmount, 1500);
    EXPECT_EQ(p.lastAmount, 1500);
}

TEST(Replan, PaidMonthsStayAndTheRestShareTheRemainder) {
    Schedule old = openMonths(6, 1000, day(2025, 1, 5));
    old[0].amountPaid = 1000;
    old[0].settled = true;
    old[1].amountPaid = 1000;
    old[1].settled = true;
    old[2].amountPaid = 400;  // partly paid: kept, closed at 400
    const ReplanPreview p = replanContract(old, kFirstDue, plan(10400, 10), 1);
    EXPECT_EQ(p.keptCount, 3);
    // 1000 + 1000 + 400 were paid, so 10400 leaves 8000 for the seven free numbers: six months of
    // 1143 make 6858 and the last takes 1142.
    EXPECT_EQ(p.keptPaid, 2400);
    EXPECT_EQ(p.remainder, 8000);
    EXPECT_EQ(p.newCount, 7);
    ASSERT_EQ(p.rows.size(), 10u);
    // A fully paid month is kept whole, field for field. The partly paid one keeps its old date,
    // but its due amount drops to the 400 paid and it counts as settled.
    EXPECT_EQ(p.rows[0], old[0]);
    EXPECT_EQ(p.rows[2].amountDue, 400);
    EXPECT_TRUE(p.rows[2].settled);
    EXPECT_EQ(p.rows[2].dueDate, old[2].dueDate);
    EXPECT_EQ(p.rows[3].number, 4);
    EXPECT_EQ(p.rows[3].dueDate, day(2025, 5, 10));
    EXPECT_EQ(p.rows[9].dueDate, day(2025, 11, 10));
    EXPECT_EQ(dues(p.rows), (Amounts{1000, 1000, 400, 1143, 1143, 1143, 1143, 1143, 1143, 1142}));
    EXPECT_EQ(p.firstAmount, 1143);
    EXPECT_EQ(p.lastAmount, 1142);
}

TEST(Replan, AnEarlyPaymentOnALaterMonthKeepsIt) {
    Schedule old = openMonths(6, 1000, day(2025, 1, 5));
    // Month 5 is paid while 1 to 4 are open, so the new months must be fitted around it in number
    // order: 5000 over five free numbers.
    old[4].amountPaid = 1000;
    old[4].settled = true;
    const ReplanPreview p = replanContract(old, kFirstDue, plan(6000, 6), 1);
    EXPECT_EQ(numbers(p.rows), (std::vector<std::int64_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(p.rows[4], old[4]);
    EXPECT_EQ(p.newCount, 5);
    EXPECT_EQ(dues(p.rows), (Amounts{1000, 1000, 1000, 1000, 1000, 1000}));
    EXPECT_EQ(p.rows[5].dueDate, day(2025, 7, 10));
}

TEST(Replan, TooFewMonthsForWhatWasPaid) {
    Schedule old = openMonths(10, 1000, day(2025, 1, 5));
    for (int i = 0; i < 6; ++i) {
        old[i].amountPaid = 1000;
        old[i].settled = true;
    }
    // Six months are paid and 3000 is still owed, so at least a seventh number is needed. The
    // preview then holds the kept rows alone and adds no new month.
    ReplanPreview p = replanContract(old, kFirstDue, plan(9000, 4), 1);
    EXPECT_EQ(p.minMonths, 7);
    EXPECT_EQ(p.newCount, 0);
    EXPECT_EQ(p.rows.size(), 6u);
    // Nothing left to pay: the smallest count is the kept months themselves.
    p = replanContract(old, kFirstDue, plan(6000, 4), 1);
    EXPECT_EQ(p.minMonths, 6);
    // Every number taken while money remains: one month more is needed.
    p = replanContract(old, kFirstDue, plan(9000, 6), 1);
    EXPECT_EQ(p.minMonths, 7);
    EXPECT_EQ(p.newCount, 0);
}

TEST(Replan, AllPaidOrOverpaid) {
    Schedule old = openMonths(3, 1000, day(2025, 1, 5));
    for (auto& r : old) {
        r.amountPaid = 1000;
        r.settled = true;
    }
    ReplanPreview p = replanContract(old, kFirstDue, plan(3000, 3), 1);
    EXPECT_EQ(p.newCount, 0);
    EXPECT_EQ(p.remainder, 0);
    EXPECT_EQ(p.overpaid, 0);
    // An empty minMonths means the chosen count is enough; a value is the smallest count that
    // would be.
    EXPECT_FALSE(p.minMonths);
    EXPECT_EQ(p.rows, old);
    // With no new month the amounts fall back to the plan's own.
    EXPECT_EQ(p.firstAmount, 1000);
    EXPECT_EQ(p.lastAmount, 1000);

    // The new total is 500 below the 3000 already paid: the excess is reported as overpaid, and
    // the remainder stops at 0 and does not go negative.
    p = replanContract(old, kFirstDue, plan(2500, 3), 1);
    EXPECT_EQ(p.overpaid, 500);
    EXPECT_EQ(p.newCount, 0);
    EXPECT_EQ(p.remainder, 0);
}

TEST(Replan, CustomAmountsMustSpreadTheRemainderExactly) {
    Schedule old = openMonths(4, 1000, day(2025, 1, 5));
    old[0].amountPaid = 1000;
    old[0].settled = true;
    // Remainder 3000: custom amounts summing to it set the month count themselves.
    ReplanPreview p =
        replanContract(old, kFirstDue, plan(4000, 4), 1, Amounts{2000, 500, 300, 200});
    // Four custom amounts take numbers 2 to 5, so the contract ends with five rows although the
    // plan asked for four months.
    EXPECT_EQ(dues(p.rows), (Amounts{1000, 2000, 500, 300, 200}));
    EXPECT_EQ(p.newCount, 4);
    // One piaster off, an amount of 0, or an empty list: ignored.
    for (const Amounts& bad : {Amounts{2000, 500, 301}, Amounts{3000, 0}, Amounts{}}) {
        p = replanContract(old, kFirstDue, plan(4000, 4), 1, bad);
        // The fallback is the plan's own split, 3000 over the three free numbers. 3000 and 0 add
        // up to the remainder and are still refused for the zero.
        EXPECT_EQ(dues(p.rows), (Amounts{1000, 1000, 1000, 1000}));
    }
}

TEST(Replan, NotesOfRemovedMonthsMoveToTheFirstOpenMonth) {
    // Going from 12 months to 10 removes months 11 and 12. The note of 11 is still open and moves,
    // trimmed; the note of 12 is marked done and is dropped.
    Schedule old = openMonths(12, 1000, day(2025, 1, 5));
    old[0].note = QStringLiteral("own note");
    old[10].note = QStringLiteral(" eleventh ");
    old[10].missed = true;
    old[10].promisedAt = day(2025, 12, 1);
    old[11].note = QStringLiteral("twelfth");
    old[11].noteDone = true;
    const ReplanPreview p = replanContract(old, kFirstDue, plan(12000, 10), 1);
    ASSERT_EQ(p.rows.size(), 10u);
    EXPECT_EQ(p.movedNotes, QStringList{QStringLiteral("eleventh")});
    EXPECT_EQ(p.removedPendingMonths, (std::vector<std::int64_t>{11}));
    EXPECT_EQ(p.rows[0].note, QStringLiteral("own note • eleventh"));
    EXPECT_FALSE(p.rows[0].noteDone);
    // The promise of month 11 moves along with its note, while its missed mark does not.
    EXPECT_EQ(p.rows[0].promisedAt, day(2025, 12, 1));
    for (const auto& r : p.rows) EXPECT_FALSE(r.missed);
}

TEST(Replan, FirstDueOnThe31st) {
    // With no old rows each number is new. Dates are counted from the first one and not from the
    // row before, so March returns to the 31st after February's 28th.
    const ReplanPreview p = replanContract({}, day(2025, 1, 31), plan(4000, 4), 1);
    ASSERT_EQ(p.rows.size(), 4u);
    EXPECT_EQ(p.rows[0].dueDate, day(2025, 1, 31));
    EXPECT_EQ(p.rows[1].dueDate, day(2025, 2, 28));
    EXPECT_EQ(p.rows[2].dueDate, day(2025, 3, 31));
    EXPECT_EQ(p.rows[3].dueDate, day(2025, 4, 30));
}

TEST(Replan, CashPlan) {
    const QString costError = QStringLiteral("اكتب سعر الجهاز من محل الجملة");
    const QString priceError = QStringLiteral("اكتب السعر اللي هتبيع بيه");
    PlanResult r = cashPlan(0, 0);
    EXPECT_EQ(r.errors, (QStringList{costError, priceError}));
    EXPECT_TRUE(r.warnings.isEmpty());
    r = cashPlan(1000, 1000);
    EXPECT_TRUE(r.errors.isEmpty());
    EXPECT_EQ(r.warnings, QStringList{QStringLiteral("انتبه: البيعة دي مفيش فيها مكسب")});
    r = cashPlan(1500, 1000);
    EXPECT_EQ(r.warnings, QStringList{QStringLiteral("انتبه: البيعة دي بخسارة")});
    EXPECT_EQ(r.profit, -500);
    r = cashPlan(80000, 100000);
    EXPECT_EQ(r.cost, 80000);
    EXPECT_EQ(r.margin, 20000);
    EXPECT_EQ(r.cashPrice, 100000);
    // A cash sale is stored as a plan whose down payment is the whole price, which leaves nothing
    // financed and no schedule.
    EXPECT_EQ(r.downPayment, 100000);
    EXPECT_EQ(r.financed, 0);
    EXPECT_EQ(r.totalDeferred, 0);
    EXPECT_EQ(r.months, 0);
    EXPECT_TRUE(r.schedule.empty());
    EXPECT_EQ(r.totalPaid, 100000);
    EXPECT_EQ(r.profit, 20000);
    EXPECT_TRUE(r.warnings.isEmpty());
    // A negative cost is taken as 0 and so gives the same error as a missing one.
    r = cashPlan(-5, 1000);
    EXPECT_EQ(r.cost, 0);
    EXPECT_EQ(r.errors, QStringList{costError});
}

TEST(Replan, EditScreenPlanFunctions) {
    Schedule old = openMonths(4, 1000, day(2025, 1, 5));
    old[0].amountPaid = 1000;
    old[0].settled = true;
    PlanResult form = plan(5000, 4);
    form.cost = 3000;
    form.warnings << QStringLiteral("w");

    // baseReplan gives nothing when its flag is off, when there is no first due date, when the two
    // dates passed are the same, or when the plan has errors.
    EXPECT_FALSE(baseReplan(false, form, kFirstDue, day(2025, 1, 1), old, 1));
    EXPECT_FALSE(baseReplan(true, form, std::nullopt, day(2025, 1, 1), old, 1));
    EXPECT_FALSE(baseReplan(true, form, kFirstDue, kFirstDue, old, 1));
    PlanResult withError = form;
    withError.errors << QStringLiteral("e");
    EXPECT_FALSE(baseReplan(true, withError, kFirstDue, day(2025, 1, 1), old, 1));

    const auto base = baseReplan(true, form, kFirstDue, day(2025, 1, 1), old, 1);
    ASSERT_TRUE(base);
    const auto rest = remainderPlan(form, base);
    ASSERT_TRUE(rest);
    // 5000 less the 1000 paid leaves 4000 for three months. The cost comes along from the form,
    // but the form's warnings do not.
    EXPECT_EQ(rest->totalDeferred, 4000);
    EXPECT_EQ(rest->months, 3);
    EXPECT_EQ(rest->schedule, (Amounts{1334, 1333, 1333}));
    EXPECT_EQ(rest->firstInstallment, 1334);
    EXPECT_EQ(rest->lastInstallment, 1333);
    EXPECT_EQ(rest->cost, 3000);
    EXPECT_TRUE(rest->warnings.isEmpty());

    CustomPlanInputs custom;
    custom.enabled = true;
    // A fixed 2000 a month covers the 4000 in two months, so the custom amounts may change the
    // month count the remainder plan had.
    custom.fixedAmount = 2000;
    const auto c = editCustomPlan(custom, rest, 1);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->amounts, (Amounts{2000, 2000}));
    EXPECT_FALSE(editCustomPlan(custom, std::nullopt, 1));

    // Overpaid or short of months: no remainder plan.
    EXPECT_FALSE(remainderPlan(form, replanContract(old, kFirstDue, plan(500, 4), 1)));
    EXPECT_FALSE(remainderPlan(form, std::nullopt));
}

}  // namespace
