/*
 * Checks the profit report's sums, periods, comparison text and CSV against figures small enough
 * to work out by hand. The database cases put contracts, payments, months and expenses into a
 * fresh shop, then read them back through profitSums, by sale kind, or through the in-hand
 * functions, and require the two ways to agree. One case also looks at the SQL that ran and at
 * SQLite's plan for it, since the reading strategy changes with the share of payments a period
 * holds. The period, comparison and CSV cases need no database. Amounts are whole numbers in
 * hundredths, and a period's last day is widened with endOfDay before it reaches a query.
 */
#include "documents/ProfitReport.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <QTimeZone>
#include <algorithm>

#include "data/DateTimeValues.h"
#include "data/FieldValues.h"
#include "documents/CsvText.h"
#include "documents/ProfitReportExport.h"
#include "platform/Platform.h"
#include "security/SettingsStore.h"
#include "shell/MoneyText.h"
#include "testkit/Dates.h"
#include "testkit/Fakes.h"
#include "testkit/ScopeFixture.h"
#include "testkit/ShopRows.h"

namespace {

// Guards the checks that count hours across a clock change, which hold only in this zone. Checks
// on calendar days run in any zone.
bool clockIsCairo() {
    return QTimeZone::systemTimeZoneId() == QByteArrayLiteral("Africa/Cairo");
}

// A shop on a database of its own; the clock stands at 2025-03-14 10:00. The period of most
// cases is 1 .. 14 March 2025.
class ProfitSums : public ScopeFixture {
  protected:
    void SetUp() override { Platform::setClock(clock); }

    // A contract of value (down payment + total deferred) and cost, sold on the day.
    std::int64_t contract(std::int64_t value, std::int64_t cost, const QDateTime& sold,
                          SaleKind kind = SaleKind::installment,
                          ContractStatusKind status = ContractStatusKind::active) {
        // A quarter goes to the down payment and the remainder to the deferred part, so the two
        // add up to value exactly even when it does not divide by four: 10001 gives 2500 and 7501.
        // The down payment here is only a field of the contract; a test that wants it collected
        // records it with payment().
        return run([=](Db& db) {
            auto c = testContractCompanion(insertTestCustomer(db), 1, value, sold);
            c.downPayment = value / 4;
            c.totalDeferred = value - value / 4;
            c.cost = cost;
            c.saleKind = kind;
            c.status = status;
            return insertTestContract(db, c);
        });
    }
    void payment(std::int64_t contractId, std::int64_t amount, const QDateTime& at,
                 PaymentKind kind = PaymentKind::installment) {
        // The row goes in by plain SQL, and the helper itself leaves the contract and its months
        // alone. Tests that need a month's paid amount or a write-off set them apart, with month()
        // and closeWithWriteOff().
        run([=](Db& db) {
            db.execute(
                QStringLiteral("INSERT INTO payments (contract_id, amount, paid_at, kind, "
                               "method, created_at) VALUES (?, ?, ?, ?, 0, ?)"),
                {contractId, amount, unixSecondsOf(at), toSqlValue(kind), unixSecondsOf(at)});
        });
    }
    // A month of amountDue with amountPaid paid, written off by written on the day (none: not).
    void month(std::int64_t contractId, std::int64_t amountDue, std::int64_t amountPaid,
               std::int64_t written = 0, QDateTime writtenAt = {}) {
        // Each row gets the same number and due date, and the id returned by the insert picks the
        // one to update. Without a valid writtenAt the date stays NULL, and a NULL date matches no
        // BETWEEN.
        run([=](Db& db) {
            const auto id = insertTestInstallment(db, contractId, 1, day(2025, 3, 10), amountDue);
            // The order follows the placeholders of the UPDATE below: paid, written off, its date,
            // then the id. Index 2 is the date, replaced just after.
            Db::Binds binds{amountPaid, written, SqlNull{}, id};
            if (writtenAt.isValid()) binds[2] = unixSecondsOf(writtenAt);
            db.execute(
                QStringLiteral("UPDATE installment_rows SET amount_paid = ?, written_off = ?,"
                               " written_off_at = ? WHERE id = ?"),
                binds);
        });
    }
    // Sets the closing date and the amount together and leaves the status as it was, so the
    // write-off cases rest on closed_at.
    void closeWithWriteOff(std::int64_t contractId, std::int64_t amount, const QDateTime& at) {
        run([=](Db& db) {
            db.execute(
                QStringLiteral("UPDATE contracts SET closed_at = ?, write_off = ? WHERE id = ?"),
                {unixSecondsOf(at), amount, contractId});
        });
    }
    void expense(const QDateTime& at, std::int64_t amount) {
        run([=](Db& db) {
            ExpensesCompanion c = expenseCompanion(at, amount, QStringLiteral("إيجار"), {});
            // The exact moment is set again after the companion is built, because the last-second
            // case depends on the time of day being kept.
            c.date = at;
            insertExpense(db, c);
        });
    }
    // The caller names the last day by its midnight, and the whole of that day is then taken in.
    // Called with no arguments this reads 1 to 14 March, cost first.
    ProfitByKind sums(ProfitMethod method = ProfitMethod::costRecoveryFirst,
                      QDateTime from = day(2025, 3, 1), QDateTime lastDay = day(2025, 3, 14)) {
        const QDateTime to = endOfDay(lastDay);
        return run([=](Db& db) { return profitSums(db, from, method, to); });
    }
    // Takes the same period as sums() but reads through inHandFigures, so a test can hold one
    // against the other.
    ProfitFigures inHand(ProfitMethod method, QDateTime from = day(2025, 3, 1),
                         QDateTime lastDay = day(2025, 3, 14)) {
        const QDateTime to = endOfDay(lastDay);
        return run([=](Db& db) { return inHandFigures(db, from, method, to); });
    }

