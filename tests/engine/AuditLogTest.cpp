// The operations-log writer, the sync marks and the contract and item snapshots.
#include "engine/AuditLog.h"

#include "OpsFixture.h"
#include "data/EnumTraits.h"
#include "engine/ContractSnapshot.h"

namespace {

using AuditLogTest = OpsFixture;

// An entry written without the optional extras must leave their four columns NULL. The caller
// passes no time, so "at" has to be filled by the database itself.
TEST_F(AuditLogTest, EntryWithoutExtrasStoresNullsAndTheGivenTexts) {
    writeAuditEntry(db, QStringLiteral("payment"), QString(), QString());
    const auto row =
        db.queryOne(QStringLiteral("SELECT contract_id, payment_id, snapshot, undo_of, details, "
                                   "user_name, at FROM audit_log"));
    ASSERT_TRUE(row);
    // Indexes follow the SELECT list: 0 to 3 are contract_id, payment_id, snapshot and undo_of,
    // then 4 is details, 5 user_name and 6 at. Reordering the query would shift every check here.
    for (std::size_t i = 0; i < 4; ++i) EXPECT_TRUE(isNull(row->at(i))) << i;
    EXPECT_EQ(row->at(4), SqlValue(QString()));
    EXPECT_EQ(row->at(5), SqlValue(QString()));
    EXPECT_FALSE(isNull(row->at(6)));  // the column default stamps it
}

TEST_F(AuditLogTest, EntryWithEveryExtraStoresThem) {
    const auto id = writeAuditEntry(
        db, QStringLiteral("undo_payment"), QStringLiteral("تفاصيل"), QStringLiteral("منى"),
        {.contractId = 7, .paymentId = 9, .snapshot = QStringLiteral("{}"), .undoOf = 3});
    const auto e = audit().at(0);
    EXPECT_EQ(e.id, id);
    EXPECT_EQ(e.action, QStringLiteral("undo_payment"));
    EXPECT_EQ(e.details, QStringLiteral("تفاصيل"));
    EXPECT_EQ(e.userName, QStringLiteral("منى"));
    EXPECT_EQ(e.contractId, 7);
    EXPECT_EQ(e.paymentId, 9);
    EXPECT_EQ(e.snapshot, QStringLiteral("{}"));
    EXPECT_EQ(e.undoOf, 3);
}

TEST_F(AuditLogTest, ClearContractSyncNullsTheStampAndDropsTheMark) {
    const auto cust = customer();
    const auto a = contractWithRows(cust, {1000});
    const auto b = contractWithRows(cust, {1000});
    // Both contracts start stamped and marked, so the untouched state of b proves that clearing a
    // is limited to that one contract.
    db.execute(QStringLiteral("UPDATE contracts SET synced_at = 5"));
    db.execute(QStringLiteral("INSERT INTO sync_marks (contract_id, value) VALUES (?, 1), (?, 2)"),
               {a, b});
    clearContractSync(db, a);
    EXPECT_FALSE(contract(a).syncedAt);
    EXPECT_TRUE(contract(b).syncedAt);
    // The highest contract id and the row count work together: one mark is left, and it belongs to
    // b.
    EXPECT_EQ(intScalar(db, QStringLiteral("SELECT max(contract_id) FROM sync_marks")), b);
    EXPECT_EQ(rowCount(db, QStringLiteral("sync_marks")), 1);
}

TEST_F(AuditLogTest, MarkContractsUnsyncedByContractOrByCustomer) {
    const auto c1 = customer();
    const auto c2 = customer();
    const auto a = contractWithRows(c1, {1000});
    const auto b = contractWithRows(c1, {1000});
    const auto other = contractWithRows(c2, {1000});
    db.execute(QStringLiteral("UPDATE contracts SET synced_at = 5"));
    // Only a carries a mark. It is still counted after a has been unsynced through its customer,
    // which tells this function apart from clearContractSync, where the mark goes too.
    db.execute(QStringLiteral("INSERT INTO sync_marks (contract_id, value) VALUES (?, 1)"), {a});

    // Contract a has the same customer as b and must keep its stamp when the contract id is the
    // selector.
    markContractsUnsynced(db, {.contractId = b});
    EXPECT_TRUE(contract(a).syncedAt);
    EXPECT_FALSE(contract(b).syncedAt);

    // Stamps everything again, because b lost its stamp in the step before and would otherwise
    // pass the customer check without being touched by it.
    db.execute(QStringLiteral("UPDATE contracts SET synced_at = 5"));
    markContractsUnsynced(db, {.customerId = c1});
    EXPECT_FALSE(contract(a).syncedAt);
    EXPECT_FALSE(contract(b).syncedAt);
    EXPECT_TRUE(contract(other).syncedAt);
    EXPECT_EQ(rowCount(db, QStringLiteral("sync_marks")), 1);  // marks stay

    // With neither id given there is nothing to select by, so the call must throw and not fall
    // back to some default set of contracts.
    EXPECT_THROW(markContractsUnsynced(db, {}), InvalidDataError);
}

TEST_F(AuditLogTest, ActionLabels) {
    // The "undo_" prefix is turned into its own wording once per occurrence, so
    // "undo_undo_repossess" gets it twice before the label of "repossess". A key without a label
    // comes back as it is, also behind the prefix, as in "undo_unknown".
    const std::pair<const char*, const char*> cases[] = {
        {"payment", "تسجيل دفعة"},
        {"settle", "تسوية سداد معجّل"},
        {"edit_terms", "تعديل حساب العقد"},
        {"contract", "تسجيل العقد"},
        {"undo_write_off", "تراجع عن شطب قسط كخسارة"},
        {"undo_undo_repossess", "تراجع عن تراجع عن سحب الجهاز"},
        {"something_else", "something_else"},
        {"undo_unknown", "تراجع عن unknown"},
    };
    for (const auto& [key, label] : cases)
        EXPECT_EQ(auditActionLabel(QString::fromUtf8(key)), QString::fromUtf8(label)) << key;
}

// ---- snapshots ----

class SnapshotTest : public OpsFixture {
  protected:
    std::int64_t id = 0;
    void SetUp() override {
        OpsFixture::SetUp();
        auto c = testContractCompanion(customer(), 2, 1000, day(2024, 3, 15));
        c.deviceSerial = QStringLiteral("SN-1");
        c.marginValue = 12.5;
        c.interestMode = InterestMode::monthlyPercent;
        c.interestValue = 3.0;
        c.roundingUnit = std::int64_t{100};
        // The quotes inside the note make the golden texts cover JSON escaping.
        c.notes = QStringLiteral("ملاحظة \"مقتبسة\"");
        id = contractWithRows(0, {1000, 1000}, c);
        // Row 1 gets its optional columns filled, with three different days for paid, written off
        // and promised, so that swapped dates show up in the golden text. An original_amount of 0
        // must come out as "orig":0, not as the amount due.
        db.execute(
            QStringLiteral("UPDATE installment_rows SET original_amount = 0, amount_paid = "
                           "400, paid_at = ?, late_fee_paid = 50, note = 'x', note_done = 1, "
                           "missed = 1, written_off = 7, written_off_at = ?, promised_at = ? "
                           "WHERE number = 1"),
            {unixSecondsOf(day(2024, 4, 1)), unixSecondsOf(day(2024, 4, 2)),
             unixSecondsOf(day(2024, 4, 3))});
        // Row 2 is only flagged as settled, which leaves its nullable columns to come out as null.
        db.execute(QStringLiteral("UPDATE installment_rows SET settled = 1 WHERE number = 2"));
    }
    // Snapshots hold moments in milliseconds, while the rows above are written in seconds.
    static std::string ms(const QDateTime& d) { return std::to_string(unixMillisOf(d)); }
};

// The comparison is on the exact text, so key order and the short row keys count as part of the
// format: renaming or moving a key fails here. The moments are computed, since local midnight
// depends on the time zone of the machine.
TEST_F(SnapshotTest, ContractSnapshotGolden) {
    const std::string expected =
        R"({"contract":{"status":0,"closedAt":null,"closureKind":null,"writeOff":0,"months":2,)"
        R"("dueDay":10,"saleDate":)" +
        ms(day(2024, 3, 15)) +
        R"(,"installmentAmount":1000,"notes":"ملاحظة \"مقتبسة\""},"rows":[)"
        R"({"n":1,"due":)" +
        ms(day(2024, 2, 10)) + R"(,"amountDue":1000,"orig":0,"paid":400,"settled":0,"paidAt":)" +
        ms(day(2024, 4, 1)) + R"(,"lf":50,"note":"x","nd":1,"missed":1,"wo":7,"woAt":)" +
        ms(day(2024, 4, 2)) + R"(,"pr":)" + ms(day(2024, 4, 3)) +
        R"(},)"
        R"({"n":2,"due":)" +
        ms(day(2024, 3, 10)) +
        R"(,"amountDue":1000,"orig":1000,"paid":0,"settled":1,"paidAt":null,"lf":0,"note":null,)"
        R"("nd":0,"missed":0,"wo":0,"woAt":null,"pr":null}]})";
    EXPECT_EQ(buildContractSnapshot(db, id).toStdString(), expected);
    // The sale date is local midnight, in milliseconds.
    EXPECT_EQ(contractSnapshotJson(db, id)["contract"]["saleDate"].get<std::int64_t>(),
              QDate(2024, 3, 15).startOfDay().toSecsSinceEpoch() * 1000);
}

