/*
 * Checks the figures on the home against rows written straight into a shop database: money
 * collected, months due and overdue, contracts near their end, the due card and the age of the
 * backup. Tests add rows with contract() and payment(), then read them with figures() and near(),
 * which pass the fixture's own day to the queries, or through the scope's providers. A provider
 * keeps its answer until the period changes or the data revision is raised, so a test that writes
 * rows after a read must raise the revision before reading again. Much of the rest pins the edges
 * of periods, including days on which the clocks change.
 */
#include <gtest/gtest.h>

#include <QTimeZone>

#include "data/AppDatabase.h"
#include "data/DateTimeValues.h"
#include "engine/MonthActions.h"
#include "home/HomeProviders.h"
#include "home/HomeQueries.h"
#include "platform/Platform.h"
#include "security/SettingsStore.h"
#include "shell/AppScope.h"
#include "testkit/Dates.h"
#include "testkit/Fakes.h"
#include "testkit/ScopeFixture.h"
#include "testkit/ShopRows.h"

namespace {

// A shop database behind a root scope, with the clock at 2024-06-15 12:00 local time.
class HomeQueries : public ScopeFixture {
  protected:
    void SetUp() override { Platform::setClock(clock); }

    // A contract with one month per (due day, amount due, amount paid, settled).
    struct Month {
        QDateTime due;
        std::int64_t amountDue;
        std::int64_t amountPaid = 0;
        // Closes the month for the due and overdue figures even when less was paid than was due;
        // several tests rely on such short rows.
        bool settled = false;
    };
    // Months are numbered from 1 in the order given, not by due day, and an empty list makes a
    // contract without months. Each call adds a customer of its own and returns the contract's id.
    std::int64_t contract(const std::vector<Month>& months,
                          ContractStatusKind status = ContractStatusKind::active,
                          const QString& name = QStringLiteral("سعيد")) {
        return run([=](Db& db) {
            const auto customer = insertTestCustomer(db, name);
            auto c = testContractCompanion(customer, static_cast<std::int64_t>(months.size()));
            c.status = status;
            const auto id = insertTestContract(db, c);
            std::int64_t n = 0;
            for (const Month& m : months) {
                const auto rowId = insertTestInstallment(db, id, ++n, m.due, m.amountDue);
                // The insert helper takes just the number, the day and the amount due, so what was
                // paid and the settled mark are written afterwards.
                db.execute(
                    QStringLiteral(
                        "UPDATE installment_rows SET amount_paid = ?, settled = ? WHERE id = ?"),
                    {m.amountPaid, std::int64_t{m.settled ? 1 : 0}, rowId});
            }
            return id;
        });
    }
    // Adds the payment row alone and leaves the month's paid amount as it was, so collected money
    // and open months can be set up apart from each other. Times are stored in whole seconds.
    void payment(std::int64_t contractId, std::int64_t amount, const QDateTime& at,
                 PaymentKind kind = PaymentKind::installment) {
        run([=](Db& db) {
            db.execute(
                QStringLiteral("INSERT INTO payments (contract_id, amount, paid_at, kind, method, "
                               "created_at) VALUES (?, ?, ?, ?, 0, ?)"),
                {contractId, amount, unixSecondsOf(at),
                 static_cast<std::int64_t>(static_cast<int>(kind)), unixSecondsOf(at)});
        });
    }
    // An invalid chosen day stands for today. The day is also passed on its own, because the
    // selection says what was picked and not what day it is.
    HomeIncomeFigures figures(HomePeriod period, QDateTime chosen = {}) {
        const HomePeriodSelection selection{chosen.isValid() ? chosen : today, period};
        const QDateTime t = today;
        return run([selection, t](Db& db) { return homeIncomeFigures(db, selection, t); });
    }
    std::vector<NearFinishingEntry> near() {
        const QDateTime t = today;
        return run([t](Db& db) { return nearFinishing(db, t); });
    }