    std::shared_ptr<FakeClock> clock =
        std::make_shared<FakeClock>(day(2025, 3, 14).addSecs(10 * 3600));
};

}  // namespace

// The sale is older than the period and no payment row exists, so only the months speak: 6000 -
// 1000 leaves 5000 and the fully paid month leaves 0. Comparing whole structs also proves that the
// other fields are zero.
TEST_F(ProfitSums, AnEmptyPeriodIsZeroButTheMoneyStillOut) {
    const auto c = contract(10000, 8000, day(2024, 6, 1));
    month(c, 6000, 1000);
    month(c, 4000, 4000);
    const ProfitByKind parts = sums();
    ProfitFigures expected;
    expected.outstanding = 5000;
    EXPECT_EQ(parts.installment, expected);
    EXPECT_EQ(parts.cash, ProfitFigures{});
}

// V = 10000, C = 8000, 5000 received before the period and 4000 in it.
TEST_F(ProfitSums, TheCostRecoveryAndProportionalExamples) {
    // Cost first: the 5000 before all went to cost, 3000 of the 8000 is left, so the 4000 splits
    // into 3000 cost and 1000 profit. In proportion: a fifth of the value is profit, so the 4000
    // splits into 3200 and 800.
    const auto c = contract(10000, 8000, day(2024, 6, 1));
    payment(c, 5000, day(2025, 2, 10));
    payment(c, 4000, day(2025, 3, 10));
    struct Case {
        ProfitMethod method;
        std::int64_t recognisedCost;
        std::int64_t profitInHand;
    } cases[] = {{ProfitMethod::costRecoveryFirst, 3000, 1000},
                 {ProfitMethod::proportional, 3200, 800}};
    for (const Case& k : cases) {
        SCOPED_TRACE(static_cast<int>(k.method));
        const ProfitFigures t = totalProfitFigures(sums(k.method));
        EXPECT_EQ(t.collected, 4000);
        EXPECT_EQ(t.recognisedCost, k.recognisedCost);
        EXPECT_EQ(profitInHand(t), k.profitInHand);
        EXPECT_EQ(t.salesValue, 0);  // sold before the period
        // The comparison's and the months' figures are the same numbers.
        const ProfitFigures h = inHand(k.method);
        EXPECT_EQ(h.collected, t.collected);
        EXPECT_EQ(h.recognisedCost, t.recognisedCost);
        EXPECT_EQ(netInHand(h), netInHand(t));
    }
}

TEST_F(ProfitSums, PaymentsPastTheValueAndAContractWorthNothingRecoverNoCost) {
    // This contract had its full value by January, so cost and profit were already settled. The
    // 700 in March is past the value and counts wholly as profit under either method.
    const auto paidUp = contract(10000, 8000, day(2024, 6, 1));
    payment(paidUp, 10000, day(2025, 1, 5));
    payment(paidUp, 700, day(2025, 3, 2));
    // A value of 0 is the case where a share of the value cannot be worked out by division. Its
    // 300 is all profit, which with the 700 makes the 1000 expected below.
    const auto free = contract(0, 0, day(2024, 6, 1));
    payment(free, 300, day(2025, 3, 3));
    for (ProfitMethod method : {ProfitMethod::costRecoveryFirst, ProfitMethod::proportional}) {
        const ProfitFigures t = totalProfitFigures(sums(method));
        EXPECT_EQ(t.collected, 1000);
        EXPECT_EQ(t.recognisedCost, 0);
        EXPECT_EQ(profitInHand(t), 1000);
    }
}

TEST_F(ProfitSums, ACancelledSaleIsOutOfSalesWhileItsPaymentsCount) {
    // Sold inside the period, so only its status can keep it out of the sales. The money it
    // brought was still received and stays in the collected sum.
    const auto cancelled = contract(10000, 8000, day(2025, 3, 5), SaleKind::installment,
                                    ContractStatusKind::cancelled);
    payment(cancelled, 2500, day(2025, 3, 5), PaymentKind::downPayment);
    // A completed contract is still a sale: its 6000 and 4000 are the whole of the sales figures
    // below. It has no payments, so it adds nothing to what was collected.
    const auto sold =
        contract(6000, 4000, day(2025, 3, 6), SaleKind::installment, ContractStatusKind::completed);
    const ProfitFigures t = totalProfitFigures(sums());
    EXPECT_EQ(t.salesValue, 6000);
    EXPECT_EQ(t.costSold, 4000);
    EXPECT_EQ(t.collected, 2500);
    EXPECT_EQ(t.recognisedCost, 2500);  // cost first: 2500 of the 8000 cost came back
    (void)sold;
}

