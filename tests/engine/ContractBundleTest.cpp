// Loading a contract's bundle.
#include "engine/ContractBundle.h"

#include <sqlite3.h>

#include "OpsFixture.h"
#include "engine/PostPayment.h"
#include "engine/RescheduleOps.h"
#include "sales/ContractBundleProvider.h"
#include "testkit/AwaitTask.h"
#include "testkit/FreshDatabase.h"
#include "testkit/TempFolders.h"
#include "testkit/Wait.h"
#include "testkit/WorkerCalls.h"

namespace {

// Both loading paths in these tests get the same rule and the same fixed today, so which months
// count as overdue does not depend on the date of the run.
class ContractBundleTest : public OpsFixture {
  protected:
    LateFeeSettings rule{LateFeeMode::fixed, 500, 0, 0};
    QDateTime today = day(2024, 6, 15);
};

TEST_F(ContractBundleTest, FreshContractHasNothingReceived) {
    const auto cust = customer();
    const auto c = contractWithRows(cust, {1000, 1000});
    // A row stored with an original amount of 0 must load with its 1000 back, as checked on
    // rows[1] below.
    db.execute(QStringLiteral("UPDATE installment_rows SET original_amount = 0 WHERE number = 2"));
    const ContractBundle b = loadContractBundle(db, c, rule, today);
    EXPECT_EQ(b.received, 0);
    EXPECT_TRUE(b.payments.empty());
    EXPECT_EQ(b.lateFees.collectedBefore, 0);
    EXPECT_EQ(b.contract.id, c);
    EXPECT_EQ(b.customer.id, cust);
    ASSERT_EQ(b.rows.size(), 2u);
    EXPECT_EQ(b.rows[1].originalAmount, 1000);
    EXPECT_EQ(b.stats.rowCount, 2);
    EXPECT_GT(b.lateFees.total, 0);  // both months are overdue on the 15th of June
}

// Received is 300 + 400 + 500 = 1200. The 70 of kind 2 is a late fee: it is left out of that sum
// and reported as collectedBefore, yet it still appears in the list of payments.
TEST_F(ContractBundleTest, ReceivedLeavesLateFeesOutAndPaymentsComeNewestFirst) {
    const auto c = contractWithRows(customer(), {1000, 1000});
    db.execute(
        QStringLiteral("INSERT INTO payments (id, contract_id, amount, paid_at, kind) VALUES "
                       "(1, ?, 300, 100, 0), (2, ?, 400, 500, 1), (3, ?, 500, 500, 1), "
                       "(4, ?, 70, 300, 2)"),
        {c, c, c, c});
    const ContractBundle b = loadContractBundle(db, c, rule, today);
    EXPECT_EQ(b.received, 1200);
    EXPECT_EQ(b.lateFees.collectedBefore, 70);
    std::vector<std::int64_t> ids;
    // Payments 2 and 3 share the same paid_at, so only the places of 4 and 1 are checked; the
    // order of the tied pair is left open.
    for (const auto& p : b.payments) ids.push_back(p.id);
    ASSERT_EQ(ids.size(), 4u);
    EXPECT_EQ(ids[2], 4);
    EXPECT_EQ(ids[3], 1);
}

TEST_F(ContractBundleTest, MissingContractOrCustomerFails) {
    // Caught by hand because the message matters as well as the type. ADD_FAILURE is reached only
    // when the call returns without throwing.
    try {
        loadContractBundle(db, 999, rule, today);
        ADD_FAILURE();
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("العقد مش موجود"));
    }
    const auto c = contractWithRows(customer(), {1000});
    // With enforcement on, SQLite would not leave a contract pointing at a deleted customer.
    // Switching it off first creates exactly that orphan.
    db.execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
    db.execute(QStringLiteral("DELETE FROM customers"));
    try {
        loadContractBundle(db, c, rule, today);
        ADD_FAILURE();
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("العميل مش موجود"));
    }
}

// The statements fn runs on the connection.
template <class F>
int statementsRun(Db& db, F&& fn) {
    int count = 0;
    // SQLite calls the hook as each statement starts to run and hands back the pointer given last,
    // here the address of count. A connection has one such hook, so this replaces any set before.
    sqlite3_trace_v2(
        db.connection().handle(), SQLITE_TRACE_STMT,
        [](unsigned, void* c, void*, void*) {
            ++*static_cast<int*>(c);
            return 0;
        },
        &count);
    fn();
    // Takes the hook off again, because it holds a pointer to a local variable of this call.
    sqlite3_trace_v2(db.connection().handle(), 0, nullptr, nullptr);
    return count;
}