    // Not const: the clock-change test moves it. The fake clock does not move with it, so
    // figures() and near() follow this day while the providers stay at 15 June.
    QDateTime today = day(2024, 6, 15);
    std::shared_ptr<FakeClock> clock =
        std::make_shared<FakeClock>(QDateTime(QDate(2024, 6, 15), QTime(12, 0)));
};

// Both ends are the midnights that open their days; the last day's evening is not part of the
// returned range. The week of 15 June runs from the 9th to the 15th, seven days with both ends
// counted.
TEST(HomePeriodRange, EachPeriod) {
    const QDateTime today = day(2024, 6, 15);
    struct Case {
        HomePeriod period;
        QDateTime chosen;
        QDateTime from, to;
    } cases[] = {
        {HomePeriod::today, {}, day(2024, 6, 15), day(2024, 6, 15)},
        {HomePeriod::week, {}, day(2024, 6, 9), day(2024, 6, 15)},
        {HomePeriod::month, {}, day(2024, 6, 1), day(2024, 6, 15)},
        {HomePeriod::custom, QDateTime(QDate(2024, 3, 2), QTime(17, 30)), day(2024, 3, 2),
         day(2024, 3, 2)},
    };
    for (const Case& c : cases) {
        // Thirteen hours are added to today, and 17:30 stands in the chosen day, to show that the
        // time of day is dropped from both.
        const auto [from, to] = homePeriodRange({c.chosen.isValid() ? c.chosen : today, c.period},
                                                today.addSecs(3600 * 13));
        EXPECT_EQ(from, c.from) << static_cast<int>(c.period);
        EXPECT_EQ(to, c.to) << static_cast<int>(c.period);
    }
    // On the first of a month the month is one day.
    const auto [from, to] = homePeriodRange({day(2024, 7, 1), HomePeriod::month}, day(2024, 7, 1));
    EXPECT_EQ(from, to);
}

TEST(HomePeriodRange, WeekIsSevenCalendarDaysAcrossAClockChange) {
    // Every day of and after Cairo's two clock-change weeks of 2025 (the midnight of 25 April
    // skipped, that of 31 October twice): the week starts at the local midnight six calendar
    // days back, so in Cairo a week over a change is 143 or 145 hours, never a fixed 144.
    std::vector<QDate> days;
    for (QDate d(2025, 4, 20); d <= QDate(2025, 5, 2); d = d.addDays(1)) days.push_back(d);
    for (QDate d(2025, 10, 27); d <= QDate(2025, 11, 6); d = d.addDays(1)) days.push_back(d);
    for (const QDate& d : days) {
        SCOPED_TRACE(d.toString(Qt::ISODate).toStdString());
        // Twelve hours after the day's start is 11:00 or 13:00 on a day that changes its clocks,
        // but still the same date.
        const QDateTime today = d.startOfDay().addSecs(12 * 3600);
        const auto [from, to] = homePeriodRange({today, HomePeriod::week}, today);
        // Counted in calendar days. Going back 6 x 24 hours from the midnight of 28 April 2025 in
        // Cairo would land at 23:00 on the 21st instead of the start of the 22nd.
        EXPECT_EQ(from, d.addDays(-6).startOfDay());
        EXPECT_EQ(from.date(), d.addDays(-6));
        EXPECT_EQ(to, d.startOfDay());
    }
    // The loop above holds in whatever zone the machine uses; the exact hours hold just where
    // these clock changes happen.
    if (QTimeZone::systemTimeZoneId() == QByteArrayLiteral("Africa/Cairo")) {
        const auto [springFrom, springTo] =
            homePeriodRange({day(2025, 4, 28), HomePeriod::week}, day(2025, 4, 28));
        // Five days of 24 hours and one of 23: 120 + 23 = 143. In autumn one day has 25 hours: 120
        // + 25 = 145.
        EXPECT_EQ(springFrom.secsTo(springTo), 143 * 3600);
        const auto [autumnFrom, autumnTo] =
            homePeriodRange({day(2025, 11, 3), HomePeriod::week}, day(2025, 11, 3));
        EXPECT_EQ(autumnFrom.secsTo(autumnTo), 145 * 3600);
    }
}

TEST(HomePeriodRange, EndOfDayIsTheLastMillisecond) {
    const QDateTime end = endOfDay(day(2024, 6, 15));
    EXPECT_EQ(end.addMSecs(1), day(2024, 6, 16));
}

// Today takes 5000 at 23:59 and 11000 at its own midnight, 16000 together. The 7000 at the next
// midnight belongs to tomorrow and stays out of both periods; the week adds the 13000 of the
// evening before, which makes 29000.
TEST_F(HomeQueries, PaymentAtTwentyThreeFiftyNineCountsTodayAndMidnightDoesNot) {
    const auto c = contract({{day(2024, 7, 10), 100000}});
    payment(c, 5000, QDateTime(QDate(2024, 6, 15), QTime(23, 59)));
    payment(c, 7000, day(2024, 6, 16));
    payment(c, 11000, day(2024, 6, 15));
    payment(c, 13000, QDateTime(QDate(2024, 6, 14), QTime(23, 59, 59)));
    EXPECT_EQ(figures(HomePeriod::today).collected, 16000);
    EXPECT_EQ(figures(HomePeriod::week).collected, 29000);
}

// Down payments and late fees are parts of the collected sum, not additions to it: 20000 + 3000 +
// 50000 = 73000. The completed contract is left out of the active count.
TEST_F(HomeQueries, KindsOfPaymentsAndTheActiveCount) {
    const auto c = contract({{day(2024, 7, 10), 100000}});
    contract({{day(2024, 7, 10), 100000}}, ContractStatusKind::completed);
    payment(c, 20000, day(2024, 6, 15), PaymentKind::downPayment);
    payment(c, 3000, day(2024, 6, 15), PaymentKind::lateFee);
    payment(c, 50000, day(2024, 6, 15), PaymentKind::installment);
    const HomeIncomeFigures f = figures(HomePeriod::today);
    EXPECT_EQ(f.collected, 73000);
    EXPECT_EQ(f.downPayments, 20000);
    EXPECT_EQ(f.lateFees, 3000);
    EXPECT_EQ(f.activeContracts, 1);
}

// The period's start divides due from overdue, and the unpaid part is what counts: the month of
// the 14th has 100000 - 30000 = 70000 left. It is overdue when the period is today and due when
// the period is the week from the 9th.
TEST_F(HomeQueries, YesterdayIsOverdueTodayButDueThisWeek) {
    contract({{day(2024, 6, 14), 100000, 30000},
              {day(2024, 6, 15), 80000},
              {day(2024, 6, 9), 50000},
              {day(2024, 6, 8), 40000},
              {day(2024, 6, 16), 90000}});
    const HomeIncomeFigures t = figures(HomePeriod::today);
    EXPECT_EQ(t.dueAmount, 80000);
    EXPECT_EQ(t.dueCount, 1);
    EXPECT_EQ(t.overdueAmount, 70000 + 50000 + 40000);
    EXPECT_EQ(t.overdueCount, 3);
    // The week's first day (the 9th) counts as due, the 8th as overdue; the 16th is outside.
    const HomeIncomeFigures w = figures(HomePeriod::week);
    EXPECT_EQ(w.dueAmount, 70000 + 80000 + 50000);
    EXPECT_EQ(w.dueCount, 3);
    EXPECT_EQ(w.overdueAmount, 40000);
    EXPECT_EQ(w.overdueCount, 1);
    // A chosen day: rows due that day are due, earlier ones overdue, later ones nowhere.
    const HomeIncomeFigures d = figures(HomePeriod::custom, day(2024, 6, 9));
    EXPECT_EQ(d.dueAmount, 50000);
    EXPECT_EQ(d.overdueAmount, 40000);
}

// A month is closed in two ways: by the settled mark, though 40000 and 90000 are still unpaid
// here, or by being paid in full without the mark, as in the third row.
TEST_F(HomeQueries, SettledShortRowsAreNeitherDueNorOverdue) {
    contract({{day(2024, 6, 15), 100000, 60000, true},
              {day(2024, 6, 10), 100000, 10000, true},
              {day(2024, 6, 15), 5000, 5000}});
    const HomeIncomeFigures f = figures(HomePeriod::today);
    EXPECT_EQ(f.dueCount, 0);
    EXPECT_EQ(f.overdueCount, 0);
    EXPECT_EQ(f.dueAmount + f.overdueAmount, 0);
}

// Money received stays received whatever became of the contract: three payments of 1000 are
// collected, while the six open months behind them are not counted.
TEST_F(HomeQueries, ContractsNotActiveStayOutOfDueButTheirPaymentsCount) {
    for (auto status : {ContractStatusKind::completed, ContractStatusKind::defaulted,
                        ContractStatusKind::cancelled}) {
        const auto c = contract({{day(2024, 6, 15), 100000}, {day(2024, 6, 1), 100000}}, status);
        payment(c, 1000, day(2024, 6, 15));
    }
    const HomeIncomeFigures f = figures(HomePeriod::today);
    EXPECT_EQ(f.dueCount + f.overdueCount, 0);
    EXPECT_EQ(f.collected, 3000);
    EXPECT_EQ(f.activeContracts, 0);
    EXPECT_TRUE(near().empty());
}

// A contract is listed when it has one or two open months and none of them lies before today; a
// month due today does not keep it out. Seven contracts are written and three are listed.
TEST_F(HomeQueries, NearFinishingRules) {
    const auto dueToday = contract({{day(2024, 5, 15), 100000, 100000}, {day(2024, 6, 15), 100000}},
                                   ContractStatusKind::active, QStringLiteral("أ"));
    const auto two = contract({{day(2024, 7, 15), 100000, 40000}, {day(2024, 8, 15), 100000}},
                              ContractStatusKind::active, QStringLiteral("ب"));
    contract({{day(2024, 7, 15), 1}, {day(2024, 8, 15), 1}, {day(2024, 9, 15), 1}});  // three
    contract({{day(2024, 6, 14), 100000}});                                           // overdue
    // A settled-short month counts as open here, and once past due keeps the contract out.
    contract({{day(2024, 6, 1), 100000, 50000, true}, {day(2024, 7, 1), 100000}});
    const auto settledAhead = contract({{day(2024, 7, 1), 100000, 50000, true},
                                        {day(2024, 8, 1), 100000},
                                        {day(2024, 5, 1), 1, 1}},
                                       ContractStatusKind::active, QStringLiteral("ج"));
    contract({{day(2024, 5, 1), 100000, 100000}});  // nothing open
    const auto entries = near();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].contract.id, dueToday);
    EXPECT_EQ(entries[0].openCount, 1);
    EXPECT_EQ(entries[0].remaining, 100000);
    EXPECT_EQ(entries[0].customer.name, QStringLiteral("أ"));
    EXPECT_EQ(entries[1].contract.id, two);
    EXPECT_EQ(entries[1].openCount, 2);
    // The unpaid parts of the open months: 60000 + 100000. The third entry has 50000 + 100000, so
    // the short month marked settled adds its rest here.
    EXPECT_EQ(entries[1].remaining, 160000);
    EXPECT_EQ(entries[2].contract.id, settledAhead);
    EXPECT_EQ(entries[2].remaining, 150000);
}

