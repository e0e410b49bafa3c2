/*
 * Runs the due and promised month queries on a fresh database. The fixture writes contracts whose
 * months each stand for one reason to be listed or left out, and the tests compare the results as
 * pairs of contract id and month number, order included. The full list serves as the measure for
 * the paged query, which must return its first rows and count all of it.
 */
#include <gtest/gtest.h>

#include "data/DateTimeValues.h"
#include "data/QueryHelpers.h"
#include "sales/DueRows.h"
#include "testkit/FreshDatabase.h"
#include "testkit/ShopRows.h"
#include "testkit/SqlHelpers.h"

namespace {

// A fixed day, the start of it in the machine's own zone. Due dates, promises and query bounds are
// all offsets from it, so the results do not change with the date of the run.
const QDateTime kToday = QDate(2025, 3, 10).startOfDay();

QDateTime inDays(int n) {
    return kToday.addDays(n);
}

// One month of a contract with the columns the queries look at.
struct Month {
    // Days are offsets from kToday, negative for the past. The tests fill these fields by
    // position, so in {5, 1, 100000, 0, false, 0, 0} the last 0 is a promise for today, and a
    // field inserted in the middle would shift the meaning of those lists. Without promiseInDays
    // the promise column stays NULL.
    std::int64_t number;
    int dueInDays;
    std::int64_t due = 100000;
    std::int64_t paid = 0;
    bool settled = false;
    std::int64_t writtenOff = 0;
    std::optional<int> promiseInDays = std::nullopt;
};

// Months are inserted in the order given, which the test of equal due dates relies on.
std::int64_t contractWith(Db& db, std::int64_t customer, ContractStatusKind status,
                          std::initializer_list<Month> months) {
    auto c = testContractCompanion(customer);
    c.status = status;
    const auto id = insertTestContract(db, c);
    for (const auto& m : months) {
        const auto row = insertTestInstallment(db, id, m.number, inDays(m.dueInDays), m.due);
        // The values follow the order of the question marks in the UPDATE below, so slot 3 is
        // promised_at. It starts as NULL and is replaced only when the month has a promise.
        Db::Binds binds{m.paid, std::int64_t{m.settled}, m.writtenOff, SqlNull{}, row};
        if (m.promiseInDays) binds[3] = unixSecondsOf(inDays(*m.promiseInDays));
        db.execute(QStringLiteral("UPDATE installment_rows SET amount_paid = ?, settled = ?, "
                                  "written_off = ?, promised_at = ? WHERE id = ?"),
                   binds);
    }
    return id;
}

// Keeps the order of the rows, so comparing the keys checks the sorting as well as the selection.
std::vector<std::pair<std::int64_t, std::int64_t>> keysOf(const std::vector<DueRow>& rows) {
    std::vector<std::pair<std::int64_t, std::int64_t>> out;
    for (const auto& r : rows) out.emplace_back(r.contract.id, r.row.number);
    return out;
}

// Holds one database per test and the ids of the two active contracts: active with nine varied
// months, and other with a single month 20 days late.
class DueRows : public ::testing::Test {
  protected:
    void SetUp() override {
        std::tie(active, other) = fx.run([](Db& db) {
            const auto ali = insertTestCustomer(db, QStringLiteral("علي"));
            const auto mona = insertTestCustomer(db, QStringLiteral("منى"));
            // Month 3 is paid in full without its settled flag, so the flag alone cannot decide
            // what is open. Month 9 is late and has a promise that has come, but is settled, so it
            // must appear in neither list.
            const auto a =
                contractWith(db, ali, ContractStatusKind::active,
                             {
                                 {1, -40},                                  // open, late
                                 {2, -10, 100000, 100000, true},            // settled
                                 {3, -5, 100000, 100000},                   // paid in full
                                 {4, 0, 100000, 30000},                     // part paid, today
                                 {5, 1, 100000, 0, false, 0, 0},            // promise today
                                 {6, 7},                                    // in 7 days
                                 {7, 8, 100000, 0, false, 0, -1},           // in 8 days
                                 {8, 90, 100000, 0, false, 0, 1},           // promise tomorrow
                                 {9, -3, 100000, 100000, true, 50000, -2},  // written off
                             });
            const auto b = contractWith(db, mona, ContractStatusKind::active, {{1, -20}});
            // These months are open, late and have a promise already come. Only the status of
            // their contracts keeps them out of both lists.
            for (auto status : {ContractStatusKind::completed, ContractStatusKind::defaulted,
                                ContractStatusKind::cancelled})
                contractWith(db, mona, status, {{1, -30, 100000, 0, false, 0, -30}});
            return std::pair{a, b};
        });
    }
    FreshDatabase fx;
    std::int64_t active = 0;
    std::int64_t other = 0;
};

}  // namespace