TEST_F(SnapshotTest, SnapshotWithTermsGolden) {
    db.execute(QStringLiteral("UPDATE contracts SET status = 1, closed_at = ?, closure_kind = 0, "
                              "write_off = 300 WHERE id = ?"),
               {unixSecondsOf(day(2024, 5, 1)), id});
    // Two payments of the same kind are stored, and the record expected below is the one of the
    // sale day, 5000 by method 2, not the 7000 of the day after.
    db.execute(QStringLiteral("INSERT INTO payments (contract_id, amount, paid_at, kind, method) "
                              "VALUES (?, 5000, ?, 0, 2), (?, 7000, ?, 0, 1)"),
               {id, unixSecondsOf(day(2024, 3, 15)), id, unixSecondsOf(day(2024, 3, 16))});
    const RowJson s = contractSnapshotJson(db, id, true);
    const std::string head =
        R"({"terms":{"deviceName":"تلاجة","deviceSerial":"SN-1","supplierName":null,"cost":2000,)"
        R"("marginType":0,"marginValue":12.5,"margin":0,"cashPrice":2000,"downPayment":0,)"
        R"("financed":2000,"interestMode":1,"interestValue":3.0,"interestAmount":0,)"
        R"("totalDeferred":2000,"roundingUnit":100},"downPaymentRecord":{"amount":5000,)"
        R"("paidAt":)" +
        ms(day(2024, 3, 15)) +
        R"(,"method":2},"contract":{"status":1,)"
        R"("closedAt":)" +
        ms(day(2024, 5, 1)) + R"(,"closureKind":0,"writeOff":300,)";
    // Only the start of the text is compared, up to the contract's write-off.
    EXPECT_EQ(s.dump().substr(0, head.size()), head);
    // A whole-number rate such as 3.0 must stay a floating-point number in the JSON and not turn
    // into the integer 3.
    EXPECT_TRUE(s["terms"]["interestValue"].is_number_float());
}

