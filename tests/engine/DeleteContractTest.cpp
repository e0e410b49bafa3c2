// Deleting a contract: what goes, the queued lookup code, the details and the snapshot.
#include "engine/DeleteContract.h"

#include "OpsFixture.h"
#include "data/RowJson.h"
#include "engine/PaymentQueries.h"

namespace {

// Each test starts from one contract of three months: the first paid, the second settled by a
// write-off, the third open. It has a payment of each kind, a lookup code and a row in sync_marks,
// so a deletion has something to remove or queue in every table concerned.
class DeleteContractTest : public OpsFixture {
  protected:
    std::int64_t cust = 0;
    std::int64_t c = 0;
    void SetUp() override {
        // The base must run first, since the lines below already use the database it provides.
        OpsFixture::SetUp();
        cust = customer(QStringLiteral("حسن"));
        auto k = testContractCompanion(cust, 3, 100000);
        k.cost = std::int64_t{250000};
        k.downPayment = std::int64_t{50000};
        k.totalDeferred = std::int64_t{300000};
        k.lookupCode = QStringLiteral("ABCD2345");
        // The customer comes from k, which was built with cust, so the 0 does not decide the
        // owner.
        c = contractWithRows(0, {100000, 100000, 100000}, k);
        db.execute(
            QStringLiteral("UPDATE installment_rows SET amount_paid = 100000, settled = 1 "
                           "WHERE number = 1"));
        // Settled but written off, so the audit text counts only 1 of 3 installments as paid.
        db.execute(
            QStringLiteral("UPDATE installment_rows SET written_off = 5, settled = 1 WHERE "
                           "number = 2"));
        // Inserted out of date order: newest first gives 100000, then 1550, then 50000, and the
        // snapshot must list them that way.
        db.execute(
            QStringLiteral("INSERT INTO payments (contract_id, amount, paid_at, kind) VALUES "
                           "(?, 50000, 100, 0), (?, 100000, 300, 1), (?, 1550, 200, 2)"),
            {c, c, c});
        db.execute(QStringLiteral("INSERT INTO sync_marks (contract_id, value) VALUES (?, 1)"),
                   {c});
    }
};

TEST_F(DeleteContractTest, DeletesEverythingOfTheContractAndLogsIt) {
    // The contract, its rows and its payments are read before the deletion, because the snapshot
    // is compared with them after they are gone.
    const Contract before = contract(c);
    const auto rows = rowsOf(c);
    const auto pays = paymentsOfContractNewest(db, c);
    // A second contract of the same customer, which must survive along with the customer. It has
    // no payments, so the whole payments table is expected to be empty.
    const auto other = contractWithRows(cust, {1000});
    // No value means the deletion went through; a refusal comes back as a message.
    EXPECT_EQ(deleteContract(db, QStringLiteral("منى"), c, clock->now()), std::nullopt);
    EXPECT_FALSE(contractById(db, c));
    EXPECT_EQ(intScalar(db,
                        QStringLiteral("SELECT count(*) FROM installment_rows WHERE "
                                       "contract_id = ?"),
                        {c}),
              0);
    EXPECT_EQ(intScalar(db, QStringLiteral("SELECT count(*) FROM payments")), 0);
    EXPECT_EQ(rowCount(db, QStringLiteral("sync_marks")), 0);
    EXPECT_TRUE(customerById(db, cust));
    EXPECT_TRUE(contractById(db, other));
    // The code outlives its contract in this queue.
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT lookup_code FROM lookup_deletions")),
              SqlValue(QStringLiteral("ABCD2345")));

