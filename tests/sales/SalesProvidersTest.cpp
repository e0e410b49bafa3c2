/*
 * Checks the customer search and the due lists through their providers, with the clock pinned so
 * the test decides what today is. Rows go in through run(), and a provider that has already been
 * read keeps its old answer until bumpDataRevision() is called. A second read therefore needs this
 * order: write the rows, move the clock if the day matters, bump, then read.
 */
#include <gtest/gtest.h>

#include "data/AppDatabase.h"
#include "data/DateTimeValues.h"
#include "platform/Platform.h"
#include "sales/SalesProviders.h"
#include "testkit/Fakes.h"
#include "testkit/RowNames.h"
#include "testkit/ScopeFixture.h"
#include "testkit/ShopRows.h"
#include "testkit/Wait.h"

namespace {

class SalesProviders : public ScopeFixture {
  protected:
    // The clock stands at 14:00, not midnight: a month due at the start of the 10th is then hours
    // past and must still count as due today.
    void SetUp() override {
        Platform::setClock(
            std::make_shared<FakeClock>(QDateTime(QDate(2025, 3, 10), QTime(14, 0))));
    }
    // A contract of the customer with one open month due on the given day.
    void monthDueOn(std::int64_t customer, const QDate& due) {
        // Each call makes a contract of its own, so ids follow the order of the calls: the third
        // call gives contract 3.
        run([=](Db& db) {
            const auto c = insertTestContract(db, testContractCompanion(customer));
            insertTestInstallment(db, c, 1, due.startOfDay(), 100000);
        });
    }
};

}  // namespace

TEST_F(SalesProviders, SearchEntriesPerTextFollowTheDataRevision) {
    run([](Db& db) { insertTestCustomer(db, QStringLiteral("علي")); });
    auto& family = customerSearchProvider(*scope);
    auto ali = family.watch(QStringLiteral("علي"));
    EXPECT_EQ(family.watch(QStringLiteral("علي")), ali);
    EXPECT_EQ(customerNames(*read(*ali)), QStringList{QStringLiteral("علي")});

    run([](Db& db) { insertTestCustomer(db, QStringLiteral("علي حسن")); });
    EXPECT_EQ(customerNames(*read(*ali)).size(), 1);  // not raised yet
    bumpDataRevision(*scope);
    EXPECT_EQ(customerNames(*read(*ali)),
              (QStringList{QStringLiteral("علي"), QStringLiteral("علي حسن")}));

    auto other = family.watch(QStringLiteral("منى"));
    EXPECT_TRUE(read(*other)->empty());
    EXPECT_EQ(family.liveEntries(), 2u);
    // Dropping the last handle removes the entry at once; the count is read before posted events
    // run.
    other.reset();
    EXPECT_EQ(family.liveEntries(), 1u);
    runPostedEvents();
}

TEST_F(SalesProviders, DueListsTakeTodayWhenTheyRun) {
    const auto customer = run([](Db& db) { return insertTestCustomer(db); });
    monthDueOn(customer, QDate(2025, 3, 10));
    monthDueOn(customer, QDate(2025, 3, 17));  // in exactly seven days
    monthDueOn(customer, QDate(2025, 3, 18));
    // Contract 3 is due on the 18th, so only its promise for today can bring it into the promised
    // list.
    run([](Db& db) {
        db.execute(
            QStringLiteral("UPDATE installment_rows SET promised_at = ? WHERE contract_id = 3"),
            {unixSecondsOf(QDate(2025, 3, 10).startOfDay())});
    });
    EXPECT_EQ(read(*todayDueRowsProvider(*scope))->size(), 1u);
    // The 10th and the 17th are in; the 18th is the eighth day and stays out.
    EXPECT_EQ(read(*dueListRowsProvider(*scope))->size(), 2u);
    const auto promised = *read(*promisedRowsProvider(*scope));
    ASSERT_EQ(promised.size(), 1u);
    EXPECT_EQ(promised[0].contract.id, 3);

    // A day later, after a raise, today's list has the month of the 11th too.
    monthDueOn(customer, QDate(2025, 3, 11));
    static_cast<FakeClock&>(Platform::clock()).set(QDateTime(QDate(2025, 3, 11), QTime(9, 0)));
    bumpDataRevision(*scope);
    // The unpaid month of the 10th stays in today's list beside that of the 11th.
    EXPECT_EQ(read(*todayDueRowsProvider(*scope))->size(), 2u);
    // The seven days now end on the 18th, so all four months are in.
    EXPECT_EQ(read(*dueListRowsProvider(*scope))->size(), 4u);
}

TEST_F(SalesProviders, SeventhDayIsInEvenAcrossAClockChange) {
    // Egypt turns its clocks back at the end of 30 October 2025: seven days from the 27th hold
    // an hour more than 7 × 24.
    static_cast<FakeClock&>(Platform::clock()).set(QDateTime(QDate(2025, 10, 27), QTime(9, 0)));
    const auto customer = run([](Db& db) { return insertTestCustomer(db); });
    // Adding 168 hours to the start of the 27th would end at 23:00 on 2 November and lose this
    // month.
    monthDueOn(customer, QDate(2025, 11, 3));
    monthDueOn(customer, QDate(2025, 11, 4));
    EXPECT_EQ(read(*dueListRowsProvider(*scope))->size(), 1u);
}