TEST_F(SnapshotTest, TermsSnapshotWithoutDownPaymentHoldsNull) {
    const RowJson s = contractSnapshotJson(db, id, true);
    // Stops the test if the key is absent, because reading a missing key from a const JSON object
    // is not allowed.
    ASSERT_TRUE(s.contains("downPaymentRecord"));
    EXPECT_TRUE(s["downPaymentRecord"].is_null());
    const RowJson plain = contractSnapshotJson(db, id);
    EXPECT_FALSE(plain.contains("terms"));
    EXPECT_FALSE(plain.contains("downPaymentRecord"));
}

TEST_F(SnapshotTest, MissingContractGivesNullsAndEmptyRows) {
    // An unknown id does not throw: the contract's fields are null except writeOff, which is 0.
    EXPECT_EQ(buildContractSnapshot(db, 999).toStdString(),
              R"({"contract":{"status":null,"closedAt":null,"closureKind":null,"writeOff":0,)"
              R"("months":null,"dueDay":null,"saleDate":null,"installmentAmount":null,)"
              R"("notes":null},"rows":[]})");
    // The 27 characters end at the quote that opens the next key, so this also shows that no
    // "terms" object comes first for an unknown contract.
    EXPECT_EQ(buildContractSnapshot(db, 999, true).toStdString().substr(0, 27),
              R"({"downPaymentRecord":null,")");
}

TEST_F(SnapshotTest, ContractWithoutRowsHasEmptyRowsArray) {
    const auto cash = contractWithRows(customer(), {});
    // The type is checked as well, since empty() is also true for a JSON null.
    EXPECT_TRUE(contractSnapshotJson(db, cash)["rows"].is_array());
    EXPECT_TRUE(contractSnapshotJson(db, cash)["rows"].empty());
}

TEST_F(SnapshotTest, ItemSnapshotGolden) {
    EXPECT_EQ(buildItemSnapshot(contract(id)).toStdString(),
              R"({"item":{"deviceName":"تلاجة","deviceSerial":"SN-1","supplierName":null,)"
              R"("notes":"ملاحظة \"مقتبسة\""}})");
}

}  // namespace