    const auto e = audit().at(0);
    EXPECT_EQ(e.action, QStringLiteral("delete_contract"));
    EXPECT_EQ(e.contractId, c);
    EXPECT_FALSE(e.paymentId);
    // collected 1500 pounds, late fees 15.5, cost 2500: a loss of 984.5 shown as 984
    EXPECT_EQ(e.details, QStringLiteral("حذف عقد «تلاجة» — حسن: اتحصّل 1500 ج من 3500 ج (1 من 3 "
                                        "قسط)، التكلفة 2500 ج، خسارة 984 ج"));
    // Compared as dumped text, so the order in which keys are added here must match the order of
    // the snapshot: contract, customer, rows, payments.
    RowJson expected = RowJson::object();
    expected["contract"] = contractToJson(before);
    expected["customer"] = {{"id", cust}, {"name", "حسن"}};
    RowJson rj = RowJson::array();
    for (const auto& r : rows) rj.push_back(installmentRowToJson(r));
    expected["rows"] = rj;
    RowJson pj = RowJson::array();
    for (const auto& p : pays) pj.push_back(paymentToJson(p));
    expected["payments"] = pj;
    EXPECT_EQ(e.snapshot->toStdString(), expected.dump());
    // row JSON booleans are true/false
    EXPECT_TRUE(RowJson::parse(e.snapshot->toStdString())["rows"][0]["settled"].is_boolean());
    // The newest payment comes first, here the one paid at 300.
    EXPECT_EQ(RowJson::parse(e.snapshot->toStdString())["payments"][0]["amount"], 100000);
}

// A code that is already queued must neither fail the deletion nor be queued twice, and its
// earlier request time of 42 stays.
TEST_F(DeleteContractTest, AlreadyQueuedCodeKeepsItsFirstRow) {
    db.execute(
        QStringLiteral("INSERT INTO lookup_deletions (lookup_code, requested_at) VALUES "
                       "('ABCD2345', 42)"));
    EXPECT_EQ(deleteContract(db, QString(), c, clock->now()), std::nullopt);
    EXPECT_EQ(intScalar(db, QStringLiteral("SELECT requested_at FROM lookup_deletions")), 42);
    EXPECT_EQ(rowCount(db, QStringLiteral("lookup_deletions")), 1);
}

TEST_F(DeleteContractTest, CashSaleOrNoCodeQueuesNothingAndCountsZeroMonths) {
    auto k = testContractCompanion(cust, 0, 0);
    // The cash sale does carry a lookup code, so it is the kind of sale that keeps it out of the
    // queue.
    k.saleKind = SaleKind::cash;
    k.lookupCode = QStringLiteral("WXYZ6789");
    k.cost = std::int64_t{80000};
    k.downPayment = std::int64_t{80000};
    k.totalDeferred = std::int64_t{0};
    const auto cash = contractWithRows(0, {}, k);
    db.execute(QStringLiteral("INSERT INTO payments (contract_id, amount, paid_at, kind) VALUES "
                              "(?, 80000, 100, 0)"),
               {cash});
    EXPECT_EQ(deleteContract(db, QString(), cash, clock->now()), std::nullopt);
    EXPECT_EQ(rowCount(db, QStringLiteral("lookup_deletions")), 0);
    // Income of 800 against a cost of 800 is worded as a gain of 0, not as a loss.
    EXPECT_EQ(audit().at(0).details, QStringLiteral("حذف عقد «تلاجة» — حسن: اتحصّل 800 ج من 800 "
                                                    "ج (0 من 0 قسط)، التكلفة 800 ج، مكسب 0 ج"));
    // An installment contract this time, left out of the queue only because it has no code.
    db.execute(QStringLiteral("UPDATE contracts SET lookup_code = NULL WHERE id = ?"), {c});
    EXPECT_EQ(deleteContract(db, QString(), c, clock->now()), std::nullopt);
    EXPECT_EQ(rowCount(db, QStringLiteral("lookup_deletions")), 0);
}

TEST_F(DeleteContractTest, MissingCustomerStillDeletes) {
    // Needed to delete the customer while contracts still refer to it. Switching enforcement back
    // on does not check rows already there, so the orphan stays and the deletion under test runs
    // with foreign keys enforced.
    db.execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
    db.execute(QStringLiteral("DELETE FROM customers"));
    db.execute(QStringLiteral("PRAGMA foreign_keys = ON"));
    EXPECT_EQ(deleteContract(db, QString(), c, clock->now()), std::nullopt);
    const auto e = audit().at(0);
    EXPECT_TRUE(e.details.startsWith(QStringLiteral("حذف عقد «تلاجة» — : اتحصّل")));
    const RowJson s = RowJson::parse(e.snapshot->toStdString());
    // Both fields are null, although the contract itself still holds the id; the keys stay present
    // for whoever reads the snapshot.
    EXPECT_TRUE(s["customer"]["id"].is_null());
    EXPECT_TRUE(s["customer"]["name"].is_null());
}