// The customer's bundles read together equal the bundles read one contract at a time: months,
// payments (newest first, late fees apart), late fees and the months a reschedule closed, with
// another customer's contracts in between. The contracts, their months and their payments come
// in one statement each.
TEST_F(ContractBundleTest, CustomerBundlesReadTogetherEqualEachContractsBundle) {
    const auto sameh = customer(QStringLiteral("سامح"));
    const auto hany = customer(QStringLiteral("هاني"));
    const QDateTime paidAt(QDate(2024, 3, 12), QTime(10, 0));
    // Ids in order of creation. The bundles are compared with this list index by index, so the
    // joint load must return contracts in the same order.
    std::vector<std::int64_t> his;
    his.push_back(contractWithRows(sameh, {1000, 1000, 1000}));
    const auto hanys = contractWithRows(hany, {700, 700});
    his.push_back(contractWithRows(sameh, {500, 500, 500, 500}));
    // Stays without payments, and is expected as hany's second bundle with an empty payment list.
    contractWithRows(hany, {900});
    his.push_back(contractWithRows(sameh, {2000}));
    // A contract with no months must still get its own bundle; a load that started from the rows
    // would lose it.
    his.push_back(contractWithRows(sameh, {}));
    postInstallmentPayment(db, 1500, QString(), his[0], PaymentMethod::cash, paidAt);
    // This call and the next one on his[1] leave three payments between them, as checked below,
    // because the late fee is kept apart from the installment money.
    collectPayment(db, 300, QString(), his[1], {{1, 40, 500}}, std::nullopt, 40,
                   PaymentMethod::wallet, paidAt.addDays(3));
    postInstallmentPayment(db, 400, QString(), his[1], PaymentMethod::cash, paidAt.addDays(9));
    postInstallmentPayment(db, 250, QString(), his[2], PaymentMethod::cash, paidAt);
    // Runs after 250 of the 2000 has been paid. The old month 1 is closed by it and must show up
    // in closedByReschedule.
    rescheduleRemaining(db, QString(), his[2], 2, clock->now());
    postInstallmentPayment(db, 700, QString(), hanys, PaymentMethod::cash, paidAt);

    const std::vector<ContractBundle> together =
        loadCustomerContractBundles(db, *customerById(db, sameh), rule, today);
    ASSERT_EQ(together.size(), his.size());
    // Compares whole bundles, so a field filled by only one of the two loading paths fails here,
    // with the index printed.
    for (std::size_t i = 0; i < his.size(); ++i)
        EXPECT_EQ(together[i], loadContractBundle(db, his[i], rule, today)) << i;
    EXPECT_EQ(together[1].payments.size(), 3u);
    EXPECT_EQ(together[2].closedByReschedule, std::vector<std::int64_t>{1});

    // Read before counting starts, since its own query would otherwise add to the three statements
    // expected below.
    const Customer h = *customerById(db, hany);
    std::vector<ContractBundle> hanysBundles;
    // Two contracts still cost three statements in all. A load that went contract by contract
    // would need more.
    EXPECT_EQ(
        statementsRun(db, [&] { hanysBundles = loadCustomerContractBundles(db, h, rule, today); }),
        3);
    ASSERT_EQ(hanysBundles.size(), 2u);
    EXPECT_EQ(hanysBundles[0], loadContractBundle(db, hanys, rule, today));
    EXPECT_TRUE(hanysBundles[1].payments.empty());
}

TEST(ContractBundleOnWorker, LoadsThroughTheDatabaseObjectAfterAPayment) {
    FreshDatabase fx;
    const auto c = fx.run([](Db& db) {
        const auto id = insertTestContract(db, testContractCompanion(insertTestCustomer(db)));
        insertTestInstallment(db, id, 1, QDate(2024, 2, 10).startOfDay(), 100000);
        return id;
    });
    const QDateTime paidAt(QDate(2024, 3, 1), QTime(10, 0));
    // Waits for the payment to finish before the load is started, so the bundle read next must
    // contain it.
    awaitFuture(collectPayment(fx.database(), 40000, QString(), c, {}, std::nullopt, 0,
                               PaymentMethod::cash, paidAt));
    const ContractBundle b = awaitFuture(
        loadContractBundle(fx.database(), c, LateFeeSettings{}, QDate(2024, 3, 2).startOfDay()));
    ASSERT_EQ(b.payments.size(), 1u);
    EXPECT_EQ(b.payments[0].amount, 40000);
    EXPECT_EQ(b.received, 40000);
    // The database holds a single contract, so the next id is free. The error raised by the load
    // has to come out through the awaited future as an AppError.
    EXPECT_THROW(awaitFuture(loadContractBundle(fx.database(), c + 1, LateFeeSettings{},
                                                QDate(2024, 3, 2).startOfDay())),
                 AppError);
}

TEST(ContractBundleProviderTest, LoadsAgainAfterTheRevisionIsRaised) {
    // Declared before scope so that it is destroyed after it.
    TempFolders folders;
    auto scope = std::make_unique<AppScope>();
    const auto c = runOn(scope->database(), [](Db& db) {
        const auto id = insertTestContract(db, testContractCompanion(insertTestCustomer(db)));
        insertTestInstallment(db, id, 1, QDate(2024, 2, 10).startOfDay(), 100000);
        return id;
    });
    auto bundle = contractBundleProvider(*scope, c);
    EXPECT_EQ(contractBundleProvider(*scope, c), bundle);  // one entry per id
    EXPECT_TRUE(readProvider(*bundle).payments.empty());

    awaitFuture(collectPayment(scope->database(), 40000, QString(), c, {}, std::nullopt, 0,
                               PaymentMethod::cash, QDateTime(QDate(2024, 3, 1), QTime(10, 0))));
    // The payment is already stored, but the provider still hands out the bundle it read earlier.
    // Only raising the revision makes it load again, so code that writes must do both.
    EXPECT_TRUE(readProvider(*bundle).payments.empty());  // not raised yet
    bumpDataRevision(*scope);
    const ContractBundle after = readProvider(*bundle);
    ASSERT_EQ(after.payments.size(), 1u);
    EXPECT_EQ(after.received, 40000);

    auto missing = contractBundleProvider(*scope, c + 100);
    try {
        readProvider(*missing);
        ADD_FAILURE();
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("العقد مش موجود"));
    }
    // Both handles have to go before the count, since an entry that is still held stays alive.
    missing.reset();
    bundle.reset();
    // Lets work queued by dropping the handles run before live entries are counted; the scope must
    // still exist at this point.
    runPostedEvents();
    EXPECT_EQ(scope->provider<ContractBundleFamilyTag>().liveEntries(), 0u);
    scope.reset();
}

}  // namespace
