/*
 * Checks which days a home period covers and which payments and installment months count in the
 * figures for it. The range tests call the date functions directly and need no database. The
 * fixture tests write contracts, months and payments through run, then read results either from
 * the query functions or through the scope's providers. Payments and installment months are
 * written separately, so money collected and money due can be set up independently. Provider
 * results stay as they were after a write until the data revision is raised, so a test that writes
 * and reads again must call bumpDataRevision in between.
 */
#include <gtest/gtest.h>

#include "data/AppDatabase.h"
#include "data/DateTimeValues.h"
#include "platform/Platform.h"
#include "shell/AppScope.h"
#include "shell/HomeProviders.h"
#include "shell/HomeQueries.h"
#include "testkit/Dates.h"
#include "testkit/Fakes.h"
#include "testkit/ScopeFixture.h"
#include "testkit/ShopRows.h"

namespace {

// A shop database behind a root scope, with the clock at 2024-06-15 12:00 local time.
class HomeQueries : public ScopeFixture {
  protected:
    // Sets the clock used by code that asks Platform for the time, such as the start value of the
    // home period. The figures and near helpers below pass today to the queries themselves.
    void SetUp() override { Platform::setClock(clock); }

    // A contract with one month per (due day, amount due, amount paid, settled).
    struct Month {
        // The tests fill these fields by position, so their order must not change. With the
        // defaults, a date and an amount alone describe an unpaid, open month.
        QDateTime due;
        std::int64_t amountDue;
        std::int64_t amountPaid = 0;
        bool settled = false;
    };
    // Adds a new customer for each call, then the contract and its months, and returns the
    // contract's id.
    std::int64_t contract(const std::vector<Month>& months,
                          ContractStatusKind status = ContractStatusKind::active,
                          const QString& name = QStringLiteral("سعيد")) {
        // Captures by value, so the lambda works on its own copies of the months, status and name.
        return run([=](Db& db) {
            const auto customer = insertTestCustomer(db, name);
            auto c = testContractCompanion(customer, static_cast<std::int64_t>(months.size()));
            c.status = status;
            const auto id = insertTestContract(db, c);
            std::int64_t n = 0;
            for (const Month& m : months) {
                // Months are numbered from 1 in the order they are listed, not by due date.
                const auto rowId = insertTestInstallment(db, id, ++n, m.due, m.amountDue);
                // The insert helper is given only the date and the amount, so the paid part and
                // the settled flag are written afterwards.
                db.execute(
                    QStringLiteral(
                        "UPDATE installment_rows SET amount_paid = ?, settled = ? WHERE id = ?"),
                    {m.amountPaid, std::int64_t{m.settled ? 1 : 0}, rowId});
            }
            return id;
        });
    }
    // Adds only the payment row. The contract's months keep their paid amounts, so a payment here
    // changes what was collected and never what is due.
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
    // A default QDateTime is invalid, which here means that no day was chosen and today is used.
    HomeIncomeFigures figures(HomePeriod period, QDateTime chosen = {}) {
        const HomePeriodSelection selection{chosen.isValid() ? chosen : today, period};
        const QDateTime t = today;
        return run([selection, t](Db& db) { return homeIncomeFigures(db, selection, t); });
    }
    std::vector<NearFinishingEntry> near() {
        const QDateTime t = today;
        return run([t](Db& db) { return nearFinishing(db, t); });
    }

    // Midnight, while the clock below stands at noon. Code that takes the day from the clock must
    // cut off the time to match this value.
    QDateTime today = day(2024, 6, 15);
    std::shared_ptr<FakeClock> clock =
        std::make_shared<FakeClock>(QDateTime(QDate(2024, 6, 15), QTime(12, 0)));
};

TEST(HomePeriodRange, EachPeriod) {
    const QDateTime today = day(2024, 6, 15);
    // An empty chosen date stands for today. The week runs from the 9th to the 15th, seven days
    // with both ends counted, and the custom day is given at 17:30 to check that its time is
    // dropped.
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
        // The current time is passed as 13:00, yet the expected ends are midnights, so the range
        // must not carry the time of day.
        const auto [from, to] = homePeriodRange({c.chosen.isValid() ? c.chosen : today, c.period},
                                                today.addSecs(3600 * 13));
        EXPECT_EQ(from, c.from) << static_cast<int>(c.period);
        EXPECT_EQ(to, c.to) << static_cast<int>(c.period);
    }
    // On the first of a month the month is one day.
    const auto [from, to] = homePeriodRange({day(2024, 7, 1), HomePeriod::month}, day(2024, 7, 1));
    EXPECT_EQ(from, to);
}