TEST_F(ProfitSums, WriteOffsCountByTheirOwnDatesSplitByKind) {
    // Contracts sold long ago, closed in the period with a write-off: by closed_at.
    const auto installment = contract(10000, 8000, day(2023, 1, 1));
    closeWithWriteOff(installment, 1200, day(2025, 3, 3));
    const auto cash = contract(5000, 4000, day(2023, 1, 1), SaleKind::cash);
    // One hour into the last day: it counts only if the period runs to the end of that day.
    closeWithWriteOff(cash, 300, day(2025, 3, 14).addSecs(3600));
    // Closed the day before the period opens. The odd amount would stand out in the sum if it
    // slipped in.
    const auto closedBefore = contract(5000, 4000, day(2023, 1, 1));
    closeWithWriteOff(closedBefore, 9999, day(2025, 2, 28));
    // Months written off: by written_off_at.
    month(installment, 1000, 0, 400, day(2025, 3, 9));
    month(installment, 1000, 0, 50, day(2025, 3, 15));  // the day after
    month(cash, 1000, 0, 70, day(2025, 3, 1));
    month(cash, 1000, 0, 0);  // nothing written off
    const ProfitByKind parts = sums();
    // The 50 written off on 15 March is missing here because it falls a day late. A month takes
    // the kind of its contract, so the 70 below joins the cash side.
    EXPECT_EQ(parts.installment.writeOffs, 1200 + 400);
    EXPECT_EQ(parts.cash.writeOffs, 300 + 70);
    EXPECT_EQ(totalProfitFigures(parts).writeOffs, 1970);
    // Write-offs lower the net of sales, not the money in hand.
    EXPECT_EQ(netSales(totalProfitFigures(parts)), -1970);
    EXPECT_EQ(netInHand(totalProfitFigures(parts)), 0);
}

// Within each group the amounts double from row to row, so a sum tells exactly which rows were
// counted: 30000 can only be 10000 + 20000, the two sales inside.
TEST_F(ProfitSums, TheLastSecondOfTheLastDayIsInTheNextMidnightOut) {
    const QDateTime first = day(2025, 3, 1);
    // endOfDay is the last millisecond of the day, so 999 less gives the whole second 23:59:59,
    // the last one that a time stored in Unix seconds can hold for that day.
    const QDateTime lastSecond = endOfDay(day(2025, 3, 14)).addMSecs(-999);  // 23:59:59
    const QDateTime next = day(2025, 3, 15);
    const QDateTime justBefore = first.addSecs(-1);
    ASSERT_EQ(lastSecond.time(), QTime(23, 59, 59));
    const auto in = contract(10000, 10000, lastSecond);
    const auto alsoIn = contract(20000, 20000, first);
    contract(40000, 40000, next);
    contract(80000, 80000, justBefore);
    // The four payments lie on and just beyond both edges. 100 + 200 are inside; 400 at the next
    // midnight and 800 a second before the start are not.
    payment(in, 100, lastSecond);
    payment(in, 200, first);
    payment(in, 400, next);
    payment(in, 800, justBefore);
    payment(in, 10, lastSecond, PaymentKind::lateFee);
    payment(in, 20, next, PaymentKind::lateFee);
    expense(lastSecond, 1);
    expense(first, 2);
    expense(next, 4);
    (void)alsoIn;
    const ProfitFigures t = totalProfitFigures(sums());
    EXPECT_EQ(t.salesValue, 30000);
    EXPECT_EQ(t.collected, 300);
    EXPECT_EQ(t.lateFees, 10);
    EXPECT_EQ(t.expenses, 3);
}

