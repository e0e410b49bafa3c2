/*
 * Checks the figures of the customer providers and how long their entries live, against a shop
 * whose rows the tests can also reach by SQL. CustomerData's SetUp gives one customer a second
 * sale, alters it directly in the tables and then bumps the data revision, so its tests start from
 * rows with write-offs. A test takes a provider or a watch handle from the scope, reads it, and
 * compares the result with SQL sums, with another provider or with fixed numbers. CustomerFileSums
 * needs no shop and hands made-up bundles straight to customerFileData.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "customers/CustomerProviders.h"
#include "data/Errors.h"
#include "sales/SalesProviders.h"
#include "testkit/HomeShop.h"
#include "testkit/SqlHelpers.h"
#include "testkit/Wait.h"

namespace {

// The shop of the home tests with a second sale for the fridge's buyer.
class CustomerData : public HomeShopFixture {
  protected:
    void SetUp() override {
        HomeShopFixture::SetUp();
        buildShop();
        // The id comes from the fridge's contract, so both sales surely belong to one customer.
        ahmed = run([this](Db& db) { return contractById(db, fridge)->customerId; });
        second = sale(ahmed, QStringLiteral("بوتاجاز"), 500000, 50000, 3, day(2024, 4, 1));
        collect(second, 150000, QDateTime(QDate(2024, 5, 20), QTime(10, 0)));
        run([this](Db& db) {
            // A written-off month on the second sale and a write-off on the contract.
            db.execute(QStringLiteral("UPDATE installment_rows SET written_off = 20000, settled = 1"
                                      " WHERE contract_id = ? AND number = 3"),
                       {second});
            db.execute(QStringLiteral("UPDATE contracts SET write_off = 3000 WHERE id = ?"),
                       {second});
        });
        // Goes last: the updates above write straight to the tables, and the bump is what
        // announces them to the providers.
        bumpDataRevision(*scope);
    }

    // The query needs exactly one placeholder, which is bound to ahmed.
    std::int64_t sumOf(const char* sql) {
        return run([sql, this](Db& db) {
            // SQLite's TOTAL yields a floating-point number even for whole amounts. Without the
            // cast the value would not hold an int64 and std::get would throw.
            const QString whole = QStringLiteral("SELECT CAST((") + QString::fromUtf8(sql) +
                                  QStringLiteral(") AS INTEGER)");
            return std::get<std::int64_t>(scalar(db, whole, {ahmed}));
        });
    }

    std::int64_t ahmed = 0, second = 0;
};

}  // namespace

TEST_F(CustomerData, FileFiguresEqualTheSumsOfHisRows) {
    auto file = customerFileProvider(*scope, ahmed);
    const CustomerFileData data = read(*file);
    ASSERT_EQ(data.bundles.size(), 2u);
    EXPECT_EQ(data.bundles[0].contract.id, fridge);
    EXPECT_EQ(data.customer.id, ahmed);
    // Payments of kind 2 stay out of the received sum.
    EXPECT_EQ(data.receivedTotal,
              sumOf("SELECT TOTAL(amount) FROM payments JOIN contracts ON contracts.id = "
                    "contract_id WHERE customer_id = ? AND kind != 2"));
    // The clamp is on the one total over both contracts, not on each row, and written_off does not
    // enter it.
    EXPECT_EQ(data.remainingTotal,
              sumOf("SELECT MAX(0, TOTAL(amount_due) - TOTAL(amount_paid)) FROM installment_rows"
                    " JOIN contracts ON contracts.id = contract_id WHERE customer_id = ?"));
    EXPECT_EQ(data.markupTotal,
              sumOf("SELECT TOTAL(cash_price - cost) FROM contracts WHERE customer_id = ?"));
    // The inner query takes the customer from the outer contracts row, which keeps the statement
    // at one placeholder. The alias c is needed so that contracts.customer_id still means the
    // outer table.
    EXPECT_EQ(data.fullProfit,
              sumOf("SELECT TOTAL(down_payment + total_deferred - cost - write_off) - (SELECT "
                    "TOTAL(written_off) FROM installment_rows JOIN contracts c ON c.id = "
                    "contract_id WHERE c.customer_id = contracts.customer_id) FROM contracts"
                    " WHERE customer_id = ?"));
    // The fridge's July month is not due yet on June 15; the stove's May and June are overdue.
    std::int64_t overdue = 0;
    for (const auto& b : data.bundles) overdue += b.stats.overdueAmount;
    EXPECT_EQ(data.overdueTotal, overdue);
    // Without this the comparison above would also pass if both sides were zero.
    EXPECT_GT(data.overdueTotal, 0);
}

TEST(CustomerFileSums, CapsTheProfitAtTheTotalAndFollowsTheMethod) {
    ContractBundle belowCost;
    belowCost.contract.cost = 100000;
    belowCost.contract.cashPrice = 90000;
    belowCost.contract.downPayment = 0;
    belowCost.contract.totalDeferred = 90000;
    belowCost.received = 45000;
    ContractBundle overpaid;
    overpaid.contract.cost = 50000;
    overpaid.contract.cashPrice = 80000;
    overpaid.contract.totalDeferred = 100000;
    overpaid.received = 130000;
    const auto prop = customerFileData({}, {belowCost, overpaid}, ProfitMethod::proportional);
    // Below cost: the full result is 90000 - 100000 = -10000 and half of the total is received, so
    // -5000. Overpaid: 130000 received counts as the total of 100000, so the whole 50000 and no
    // more.
    EXPECT_EQ(prop.collectedProfit, -5000 + 50000);
    // The cap holds for the profit alone: 45000 + 130000 is summed as received.
    EXPECT_EQ(prop.receivedTotal, 175000);
    EXPECT_EQ(prop.markupTotal, -10000 + 30000);
    const auto first = customerFileData({}, {belowCost, overpaid}, ProfitMethod::costRecoveryFirst);
    // Cost first: 45000 has not yet covered the cost of 100000, so that contract gives 0 and not a
    // loss.
    EXPECT_EQ(first.collectedProfit, 0 + 50000);
    EXPECT_EQ(customerFileData({}, {}, ProfitMethod::proportional), CustomerFileData{});
}

TEST_F(CustomerData, AMissingCustomerFailsTheFile) {
    auto file = customerFileProvider(*scope, 9999);
    // Caught by hand because the message is checked too. FAIL returns from the test and throws
    // nothing, so the handler does not see it.
    try {
        read(*file);
        FAIL() << "no error";
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("العميل مش موجود"));
    }
}

TEST_F(CustomerData, TheCardsScoreIsTheGradingListsScore) {
    auto score = customerScoreProvider(*scope, ahmed);
    const CustomerScore card = read(*score);
    const auto list = read(*customerScoresProvider(*scope));
    const auto it = std::find_if(list->begin(), list->end(),
                                 [this](const auto& e) { return e.customer.id == ahmed; });
    // Must stop the test here, as the next line dereferences the iterator.
    ASSERT_NE(it, list->end());
    EXPECT_EQ(card, it->score);
    EXPECT_EQ(card.contractCount, 2);
}

TEST_F(CustomerData, UnwatchedListsAndSearchesAreDisposed) {
    CustomerListFamily& lists = customerListProvider(*scope);
    {
        auto a = lists.watch(NoteFilter::all, QStringLiteral("أ"), CustomerSort::nameAsc);
        auto b = lists.watch(NoteFilter::withNote, QStringLiteral("أ"), CustomerSort::dueLatest);
        auto c = lists.watch(NoteFilter::all, QStringLiteral("أحمد"), CustomerSort::nameAsc);
        read(*a);
        read(*b);
        read(*c);
        // Entries are keyed by filter, text and order together, so three different watches make
        // three.
        EXPECT_EQ(lists.liveEntries(), 3u);
        EXPECT_EQ(lists.liveSearches(), 2u);  // one read per text, shared by its orders
        auto search = customerSearchProvider(*scope).watch(QStringLiteral("م"));
        read(*search);
        EXPECT_EQ(customerSearchProvider(*scope).liveEntries(), 1u);
    }
    // The handles went out of scope with the block, and the list entries go at once, without the
    // event loop.
    EXPECT_EQ(lists.liveEntries(), 0u);
    // The searches go with the list providers that held them, deleted later by the event loop
    // once their last reads (on worker threads, late on a busy machine) have come back.
    EXPECT_TRUE(waitUntil([&] {
        // Ordinary event processing can leave deferred deletions queued at this loop level, so
        // they are sent by type.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return lists.liveSearches() == 0u && customerSearchProvider(*scope).liveEntries() == 0u;
    })) << lists.liveSearches()
        << " searches, " << customerSearchProvider(*scope).liveEntries()
        << " search entries still live";
    // A data change afterwards starts nothing.
    bumpDataRevision(*scope);
    // Gives work that the bump might have posted its chance to run before the count is taken.
    runPostedEvents();
    EXPECT_EQ(lists.liveEntries(), 0u);
}

TEST_F(CustomerData, ListFollowsTheOptionsAndTheData) {
    auto list =
        customerListProvider(*scope).watch(NoteFilter::all, QString(), CustomerSort::dueSoonest);
    auto entries = read(*list);
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries.at(0).customer.name, QStringLiteral("منى عادل"));  // May 10 is due first
    run([this](Db& db) {
        db.execute(QStringLiteral("UPDATE customers SET archived = 1 WHERE id = ?"), {ahmed});
    });
    bumpDataRevision(*scope);
    // The state is asked for data first, since value() is of use only when there is some. Four
    // customers less the archived one leaves three.
    EXPECT_TRUE(
        waitUntil([&] { return list->state().hasData() && list->state().value()->size() == 3; }));

    // An option passed as nullopt keeps its value: this call leaves the order at nameAsc, and the
    // next one leaves the filter at withNote.
    setCustomerListOptions(*scope, NoteFilter::withNote, std::nullopt);
    EXPECT_EQ(customerListOptionsProvider(*scope).get(),
              (CustomerListOptions{NoteFilter::withNote, CustomerSort::nameAsc}));
    setCustomerListOptions(*scope, std::nullopt, CustomerSort::amountAsc);
    EXPECT_EQ(customerListOptionsProvider(*scope).get(),
              (CustomerListOptions{NoteFilter::withNote, CustomerSort::amountAsc}));
}