TEST_F(DueRows, OpenMonthsOfActiveContractsUpToTheBoundByDueDate) {
    const auto today = awaitFuture(dueRowsUntil(fx.database(), kToday));
    using K = std::vector<std::pair<std::int64_t, std::int64_t>>;
    // The bound is included: month 4, due on the bound itself, is listed. The other contract's
    // month, 20 days late, falls between two months of the first, so the list is sorted by date
    // across contracts and not grouped by contract.
    EXPECT_EQ(keysOf(today), (K{{active, 1}, {other, 1}, {active, 4}}));
    const auto week = awaitFuture(dueRowsUntil(fx.database(), inDays(7)));
    // Month 6, due in exactly 7 days, is in, and month 7, a day later, is out.
    EXPECT_EQ(keysOf(week), (K{{active, 1}, {other, 1}, {active, 4}, {active, 5}, {active, 6}}));
}

TEST_F(DueRows, EachRowCarriesItsContractCustomerAndMonth) {
    const auto rows = awaitFuture(dueRowsUntil(fx.database(), kToday));
    // Stops the test here if the count is wrong, as rows[2] and rows[1] below would otherwise read
    // past the end.
    ASSERT_EQ(rows.size(), 3u);
    const DueRow& partPaid = rows[2];
    fx.run([&](Db& db) {
        EXPECT_EQ(partPaid.contract, *contractById(db, active));
        EXPECT_EQ(partPaid.customer, *customerById(db, partPaid.contract.customerId));
        // Index 3 is month number 4, the part-paid one: 100000 - 30000 leaves the 70000 checked
        // below.
        EXPECT_EQ(partPaid.row, installmentsOfContract(db, active)[3]);
    });
    EXPECT_EQ(partPaid.customer.name, QStringLiteral("علي"));
    EXPECT_EQ(partPaid.remaining(), 70000);
    EXPECT_EQ(rows[1].customer.name, QStringLiteral("منى"));
}

TEST_F(DueRows, PromisesThatHaveComeOfOpenMonthsByPromiseDate) {
    using K = std::vector<std::pair<std::int64_t, std::int64_t>>;
    // Month 7's promise (yesterday) comes before month 5's (today); the promise for tomorrow,
    // the written-off month and the months of closed contracts stay out.
    EXPECT_EQ(keysOf(awaitFuture(promisedRowsUntil(fx.database(), kToday))),
              (K{{active, 7}, {active, 5}}));
    EXPECT_EQ(keysOf(awaitFuture(promisedRowsUntil(fx.database(), inDays(1)))),
              (K{{active, 7}, {active, 5}, {active, 8}}));
}