// Money that belongs to the shop rather than to a kind of sale must not appear on both parts, or
// the total would double it.
TEST_F(ProfitSums, ShopWideFiguresSitOnTheInstallmentPartAlone) {
    const auto installment = contract(10000, 8000, day(2025, 3, 2));
    const auto cash = contract(5000, 4000, day(2025, 3, 3), SaleKind::cash);
    payment(installment, 2500, day(2025, 3, 2), PaymentKind::downPayment);
    payment(installment, 150, day(2025, 3, 12), PaymentKind::lateFee);
    payment(cash, 5000, day(2025, 3, 3), PaymentKind::downPayment);
    month(installment, 7500, 0);
    expense(day(2025, 3, 4), 600);
    // The cash sale is paid in full, so it recovers its whole cost of 4000 under either method and
    // the expected numbers need no split by method. The installment part would differ, 2500 of
    // cost against 2000, and is not asserted here.
    for (ProfitMethod method : {ProfitMethod::costRecoveryFirst, ProfitMethod::proportional}) {
        const ProfitByKind parts = sums(method);
        EXPECT_EQ(parts.installment.expenses, 600);
        EXPECT_EQ(parts.installment.outstanding, 7500);
        EXPECT_EQ(parts.installment.lateFees, 150);
        EXPECT_EQ(parts.cash.expenses, 0);
        EXPECT_EQ(parts.cash.outstanding, 0);
        EXPECT_EQ(parts.cash.lateFees, 0);
        EXPECT_EQ(parts.cash.salesValue, 5000);
        EXPECT_EQ(parts.cash.collected, 5000);
        EXPECT_EQ(parts.cash.recognisedCost, 4000);
        EXPECT_EQ(profitInHand(parts.cash), 1000);
        const ProfitFigures t = totalProfitFigures(parts);
        EXPECT_EQ(t.expenses, 600);  // once
        // 2500 + 5000: the late fee of 150 has its own figure and is not part of the collected
        // sum.
        EXPECT_EQ(t.collected, 7500);
        EXPECT_TRUE(bothKindsActive(parts));
    }
    // The shortcut for the proportional method must match the total of the two parts in every
    // field, sales and money still out included.
    const ProfitFigures proportional = run([](Db& db) {
        return profitFiguresProportional(db, day(2025, 3, 1), endOfDay(day(2025, 3, 14)));
    });
    EXPECT_EQ(proportional, totalProfitFigures(sums(ProfitMethod::proportional)));
}

TEST_F(ProfitSums, PeriodsReadTogetherEqualEachReadAlone) {
    // One contract paid before, inside, between and after three periods; another paid only in
    // the last; late fees and expenses in and between them.
    const auto a = contract(10000, 8000, day(2024, 6, 1));
    const auto b = contract(6000, 3000, day(2025, 2, 1), SaleKind::cash);
    payment(a, 3000, day(2024, 12, 20));
    payment(a, 2000, day(2025, 1, 5));
    // Belongs to none of the periods, yet it must count as received before the later ones. Left
    // out, contract a would enter March with 7500 instead of 9000, and 500 of the March money
    // would wrongly go to cost.
    payment(a, 1500, day(2025, 1, 20));  // between the first two periods
    payment(a, 2500, day(2025, 2, 10));
    payment(a, 100, day(2025, 2, 11), PaymentKind::lateFee);
    payment(a, 4000, day(2025, 3, 3));
    // Paid in the last second of the last period's final day, so it also checks the closing edge
    // when periods are read together.
    payment(b, 6000, endOfDay(day(2025, 3, 10)).addMSecs(-999));
    payment(a, 500, day(2025, 3, 20));  // after the last
    expense(day(2025, 1, 10), 700);
    expense(day(2025, 2, 20), 900);  // between
    const std::vector<DateRange> periods = {{day(2025, 1, 1), day(2025, 1, 15)},
                                            {day(2025, 2, 1), day(2025, 2, 15)},
                                            {day(2025, 3, 1), day(2025, 3, 10)}};
    for (ProfitMethod method : {ProfitMethod::costRecoveryFirst, ProfitMethod::proportional}) {
        SCOPED_TRACE(static_cast<int>(method));
        const std::vector<ProfitFigures> together =
            run([=](Db& db) { return inHandFiguresOf(db, periods, method); });
        // Fatal, because the loop below indexes together by period and a shorter result would be
        // read past its end.
        ASSERT_EQ(together.size(), periods.size());
        for (std::size_t k = 0; k < periods.size(); ++k) {
            // Three ways are compared for each period: read together, read alone in hand, and the
            // full sums by kind.
            const ProfitFigures whole =
                totalProfitFigures(sums(method, periods[k].from, periods[k].to));
            EXPECT_EQ(together[k], inHand(method, periods[k].from, periods[k].to)) << k;
            EXPECT_EQ(together[k].collected, whole.collected) << k;
            EXPECT_EQ(together[k].recognisedCost, whole.recognisedCost) << k;
            EXPECT_EQ(together[k].lateFees, whole.lateFees) << k;
            EXPECT_EQ(together[k].expenses, whole.expenses) << k;
        }
        EXPECT_EQ(together[0].collected, 2000);
        EXPECT_EQ(together[1].lateFees, 100);
        EXPECT_EQ(together[2].collected, 10000);
    }
    // Cost first: January's 2000 after 3000 only pays cost back; March's 4000 after 9000 brings
    // 1000 of profit and 3000 past the value, which is never cost; the cash sale gains 3000.
    const std::vector<ProfitFigures> costFirst =
        run([=](Db& db) { return inHandFiguresOf(db, periods, ProfitMethod::costRecoveryFirst); });
    EXPECT_EQ(profitInHand(costFirst[0]), 0);
    EXPECT_EQ(profitInHand(costFirst[2]), 1000 + 3000 + 3000);
}