TEST_F(DeleteContractTest, MissingContractIsRefusedAndFailureLeavesEverything) {
    // A copy of all tables, so the comparisons below catch a change anywhere and not only in the
    // contract's own rows.
    const auto before = allTables();
    EXPECT_EQ(deleteContract(db, QString(), 999, clock->now()), QStringLiteral("العقد مش موجود"));
    EXPECT_EQ(allTables(), before);
    // With the audit entry failing, the whole deletion must be undone: no contract may disappear
    // without its log entry.
    failOn(QStringLiteral("audit_log"));
    EXPECT_ANY_THROW(deleteContract(db, QString(), c, clock->now()));
    EXPECT_EQ(allTables(), before);
}

// Fixes the exact text of a snapshot, including key order, nulls and number formats, so renaming,
// adding or reordering a field in the row JSON fails here. Times are stored in seconds and written
// in milliseconds: 1704844800 becomes 1704844800000.
TEST_F(DeleteContractTest, SnapshotGolden) {
    auto k = testContractCompanion(cust, 1, 500, QDateTime::fromSecsSinceEpoch(1704844800));
    // A fraction that shows how real numbers are written; marginValue shows the whole-number case
    // as 0.0.
    k.interestValue = 2.5;
    const auto small = contractWithRows(0, {500}, k);
    db.execute(QStringLiteral("UPDATE contracts SET created_at = 1704844800 WHERE id = ?"),
               {small});
    // Flags are stored as 0 or 1 but must come out as true or false.
    db.execute(QStringLiteral("UPDATE installment_rows SET due_date = 1707523200, settled = 1, "
                              "amount_paid = 500, note_done = 1 WHERE contract_id = ?"),
               {small});
    // The payment gets a fixed id, which the expected text can then contain literally; the
    // contract, customer and row ids are spliced in instead.
    db.execute(
        QStringLiteral("INSERT INTO payments (id, contract_id, amount, paid_at, kind, method, "
                       "installment_number, created_at) VALUES (50, ?, 500, 1707523200, 1, "
                       "4, 1, 1707523200)"),
        {small});
    // Has to be read before the deletion removes the row.
    const auto rowId = rowsOf(small).at(0).id;
    ASSERT_EQ(deleteContract(db, QString(), small, clock->now()), std::nullopt);
    const std::string expected =
        R"({"contract":{"id":)" + std::to_string(small) + R"(,"customerId":)" +
        std::to_string(cust) +
        R"(,"deviceName":"تلاجة","deviceSerial":null,"supplierName":null,)"
        R"("saleDate":1704844800000,"cost":500,"marginType":0,"marginValue":0.0,"margin":0,)"
        R"("cashPrice":500,"downPayment":0,"financed":500,"interestMode":0,"interestValue":2.5,)"
        R"("interestAmount":0,"totalDeferred":500,"months":1,"installmentAmount":500,)"
        R"("roundingUnit":500,"dueDay":10,"status":0,"notes":null,"createdAt":1704844800000,)"
        R"("closedAt":null,"closureKind":null,"writeOff":0,"saleKind":0,"lookupCode":null,)"
        R"("syncedAt":null},"customer":{"id":)" +
        std::to_string(cust) + R"(,"name":"حسن"},"rows":[{"id":)" + std::to_string(rowId) +
        R"(,"contractId":)" + std::to_string(small) +
        R"(,"number":1,"dueDate":1707523200000,"amountDue":500,"originalAmount":500,)"
        R"("amountPaid":500,"settled":true,"paidAt":null,"lateFeePaid":0,"note":null,)"
        R"("noteDone":true,"missed":false,"writtenOff":0,"writtenOffAt":null,"promisedAt":null}],)"
        R"("payments":[{"id":50,"contractId":)" +
        std::to_string(small) +
        R"(,"amount":500,"paidAt":1707523200000,"kind":1,"method":4,"note":null,)"
        R"("installmentNumber":1,"createdAt":1707523200000}]})";
    EXPECT_EQ(audit().back().snapshot->toStdString(), expected);
}

}  // namespace