TEST(HomePeriodRange, WeekIsAFixedDurationAcrossAClockChange) {
    // Six days of 24 hours before today's midnight, whatever the zone did in between.
    const QDateTime today = day(2024, 5, 1);
    const auto [from, to] = homePeriodRange({today, HomePeriod::week}, today);
    // Six times 86400 seconds. secsTo measures elapsed time, so a range counted in calendar days
    // would give 514800 if the zone skipped an hour in between.
    EXPECT_EQ(from.secsTo(to), 518400);
    EXPECT_EQ(to, today);
}

TEST(HomePeriodRange, EndOfDayIsTheLastMillisecond) {
    const QDateTime end = endOfDay(day(2024, 6, 15));
    // One millisecond more is the next midnight, so the end still belongs to its own day.
    EXPECT_EQ(end.addMSecs(1), day(2024, 6, 16));
}

TEST_F(HomeQueries, PaymentAtTwentyThreeFiftyNineCountsTodayAndMidnightDoesNot) {
    // The only month is due in July, which keeps the contract active without adding anything to
    // the periods tested.
    const auto c = contract({{day(2024, 7, 10), 100000}});
    payment(c, 5000, QDateTime(QDate(2024, 6, 15), QTime(23, 59)));
    payment(c, 7000, day(2024, 6, 16));
    payment(c, 11000, day(2024, 6, 15));
    payment(c, 13000, QDateTime(QDate(2024, 6, 14), QTime(23, 59, 59)));
    // 5000 at 23:59 and 11000 at the first moment of the day. The 7000 falls on the next midnight
    // and the 13000 one second before today.
    EXPECT_EQ(figures(HomePeriod::today).collected, 16000);
    // The week also takes in yesterday's 13000, but still not the 7000 of tomorrow.
    EXPECT_EQ(figures(HomePeriod::week).collected, 29000);
}

TEST_F(HomeQueries, KindsOfPaymentsAndTheActiveCount) {
    const auto c = contract({{day(2024, 7, 10), 100000}});
    contract({{day(2024, 7, 10), 100000}}, ContractStatusKind::completed);
    payment(c, 20000, day(2024, 6, 15), PaymentKind::downPayment);
    payment(c, 3000, day(2024, 6, 15), PaymentKind::lateFee);
    payment(c, 50000, day(2024, 6, 15), PaymentKind::installment);
    const HomeIncomeFigures f = figures(HomePeriod::today);
    // The total includes all three kinds, 20000 + 3000 + 50000. The down payment and late fee
    // figures below are parts of it, not additions to it.
    EXPECT_EQ(f.collected, 73000);
    EXPECT_EQ(f.downPayments, 20000);
    EXPECT_EQ(f.lateFees, 3000);
    // The second contract is completed, so only the first is counted.
    EXPECT_EQ(f.activeContracts, 1);
}

TEST_F(HomeQueries, YesterdayIsOverdueTodayButDueThisWeek) {
    // Only the unpaid part of a month counts: the first one has 30000 paid of 100000 and so adds
    // 70000 below.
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
    // Both figures are measured from the chosen day: the 14th appears in neither, although it is
    // already overdue as seen from today.
    EXPECT_EQ(d.dueAmount, 50000);
    EXPECT_EQ(d.overdueAmount, 40000);
}

TEST_F(HomeQueries, SettledShortRowsAreNeitherDueNorOverdue) {
    // The first two months are settled with 40000 and 90000 unpaid, one due today and one past.
    // The third is not marked settled but is paid in full, so nothing is left of it either.
    contract({{day(2024, 6, 15), 100000, 60000, true},
              {day(2024, 6, 10), 100000, 10000, true},
              {day(2024, 6, 15), 5000, 5000}});
    const HomeIncomeFigures f = figures(HomePeriod::today);
    EXPECT_EQ(f.dueCount, 0);
    EXPECT_EQ(f.overdueCount, 0);
    EXPECT_EQ(f.dueAmount + f.overdueAmount, 0);
}

TEST_F(HomeQueries, ContractsNotActiveStayOutOfDueButTheirPaymentsCount) {
    for (auto status : {ContractStatusKind::completed, ContractStatusKind::defaulted,
                        ContractStatusKind::cancelled}) {
        // Each contract has a month due today and one already past, so a wrong status filter would
        // show up in either count.
        const auto c = contract({{day(2024, 6, 15), 100000}, {day(2024, 6, 1), 100000}}, status);
        payment(c, 1000, day(2024, 6, 15));
    }
    const HomeIncomeFigures f = figures(HomePeriod::today);
    EXPECT_EQ(f.dueCount + f.overdueCount, 0);
    // One payment of 1000 for each of the three statuses.
    EXPECT_EQ(f.collected, 3000);
    EXPECT_EQ(f.activeContracts, 0);
    EXPECT_TRUE(near().empty());
}