// The first read gives today's 1000, and the week adds the 2000 of the 10th. The 4000 is written
// past the provider, which goes on answering 3000 until the revision is raised.
TEST_F(HomeQueries, ProvidersFollowThePeriodAndTheDataRevision) {
    const auto c = contract({{day(2024, 7, 10), 100000}});
    payment(c, 1000, day(2024, 6, 15));
    payment(c, 2000, day(2024, 6, 10));
    auto& income = homeIncomeFiguresProvider(*scope);
    EXPECT_EQ(read(income).collected, 1000);
    // The update gets the current selection and returns the new one, so the chosen day is kept and
    // the period alone changes.
    homePeriodProvider(*scope).update([](HomePeriodSelection s) {
        s.period = HomePeriod::week;
        return s;
    });
    EXPECT_EQ(read(income).collected, 3000);
    payment(c, 4000, day(2024, 6, 14));
    EXPECT_EQ(read(income).collected, 3000);  // nothing raised the revision yet
    bumpDataRevision(*scope);
    EXPECT_EQ(read(income).collected, 7000);
    // A refresh with nothing changed gives the same figures.
    bumpDataRevision(*scope);
    EXPECT_EQ(read(income).collected, 7000);

    auto& nearProvider = nearFinishingProvider(*scope);
    // The contract made at the top has one open month, on 10 July, and so is near its end already.
    EXPECT_EQ(read(nearProvider).size(), 1u);
    contract({{day(2024, 6, 20), 100000}});
    bumpDataRevision(*scope);
    EXPECT_EQ(read(nearProvider).size(), 2u);
}