namespace {

// The statement texts fn runs on the connection, in order.
template <class F>
QStringList statementsOf(Db& db, F&& fn) {
    // Turns on SQLite's statement trace for the connection and collects what it reports while fn
    // runs. The texts keep their placeholders, so they can be prepared again later without values.
    QStringList texts;
    // SQLite takes a plain C function, so the lambda captures nothing and reaches the list through
    // the context pointer, its second argument.
    sqlite3_trace_v2(
        db.connection().handle(), SQLITE_TRACE_STMT,
        [](unsigned, void* out, void*, void* text) {
            static_cast<QStringList*>(out)->append(QString::fromUtf8(static_cast<char*>(text)));
            return 0;
        },
        &texts);
    fn();
    // The trace has to end here: it holds the address of a local list that is gone once the
    // function returns.
    sqlite3_trace_v2(db.connection().handle(), 0, nullptr, nullptr);
    return texts;
}

// The lines of SQLite's plan of each statement that reads the payments.
QStringList paymentPlanLines(Db& db, const QStringList& statements) {
    QStringList lines;
    for (const QString& sql : statements) {
        // Selection is by the table name in the text, so statements about contracts or expenses
        // alone do not reach the plan checks.
        if (!sql.contains(QLatin1String("payments"))) continue;
        // Straight from SQLite: the plan needs no values bound.
        const QByteArray text = (QStringLiteral("EXPLAIN QUERY PLAN ") + sql).toUtf8();
        sqlite3_stmt* plan = nullptr;
        // A failure is recorded without leaving the function. The pointer is then null, the loop
        // is skipped, and finalizing a null statement is a harmless no-op.
        EXPECT_EQ(
            sqlite3_prepare_v2(db.connection().handle(), text.constData(), -1, &plan, nullptr),
            SQLITE_OK);
        // Column 3 of EXPLAIN QUERY PLAN holds the readable description of a step.
        while (plan && sqlite3_step(plan) == SQLITE_ROW)
            lines << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(plan, 3)));
        sqlite3_finalize(plan);
    }
    return lines;
}