TEST_F(DueRows, APageIsTheListsFirstRowsAndCountsTheWholeList) {
    // The three bounds give lists of 1, 3 and 5 months, so the limits fall below, on and above the
    // length. With the bound today and limit 2, the page has two rows and a total of 3.
    for (const QDateTime& bound : {inDays(-30), kToday, inDays(7)}) {
        const auto all = awaitFuture(dueRowsUntil(fx.database(), bound));
        for (std::int64_t limit : {1, 2, 3, 40}) {
            const DueRowsPage page = awaitFuture(firstDueRowsUntil(fx.database(), bound, limit));
            EXPECT_EQ(page.total, static_cast<std::int64_t>(all.size())) << limit;
            const auto n = std::min<std::size_t>(all.size(), static_cast<std::size_t>(limit));
            EXPECT_EQ(page.rows, std::vector<DueRow>(all.begin(), all.begin() + n)) << limit;
        }
    }
    // Nothing due: an empty page.
    const DueRowsPage none = awaitFuture(firstDueRowsUntil(fx.database(), inDays(-60), 40));
    EXPECT_EQ(none.total, 0);
    EXPECT_TRUE(none.rows.empty());
}

// A contract whose customer row is gone (a file written with the links unchecked) is left out
// of the list, and the page and its count leave it out alike.
TEST_F(DueRows, APageLeavesOutTheMonthsOfAContractWithoutItsCustomerAsTheListDoes) {
    fx.run([&](Db& db) {
        db.execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
        db.execute(
            QStringLiteral("DELETE FROM customers WHERE id = (SELECT customer_id FROM contracts "
                           "WHERE id = ?)"),
            {other});
        // Checking is switched on again so that later work on this connection runs under the usual
        // rules.
        db.execute(QStringLiteral("PRAGMA foreign_keys = ON"));
    });
    const auto all = awaitFuture(dueRowsUntil(fx.database(), kToday));
    using K = std::vector<std::pair<std::int64_t, std::int64_t>>;
    const K keys = keysOf(all);
    EXPECT_EQ(keys, (K{{active, 1}, {active, 4}}));
    for (std::int64_t limit : {1, 40}) {
        const DueRowsPage page = awaitFuture(firstDueRowsUntil(fx.database(), kToday, limit));
        EXPECT_EQ(page.total, 2);
        // Two months are left, so the smaller of 2 and the limit is the number of rows expected.
        EXPECT_EQ(keysOf(page.rows),
                  K(keys.begin(), keys.begin() + std::min<std::int64_t>(2, limit)));
    }
}

TEST_F(DueRows, MonthsOfOneDueDateComeInTheOrderTheyWereWrittenOnEveryPage) {
    // Five more months due today, over three contracts written in turn: the list and every page
    // cut inside the run of equal dates agree on which months come first.
    const auto extra = fx.run([](Db& db) {
        // Each new contract numbers its months from 1, so sorting equal dates by month number
        // alone would mix the contracts and fail.
        const auto sami = insertTestCustomer(db, QStringLiteral("سامي"));
        std::vector<std::int64_t> ids;
        for (int k = 0; k < 3; ++k)
            ids.push_back(
                contractWith(db, sami, ContractStatusKind::active, {{1, 0}, {2, 0, 100000, 10}}));
        return ids;
    });
    const auto all = awaitFuture(dueRowsUntil(fx.database(), kToday));
    using K = std::vector<std::pair<std::int64_t, std::int64_t>>;
    EXPECT_EQ(keysOf(all), (K{{active, 1},
                              {other, 1},
                              {active, 4},
                              {extra[0], 1},
                              {extra[0], 2},
                              {extra[1], 1},
                              {extra[1], 2},
                              {extra[2], 1},
                              {extra[2], 2}}));
    const K keys = keysOf(all);
    // The last seven of the nine months share one due date, so limits 3 to 8 cut inside that run.
    // SQL leaves the order of equal keys open unless the query settles it, and a page could then
    // differ from the start of the list.
    for (std::int64_t limit = 1; limit <= 9; ++limit) {
        const DueRowsPage page = awaitFuture(firstDueRowsUntil(fx.database(), kToday, limit));
        EXPECT_EQ(page.total, 9);
        EXPECT_EQ(keysOf(page.rows), K(keys.begin(), keys.begin() + limit)) << limit;
    }
}