TEST_F(HomeQueries, EachPeriodCountsFromItsFirstSecondToItsLastAndNoFurther) {
    // Around the edges of each period: a payment one second before its first moment and one at
    // the next day's midnight stay out; the first moment and the last second of the last day
    // count. A month due at the first moment is due, one a second earlier overdue, one at the
    // last day's midnight due, one a second later in no figure.
    const auto c = contract({});
    struct Case {
        HomePeriod period;
        QDateTime chosen;
    } cases[] = {{HomePeriod::today, {}},
                 {HomePeriod::week, {}},
                 {HomePeriod::month, {}},
                 {HomePeriod::custom, QDateTime(QDate(2024, 3, 2), QTime(17, 30))}};
    for (const Case& k : cases) {
        const auto [from, to] =
            homePeriodRange({k.chosen.isValid() ? k.chosen : today, k.period}, today);
        // Taken from the calendar and not as 24 hours after the last day's start, which would miss
        // midnight on a day that changes its clocks.
        const QDateTime nextMidnight = to.date().addDays(1).startOfDay();
        run([&, c = c](Db& db) {
            // One contract serves the four periods, so the rows of the period before must go or
            // they would be counted again.
            db.execute(QStringLiteral("DELETE FROM payments"));
            db.execute(QStringLiteral("DELETE FROM installment_rows"));
            std::int64_t n = 0;
            // Amounts are 1000 to 4000 in this order. The first is overdue, the two in the middle
            // are due, and the last falls out. For a period of one day, from and to are the same
            // moment and still give two due months.
            for (const QDateTime& due : {from.addSecs(-1), from, to, to.addSecs(1)}) {
                ++n;
                insertTestInstallment(db, c, n, due, 1000 * n);
            }
        });
        // Each payment has its own decimal place, so the sum tells which were counted: 110 is the
        // second and the third.
        payment(c, 1, from.addSecs(-1));
        payment(c, 10, from);
        payment(c, 100, nextMidnight.addSecs(-1));
        payment(c, 1000, nextMidnight);
        const HomeIncomeFigures f = figures(k.period, k.chosen);
        const int p = static_cast<int>(k.period);
        EXPECT_EQ(f.collected, 110) << p;
        EXPECT_EQ(f.overdueCount, 1) << p;
        EXPECT_EQ(f.overdueAmount, 1000) << p;
        EXPECT_EQ(f.dueCount, 2) << p;
        EXPECT_EQ(f.dueAmount, 2000 + 3000) << p;
    }
}