// A statement's rows as their values, in a fixed order.
std::vector<std::vector<SqlValue>> sortedRows(Db& db, const QString& sql, const Db::Binds& binds) {
    // Two statements with different plans may return the same rows in different order. Sorting
    // both sides makes the comparison one of content, duplicates included.
    std::vector<std::vector<SqlValue>> rows;
    for (const ResultRow& row : db.query(sql, binds)) {
        std::vector<SqlValue> values;
        for (std::size_t i = 0; i < row.size(); ++i) values.push_back(row.at(i));
        rows.push_back(std::move(values));
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

}  // namespace

// Three contracts paid every month of 2024 and 2025, now and then with a late fee. A period that
// holds most of the payments reads them in one pass, with no look-up per contract
// or per payment; a month finds its payments through their date. Both ways give the same rows.
TEST_F(ProfitSums, APeriodOfMostPaymentsReadsThemInOnePassAMonthThroughTheirDate) {
    std::vector<std::int64_t> contracts;
    for (int k = 0; k < 3; ++k) {
        // The kinds alternate 0, 1, 0 and the values differ, so the contracts cannot stand in for
        // one another in the sums.
        const auto c = contract(30000 + 5000 * k, 20000, day(2024, 1, 1 + k), SaleKind(k % 2));
        contracts.push_back(c);
        for (int m = 0; m < 24; ++m) {
            // m runs over 24 months: m = 14 falls in March 2025, at 14:00 on day 5 + k. The day
            // and hour vary, so payments of different contracts do not share a moment.
            const QDateTime at = day(2024 + m / 12, m % 12 + 1, 5 + k).addSecs(3600 * (m % 20));
            payment(c, 1000 + 100 * k, at,
                    m == 0 ? PaymentKind::downPayment : PaymentKind::installment);
            // Contract k gets a fee when m leaves k on division by 5, for k = 0 at m = 0, 5, 10,
            // 15 and 20. That is five each, 15 in all, next to 72 ordinary payments.
            if (m % 5 == k) payment(c, 50, at.addDays(1), PaymentKind::lateFee);
        }
    }
    // Of the 87 payments, the year 2024 holds 44, 36 ordinary and 8 late fees, just over half and
    // still one pass. March 2025 holds 3, 7 March holds 1 and January 2026 holds none, so the way
    // by date is also tried on an empty period.
    struct Case {
        QDateTime from, lastDay;
        bool onePass;
    } cases[] = {
        {day(2016, 1, 1), day(2025, 12, 31), true}, {day(2024, 3, 1), day(2025, 12, 31), true},
        {day(2024, 1, 1), day(2024, 12, 31), true}, {day(2025, 3, 1), day(2025, 3, 31), false},
        {day(2025, 3, 7), day(2025, 3, 7), false},  {day(2026, 1, 1), day(2026, 1, 31), false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.from.toString(Qt::ISODate).toStdString());
        const std::int64_t from = unixSecondsOf(k.from);
        const std::int64_t to = unixSecondsOf(endOfDay(k.lastDay));
        run([&](Db& db) {
            EXPECT_EQ(periodHoldsMostPayments(db, from, to), k.onePass);
            // The paired statements take the same three values in the same order. Both forms run
            // in every case, not just the one the period would choose, because the choice may
            // affect speed but not rows.
            const Db::Binds binds = {from, to, toSqlValue(PaymentKind::lateFee)};
            EXPECT_EQ(sortedRows(db, profitStatements::paid(), binds),
                      sortedRows(db, profitStatements::paidInOnePass(), binds));
            EXPECT_EQ(sortedRows(db, profitStatements::paidBefore(), binds),
                      sortedRows(db, profitStatements::paidBeforeInOnePass(), binds));
            EXPECT_EQ(sortedRows(db, profitStatements::lateFees(), binds),
                      sortedRows(db, profitStatements::lateFeesInOnePass(), binds));
            // The figures are thrown away; the call is made for the statements it runs, which show
            // which form was really used.
            const QStringList ran = statementsOf(db, [&] {
                profitSums(db, k.from, ProfitMethod::proportional, endOfDay(k.lastDay));
            });
            const QStringList plan = paymentPlanLines(db, ran);
            // With no lines the loop below would pass without checking anything. A fatal failure
            // inside the lambda leaves the lambda only, and the checks after it still run.
            ASSERT_FALSE(plan.isEmpty());
            for (const QString& line : plan) {
                SCOPED_TRACE(line.toStdString());
                // SQLite marks a subquery run again for each outer row as CORRELATED, which is the
                // per-contract look-up that one pass must do without.
                EXPECT_FALSE(line.contains(QLatin1String("CORRELATED")) && k.onePass);
                // The payments of the period found through their date, a look-up of the table
                // for each.
                const bool lookUps =
                    line.contains(QLatin1String("payments USING INDEX idx_payments_paid_at"));
                EXPECT_FALSE(lookUps && k.onePass);
                // The whole table read for a month.
                const bool wholeTable = line.startsWith(QLatin1String("SCAN payments")) &&
                                        !line.contains(QLatin1String("COVERING INDEX"));
                EXPECT_FALSE(wholeTable && !k.onePass);
            }
            // Ties the plan to the case in both directions: one pass has no line of this kind, a
            // short period has at least one.
            EXPECT_EQ(plan.filter(QStringLiteral("USING INDEX idx_payments_paid_at")).isEmpty(),
                      k.onePass);
        });
        // The figures of the period, either way, are those its months read together give.
        for (ProfitMethod method : {ProfitMethod::costRecoveryFirst, ProfitMethod::proportional}) {
            const ProfitFigures whole = totalProfitFigures(sums(method, k.from, k.lastDay));
            const ProfitFigures hand = inHand(method, k.from, k.lastDay);
            EXPECT_EQ(netInHand(whole), netInHand(hand));
            EXPECT_EQ(whole.recognisedCost, hand.recognisedCost);
        }
    }
    // Every payment of the two years, and the late fees apart.
    const ProfitFigures all = totalProfitFigures(
        sums(ProfitMethod::costRecoveryFirst, day(2016, 1, 1), day(2025, 12, 31)));
    // Each month brings 3300 from the three contracts, 79200 over 24 months. The 15 fees of 50
    // make 750 and stay apart.
    EXPECT_EQ(all.collected, 24 * (1000 + 1100 + 1200));
    EXPECT_EQ(all.lateFees, 50 * 15);
}

// ---- Periods ----

TEST(ProfitPeriods, PresetsOfADay) {
    // The week runs from Saturday and a current period stops at today, while last month is given
    // whole. Both bounds are the start of their day, so the end names the last day rather than its
    // last moment.
    struct Case {
        QDate today;
        ProfitPreset preset;
        QDate from, to;
    } cases[] = {
        {QDate(2025, 3, 14), ProfitPreset::today, QDate(2025, 3, 14), QDate(2025, 3, 14)},
        // Friday 14 March: back to Saturday the 8th.
        {QDate(2025, 3, 14), ProfitPreset::thisWeek, QDate(2025, 3, 8), QDate(2025, 3, 14)},
        {QDate(2025, 3, 15), ProfitPreset::thisWeek, QDate(2025, 3, 15), QDate(2025, 3, 15)},
        {QDate(2025, 3, 16), ProfitPreset::thisWeek, QDate(2025, 3, 15), QDate(2025, 3, 16)},
        {QDate(2025, 3, 14), ProfitPreset::thisMonth, QDate(2025, 3, 1), QDate(2025, 3, 14)},
        {QDate(2025, 3, 14), ProfitPreset::lastMonth, QDate(2025, 2, 1), QDate(2025, 2, 28)},
        {QDate(2025, 1, 20), ProfitPreset::lastMonth, QDate(2024, 12, 1), QDate(2024, 12, 31)},
        {QDate(2025, 3, 14), ProfitPreset::thisYear, QDate(2025, 1, 1), QDate(2025, 3, 14)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.today.toString(Qt::ISODate).toStdString() +
                     profitPresetLabel(c.preset).toStdString());
        // Three in the afternoon is passed on purpose: the bounds must come out at the start of a
        // day whatever the time of the call.
        const DateRange r = profitPresetRange(c.preset, c.today.startOfDay().addSecs(15 * 3600));
        EXPECT_EQ(r.from, c.from.startOfDay());
        EXPECT_EQ(r.to, c.to.startOfDay());
    }
    // On a Saturday the week is today: both tiles show as chosen.
    const QDateTime saturday = day(2025, 3, 15);
    const DateRange week = profitPresetRange(ProfitPreset::thisWeek, saturday);
    EXPECT_TRUE(presetMatches(ProfitPreset::today, week, saturday));
    EXPECT_TRUE(presetMatches(ProfitPreset::thisWeek, week, saturday));
    EXPECT_FALSE(presetMatches(ProfitPreset::thisMonth, week, saturday));
}

// A period moved by a fixed number of seconds would miss the start of a day here, since a day may
// have 23 or 25 hours.
TEST(ProfitPeriods, PresetsAndThePeriodBeforeOverACairoClockChangeWeek) {
    // Each day of and around Cairo's clock-change weeks of 2025 (no midnight on 25 April, two on
    // 31 October): every bound is the local midnight of a calendar day.
    std::vector<QDate> days;
    for (QDate d(2025, 4, 22); d <= QDate(2025, 5, 3); d = d.addDays(1)) days.push_back(d);
    for (QDate d(2025, 10, 28); d <= QDate(2025, 11, 8); d = d.addDays(1)) days.push_back(d);
    for (const QDate& d : days) {
        SCOPED_TRACE(d.toString(Qt::ISODate).toStdString());
        // Counted from the start of the day, so it is a valid moment even on a day whose midnight
        // does not exist.
        const QDateTime now = d.startOfDay().addSecs(11 * 3600);
        const DateRange week = profitPresetRange(ProfitPreset::thisWeek, now);
        EXPECT_EQ(week.from.date().dayOfWeek(), Qt::Saturday);
        // Compared with startOfDay and not with 00:00, because on a day without a midnight the
        // first moment is later.
        EXPECT_EQ(week.from, week.from.date().startOfDay());
        EXPECT_LE(week.from.date().daysTo(d), 6);
        EXPECT_EQ(week.to, d.startOfDay());
        // The period before is as many calendar days and ends the day before.
        const DateRange before = previousPeriod(week);
        EXPECT_EQ(before.to, week.from.date().addDays(-1).startOfDay());
        // Length is compared in calendar days. In seconds the two periods may differ by an hour
        // and still be right.
        EXPECT_EQ(before.from.date().daysTo(before.to.date()),
                  week.from.date().daysTo(week.to.date()));
        EXPECT_EQ(before.from, before.from.date().startOfDay());
    }
    // The week of the spring change, Saturday 26 April .. Friday 2 May, and the week before it,
    // which holds the short day.
    const DateRange week = profitPresetRange(ProfitPreset::thisWeek, day(2025, 5, 2));
    EXPECT_EQ(week.from, day(2025, 4, 26));
    const DateRange before = previousPeriod(week);
    EXPECT_EQ(before.from, day(2025, 4, 19));
    EXPECT_EQ(before.to, day(2025, 4, 25));
    if (clockIsCairo()) {
        // One millisecond past the end of the last day is the start of the next, so the difference
        // is the full length: seven days less the hour lost in April, 167 hours.
        EXPECT_EQ(before.from.secsTo(endOfDay(before.to).addMSecs(1)), (7 * 24 - 1) * 3600);
        const DateRange autumn =
            previousPeriod(profitPresetRange(ProfitPreset::thisWeek, day(2025, 11, 7)));
        EXPECT_EQ(autumn.from, day(2025, 10, 25));
        // The week of 25 to 31 October gains an hour, which makes 169.
        EXPECT_EQ(autumn.from.secsTo(endOfDay(autumn.to).addMSecs(1)), (7 * 24 + 1) * 3600);
    }
}

TEST(ProfitPeriods, ThePeriodBeforeAndTheSixMonths) {
    // "الشهر ده" on 14 March of a common year: 15 .. 28 February.
    const DateRange before = previousPeriod({day(2025, 3, 1), day(2025, 3, 14)});
    EXPECT_EQ(before.from, day(2025, 2, 15));
    EXPECT_EQ(before.to, day(2025, 2, 28));
    // A period of one day is preceded by one day, here across the end of a month.
    EXPECT_EQ(previousPeriod({day(2025, 3, 1), day(2025, 3, 1)}),
              (DateRange{day(2025, 2, 28), day(2025, 2, 28)}));
    // Oldest first, across the turn of the year. The current month is given whole, up to the 31st,
    // although today is the 14th.
    const std::vector<DateRange> months = lastSixMonths(day(2025, 3, 14).addSecs(3600));
    ASSERT_EQ(months.size(), 6u);
    EXPECT_EQ(months.front(), (DateRange{day(2024, 10, 1), day(2024, 10, 31)}));
    EXPECT_EQ(months[4], (DateRange{day(2025, 2, 1), day(2025, 2, 28)}));
    EXPECT_EQ(months.back(), (DateRange{day(2025, 3, 1), day(2025, 3, 31)}));
}

// With nothing in the previous period there is no line at all, whether the net is a gain or a
// loss.
TEST(ProfitComparison, TheLineOfEachCase) {
    struct Case {
        std::int64_t net, previous;
        std::optional<QString> text;
    } cases[] = {
        {25000, 0, std::nullopt},
        {-300, 0, std::nullopt},
        {20000, 20000, QStringLiteral("زي الفترة اللي فاتت بالظبط")},
        {25000, 20000,
         QStringLiteral("أكتر من الفترة اللي فاتت بـ ") + formatMoney(5000) +
             QStringLiteral(" (25٪)")},
        {15000, 20000,
         QStringLiteral("أقل من الفترة اللي فاتت بـ ") + formatMoney(5000) +
             QStringLiteral(" (25٪)")},
        // Half a percent rounds away from zero.
        {20100, 20000,
         QStringLiteral("أكتر من الفترة اللي فاتت بـ ") + formatMoney(100) +
             QStringLiteral(" (1٪)")},
        // A loss before and a gain now: more, without a percentage.
        {5000, -2000, QStringLiteral("أكتر من الفترة اللي فاتت بـ ") + formatMoney(7000)},
        {-5000, -2000, QStringLiteral("أقل من الفترة اللي فاتت بـ ") + formatMoney(3000)},
    };
    // The wording carries the direction, so the amount is the bare difference: -5000 after -2000
    // reads as less by 3000. The percentage is taken on the previous net, 5000 of 20000 being 25,
    // and is left off when that net was a loss.
    for (const Case& c : cases)
        EXPECT_EQ(profitComparisonText(c.net, c.previous), c.text) << c.net << " " << c.previous;
}

// ---- The CSV ----

TEST(ProfitCsv, TheExactBytesWithANegativeAmountAsANumber) {
    ProfitByKind parts;
    // The values are given by position: sales, their cost, collected, recognised cost, expenses,
    // outstanding, late fees, write-offs. A change in the order of the struct's fields would shift
    // them without a compile error, as all are whole numbers.
    parts.installment = {150000, 120000, 40050, 30000, 200000, 500000, 1500, 2000};
    parts.cash = {50000, 40000, 50000, 40000, 0, 0, 0, 0};
    const QString text = buildCsvText(profitCsvRows(parts, day(2025, 3, 1), day(2025, 3, 14)));
    // The text starts with the UTF-8 byte order mark and ends its lines with CRLF, so both are
    // part of the comparison. For installments, profit if all is paid is 1500 - 1200 + 15 = 315,
    // and less 2000 and 20 it is -1705. In hand it is 400.50 - 300 + 15 = 115.50, less 2000 gives
    // -1884.50; the write-offs are not taken off there. Whole amounts carry no decimals.
    const QByteArray expected =
        QByteArray("\xEF\xBB\xBF") + QStringLiteral(
                                         "تقرير الأرباح\r\n"
                                         "من,2025-03-01,إلى,2025-03-14\r\n"
                                         "\r\n"
                                         "البند,التقسيط,الكاش,الإجمالي\r\n"
                                         "قيمة العقود اللي اتعملت,1500,500,2000\r\n"
                                         "سعر جملة اللي اتباع,1200,400,1600\r\n"
                                         "اللي اتحصّل فعلًا,400.50,500,900.50\r\n"
                                         "غرامات تأخير محصّلة,15,0,15\r\n"
                                         "المصاريف,2000,0,2000\r\n"
                                         "تسويات وخصومات ومشطوب,20,0,20\r\n"
                                         "مكسبك لو الكل دفع,315,100,415\r\n"
                                         "صافي البيع بعد المصاريف والمشطوب,-1705,100,-1605\r\n"
                                         "مكسبك اللي في إيدك,115.50,100,215.50\r\n"
                                         "صافي اللي في إيدك بعد المصاريف,-1884.50,100,-1784.50\r\n"
                                         "فلوسك اللي لسه في السوق,5000,0,5000\r\n")
                                         .toUtf8();
    EXPECT_EQ(text.toUtf8(), expected);
    // Both dates of the period go into the name, so exports of different periods get different
    // names.
    EXPECT_EQ(profitCsvFileName(day(2025, 3, 1), day(2025, 3, 14)),
              QStringLiteral("تقرير-الأرباح-2025-03-01-2025-03-14.csv"));
}