TEST_F(HomeQueries, NearFinishingRules) {
    // The paid May month is not open, so this contract has one open month. Being due today does
    // not yet make it overdue.
    const auto dueToday = contract({{day(2024, 5, 15), 100000, 100000}, {day(2024, 6, 15), 100000}},
                                   ContractStatusKind::active, QStringLiteral("أ"));
    const auto two = contract({{day(2024, 7, 15), 100000, 40000}, {day(2024, 8, 15), 100000}},
                              ContractStatusKind::active, QStringLiteral("ب"));
    contract({{day(2024, 7, 15), 1}, {day(2024, 8, 15), 1}, {day(2024, 9, 15), 1}});  // three
    contract({{day(2024, 6, 14), 100000}});                                           // overdue
    // A settled-short month counts as open here, and once past due keeps the contract out.
    contract({{day(2024, 6, 1), 100000, 50000, true}, {day(2024, 7, 1), 100000}});
    // Two months are open, one of them settled short, which leaves 50000 + 100000. The May month
    // is past due but fully paid, so it does not keep the contract out.
    const auto settledAhead = contract({{day(2024, 7, 1), 100000, 50000, true},
                                        {day(2024, 8, 1), 100000},
                                        {day(2024, 5, 1), 1, 1}},
                                       ContractStatusKind::active, QStringLiteral("ج"));
    contract({{day(2024, 5, 1), 100000, 100000}});  // nothing open
    const auto entries = near();
    // Stops the test on a wrong size, because the lines below index into the entries.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].contract.id, dueToday);
    EXPECT_EQ(entries[0].openCount, 1);
    EXPECT_EQ(entries[0].remaining, 100000);
    EXPECT_EQ(entries[0].customer.name, QStringLiteral("أ"));
    EXPECT_EQ(entries[1].contract.id, two);
    EXPECT_EQ(entries[1].openCount, 2);
    // 60000 left of the first month and 100000 of the second.
    EXPECT_EQ(entries[1].remaining, 160000);
    EXPECT_EQ(entries[2].contract.id, settledAhead);
    EXPECT_EQ(entries[2].remaining, 150000);
}

TEST_F(HomeQueries, ProvidersFollowThePeriodAndTheDataRevision) {
    const auto c = contract({{day(2024, 7, 10), 100000}});
    payment(c, 1000, day(2024, 6, 15));
    payment(c, 2000, day(2024, 6, 10));
    auto& income = homeIncomeFiguresProvider(*scope);
    EXPECT_EQ(read(income).collected, 1000);
    // Changing the period is enough for the figures to follow; no revision is raised before the
    // next read.
    homePeriodProvider(*scope).update([](HomePeriodSelection s) {
        s.period = HomePeriod::week;
        return s;
    });
    // The week adds the 2000 paid on the 10th.
    EXPECT_EQ(read(income).collected, 3000);
    payment(c, 4000, day(2024, 6, 14));
    EXPECT_EQ(read(income).collected, 3000);  // nothing raised the revision yet
    bumpDataRevision(*scope);
    EXPECT_EQ(read(income).collected, 7000);
    // A refresh with nothing changed gives the same figures.
    bumpDataRevision(*scope);
    EXPECT_EQ(read(income).collected, 7000);

    auto& nearProvider = nearFinishingProvider(*scope);
    // The one contract qualifies with a single open month in July; the payments above did not
    // touch that month.
    EXPECT_EQ(read(nearProvider).size(), 1u);
    contract({{day(2024, 6, 20), 100000}});
    bumpDataRevision(*scope);
    EXPECT_EQ(read(nearProvider).size(), 2u);
}

TEST_F(HomeQueries, PeriodStartsAtTodayAndNothingIsReportedWithoutData) {
    // The clock stands at noon, but the selection has to start at today's midnight.
    EXPECT_EQ(homePeriodProvider(*scope).get(), (HomePeriodSelection{today, HomePeriod::today}));
    EXPECT_FALSE(read(daysWithoutBackupProvider(*scope)).known);
    EXPECT_FALSE(read(homeUpdateNoticeProvider(*scope)).has_value());
}

}  // namespace