TEST_F(HomeQueries, DaysOfTheClockChangeStartAtTheirFirstMoment) {
    // Cairo's clocks jumped from 00:00 to 01:00 on 2024-04-26: that day starts at 01:00, and
    // the week ending on the 26th or the 27th starts at the midnight six calendar days before,
    // whatever the jump did to the days in between.
    for (const QDate last : {QDate(2024, 4, 26), QDate(2024, 4, 27)}) {
        // The queries get this day as an argument, so moving it is enough here although the fake
        // clock stays in June.
        today = last.startOfDay();
        // Contracts of the first round remain, but without months or payments they add nothing to
        // the amounts checked below.
        run([](Db& db) {
            db.execute(QStringLiteral("DELETE FROM payments"));
            db.execute(QStringLiteral("DELETE FROM installment_rows"));
        });
        const auto c = contract({{today, 5000}, {today.addSecs(-1), 700}});
        payment(c, 10, today);
        payment(c, 1, today.addSecs(-1));
        const HomeIncomeFigures d = figures(HomePeriod::today);
        EXPECT_EQ(d.collected, 10) << last.day();
        EXPECT_EQ(d.dueAmount, 5000) << last.day();
        EXPECT_EQ(d.overdueAmount, 700) << last.day();

        // Now the same edge is tested at the start of the week. The first contract's earlier rows
        // lie inside it, so what was overdue for the day turns into due.
        const auto [from, to] = homePeriodRange({today, HomePeriod::week}, today);
        EXPECT_EQ(from, last.addDays(-6).startOfDay());
        EXPECT_EQ(to, today);
        const auto w = contract({{from, 30000}, {from.addSecs(-1), 400000}});
        payment(w, 20, from);
        payment(w, 2, from.addSecs(-1));
        const HomeIncomeFigures week = figures(HomePeriod::week);
        // The 2 from a second before the week stays out: 10 + 1 + 20 = 31. The due sum works the
        // same way, with 700 now inside and 400000 left as overdue.
        EXPECT_EQ(week.collected, 10 + 1 + 20) << last.day();
        EXPECT_EQ(week.dueAmount, 5000 + 700 + 30000) << last.day();
        EXPECT_EQ(week.overdueAmount, 400000) << last.day();
    }
}

// The first month goes from 20000 paid of 100000 to 20000 of 20000, so it has nothing left. That
// takes away the overdue month and leaves two open ones, and the contract enters the
// near-finishing list with 200000.
TEST_F(HomeQueries, WrittenOffMonthsAreClosedInEveryFigure) {
    // Written off as the program does it: the month's due lowered to what was paid, settled.
    const auto c = contract(
        {{day(2024, 6, 1), 100000, 20000}, {day(2024, 6, 15), 100000}, {day(2024, 7, 15), 100000}},
        ContractStatusKind::active, QStringLiteral("ع"));
    EXPECT_EQ(figures(HomePeriod::today).overdueCount, 1);
    EXPECT_TRUE(near().empty());  // three open months, one of them overdue
    const auto refusal = run([c, now = clock->now()](Db& db) {
        return writeOffInstallment(db, QStringLiteral("م"), c, {}, 1, now);
    });
    // An empty answer means the month was written off; after a refusal the figures below would be
    // read from unchanged rows.
    ASSERT_FALSE(refusal.has_value()) << refusal->toStdString();
    const HomeIncomeFigures f = figures(HomePeriod::today);
    EXPECT_EQ(f.overdueCount, 0);
    EXPECT_EQ(f.overdueAmount, 0);
    EXPECT_EQ(f.dueCount, 1);
    EXPECT_EQ(f.dueAmount, 100000);
    EXPECT_EQ(f.activeContracts, 1);
    const auto entries = near();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].contract.id, c);
    EXPECT_EQ(entries[0].openCount, 2);
    EXPECT_EQ(entries[0].remaining, 200000);
}

// The count goes by the contract's status and not by its months: one without months, one fully
// paid and one still open make three. The figure, the count and the list must agree.
TEST_F(HomeQueries, ActiveContractsAreCountedWithOrWithoutMonths) {
    contract({});
    contract({{day(2024, 5, 1), 1000, 1000, true}});
    contract({{day(2024, 7, 1), 1000}});
    for (auto status : {ContractStatusKind::completed, ContractStatusKind::defaulted,
                        ContractStatusKind::cancelled})
        contract({{day(2024, 7, 1), 1000}}, status);
    EXPECT_EQ(figures(HomePeriod::today).activeContracts, 3);
    EXPECT_EQ(run([](Db& db) { return countActiveContracts(db); }), 3);
    EXPECT_EQ(run([](Db& db) { return listActiveContracts(db).size(); }), 3u);
}

TEST_F(HomeQueries, TheDueCardReadsTheFirstRowsOfTodaysListAndItsLength) {
    auto& card = dueTodayCardProvider(*scope);
    EXPECT_EQ(read(card).total, 0);
    EXPECT_TRUE(read(card).rows.empty());
    const auto a = contract({{day(2024, 6, 15), 1000}, {day(2024, 6, 16), 1000}});
    // These months are overdue, and with today's month they make one row more than the card holds,
    // so the card has to cut the list while its total still counts the whole of it.
    for (int i = 0; i < dueTodayCardRows; ++i) contract({{day(2024, 6, 10), 500}});
    bumpDataRevision(*scope);
    const DueRowsPage page = read(card);
    const auto all = *read(*dueListProvider(*scope));
    EXPECT_EQ(page.total, dueTodayCardRows + 1);
    EXPECT_EQ(page.total, static_cast<std::int64_t>(all.size()));
    ASSERT_EQ(page.rows.size(), static_cast<std::size_t>(dueTodayCardRows));
    // The card must keep the order of the full list, not just hold the same number of rows.
    EXPECT_EQ(page.rows, std::vector<DueRow>(all.begin(), all.begin() + dueTodayCardRows));
    // Today's month of the first contract comes last, after the older ones.
    EXPECT_EQ(all.back().contract.id, a);
}

// The opening state: the period is today, and no update notice is there.
TEST_F(HomeQueries, PeriodStartsAtTodayAndNothingIsReportedWithoutData) {
    EXPECT_EQ(homePeriodProvider(*scope).get(), (HomePeriodSelection{today, HomePeriod::today}));
    // With automatic backup off nothing is made at opening, and no backup is known.
    run([](Db& db) { writeSetting(db, QStringLiteral("auto_backup"), QStringLiteral("off")); });
    // No known backup is an answer of its own, not zero days; the banner has a separate text for
    // it.
    EXPECT_EQ(read(daysWithoutBackupProvider(*scope)), (BackupAge{true, std::nullopt}));
    EXPECT_FALSE(read(homeUpdateNoticeProvider(*scope)).has_value());
}

}  // namespace
